// The BMP (DIB) records that begin the bitmap images of icons and cursors, laid out as in
// the file, and the layout of the rows that follow them. Every multi-byte value is
// little-endian; the records are read and written as raw bytes and converted in place by
// SwapToHost and SwapFromHost. The records keep the names the icon format gives them, in
// the namespace ICO; what works on them is in the namespace BMP.
#ifndef BMP_RECORDS_H
#define BMP_RECORDS_H

#include <stddef.h>

#include <SupportDefs.h>

// The records are converted as little-endian units, and the row routines read and write
// pixels as little-endian words: the codecs are built for a little-endian host.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the codecs need a little-endian host");

namespace ICO {

// The bitmap header that starts each bitmap image's data: a BITMAPINFOHEADER, or the first
// 40 bytes of its 108- and 124-byte versions.
struct ico_bitmap_header {
    uint32 header_size; // 40, 108 or 124
    int32 width;
    int32 height; // colour rows plus mask rows
    uint16 planes;
    uint16 bits_per_pixel; // 1, 4, 8, 16, 24 or 32
    uint32 compression;    // 0: uncompressed; 3 and 6: bit fields
    uint32 image_size;
    int32 x_pixels_per_meter;
    int32 y_pixels_per_meter;
    uint32 colors_used;
    uint32 colors_important;

    void SwapToHost();
    void SwapFromHost();
    // header_size 40, compression 0 and a depth of 1, 4, 8, 16, 24 or 32, in host order:
    // BMP::check_header at its strictest.
    [[nodiscard]] bool IsValid() const;
};
static_assert(sizeof(ico_bitmap_header) == 40, "ico_bitmap_header is its file layout");
// Bytes 0-11 and 16-39 are converted as 32-bit units, 12-15 as 16-bit units.
static_assert(offsetof(ico_bitmap_header, header_size) == 0, "header_size at 0");
static_assert(offsetof(ico_bitmap_header, width) == 4, "width at 4");
static_assert(offsetof(ico_bitmap_header, height) == 8, "height at 8");
static_assert(offsetof(ico_bitmap_header, planes) == 12, "planes at 12");
static_assert(offsetof(ico_bitmap_header, bits_per_pixel) == 14, "bits_per_pixel at 14");
static_assert(offsetof(ico_bitmap_header, compression) == 16, "compression at 16");
static_assert(offsetof(ico_bitmap_header, image_size) == 20, "image_size at 20");
static_assert(offsetof(ico_bitmap_header, x_pixels_per_meter) == 24, "x_pixels_per_meter at 24");
static_assert(offsetof(ico_bitmap_header, y_pixels_per_meter) == 28, "y_pixels_per_meter at 28");
static_assert(offsetof(ico_bitmap_header, colors_used) == 32, "colors_used at 32");
static_assert(offsetof(ico_bitmap_header, colors_important) == 36, "colors_important at 36");

// The four colour masks that a 108- or 124-byte bitmap header carries right after its
// first 40 bytes, or the three or four that follow a 40-byte header whose compression is
// bit fields. Each says which bits of a 16- or 32-bit pixel hold that channel.
struct ico_bitmap_masks {
    uint32 red;
    uint32 green;
    uint32 blue;
    uint32 alpha;

    void SwapToHost();
};
static_assert(sizeof(ico_bitmap_masks) == 16, "ico_bitmap_masks is its file layout");
static_assert(offsetof(ico_bitmap_masks, red) == 0, "ico_bitmap_masks.red at 0");
static_assert(offsetof(ico_bitmap_masks, green) == 4, "ico_bitmap_masks.green at 4");
static_assert(offsetof(ico_bitmap_masks, blue) == 8, "ico_bitmap_masks.blue at 8");
static_assert(offsetof(ico_bitmap_masks, alpha) == 12, "ico_bitmap_masks.alpha at 12");

// A palette entry or a pixel in transit: as a little-endian word 0xAARRGGBB, the layout of
// a B_RGBA32 pixel.
struct rgba32_color {
    uint8 blue;
    uint8 green;
    uint8 red;
    uint8 alpha;
};
static_assert(sizeof(rgba32_color) == 4, "rgba32_color is its file layout");
// Read as a little-endian word, blue is the low byte: a B_RGBA32 pixel's layout.
static_assert(offsetof(rgba32_color, blue) == 0, "rgba32_color.blue at 0");
static_assert(offsetof(rgba32_color, green) == 1, "rgba32_color.green at 1");
static_assert(offsetof(rgba32_color, red) == 2, "rgba32_color.red at 2");
static_assert(offsetof(rgba32_color, alpha) == 3, "rgba32_color.alpha at 3");

} // namespace ICO

namespace BMP {

// Bitmap header sizes: the 40-byte header, and its 108- and 124-byte versions, which carry
// four colour masks right after the first 40 bytes.
const uint32 kHeaderSize = 40;
const uint32 kV4HeaderSize = 108;
const uint32 kV5HeaderSize = 124;
// Compression values an icon's bitmap header may hold that a reader takes.
const uint32 kCompressionNone = 0;
const uint32 kCompressionBitFields = 3;      // three masks (four in a larger header)
const uint32 kCompressionAlphaBitFields = 6; // four masks

// Bytes of one stored row: pixel bits rounded up to whole bytes, then to a multiple of 4.
// Every width up to 65536 pixels gives a row size that fits.
[[nodiscard]] uint32 xor_row_bytes(uint16 bitsPerPixel, uint32 width);
[[nodiscard]] uint32 mask_row_bytes(uint32 width);
// Palette entries that precede the XOR rows: 2^depth at depths 1, 4 and 8, else 0.
[[nodiscard]] uint32 palette_entry_count(uint16 bitsPerPixel);

} // namespace BMP

#endif
