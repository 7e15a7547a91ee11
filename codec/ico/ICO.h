// The Windows icon (ICO) format: its file records, and recognition, decoding and encoding of
// icon streams. Every multi-byte value in an icon file is little-endian; the records are
// read and written as raw bytes and converted in place by SwapToHost and SwapFromHost.
#ifndef ICO_H
#define ICO_H

#include <stddef.h>

#include <DataIO.h>
#include <SupportDefs.h>
#include <TranslatorFormats.h>

// The records are converted as little-endian units, and the row routines read and write
// pixels as little-endian words: the codec is built for a little-endian host.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
    "the icon codec needs a little-endian host");

namespace ICO {

// The six bytes at the start of every icon file.
struct ico_header {
    uint16 reserved;    // 0
    uint16 type;        // 1 for an icon, 2 for a cursor
    uint16 entry_count; // number of directory entries that follow

    void SwapToHost();
    void SwapFromHost();
    // reserved 0, type 1 and at most 31 entries.
    [[nodiscard]] bool IsAcceptable() const;
};
static_assert(sizeof(ico_header) == 6, "ico_header is its file layout");
// Converted as 16-bit units: bytes 0-5.
static_assert(offsetof(ico_header, reserved) == 0, "ico_header.reserved at 0");
static_assert(offsetof(ico_header, type) == 2, "ico_header.type at 2");
static_assert(offsetof(ico_header, entry_count) == 4, "ico_header.entry_count at 4");

// One directory entry per image, right after the header.
struct ico_dir_entry {
    uint8 width;  // pixels; 0 means 256
    uint8 height; // pixels, not doubled; 0 means 256
    uint8 color_count;
    uint8 reserved;
    uint16 planes;
    uint16 bits_per_pixel;
    uint32 data_size;   // bytes of the image's data
    uint32 data_offset; // absolute stream position of the image's data

    void SwapToHost();
    void SwapFromHost();
    // The image's size in pixels, 1 to 256: a byte of 0 stands for 256, as the format has it.
    uint32 ImageWidth() const { return width == 0 ? 256 : width; }
    uint32 ImageHeight() const { return height == 0 ? 256 : height; }
};
static_assert(sizeof(ico_dir_entry) == 16, "ico_dir_entry is its file layout");
// Bytes 0-3 are single bytes; 4-7 are converted as 16-bit units, 8-15 as 32-bit units.
static_assert(offsetof(ico_dir_entry, width) == 0, "ico_dir_entry.width at 0");
static_assert(offsetof(ico_dir_entry, height) == 1, "ico_dir_entry.height at 1");
static_assert(offsetof(ico_dir_entry, color_count) == 2, "ico_dir_entry.color_count at 2");
static_assert(offsetof(ico_dir_entry, reserved) == 3, "ico_dir_entry.reserved at 3");
static_assert(offsetof(ico_dir_entry, planes) == 4, "ico_dir_entry.planes at 4");
static_assert(offsetof(ico_dir_entry, bits_per_pixel) == 6, "ico_dir_entry.bits_per_pixel at 6");
static_assert(offsetof(ico_dir_entry, data_size) == 8, "ico_dir_entry.data_size at 8");
static_assert(offsetof(ico_dir_entry, data_offset) == 12, "ico_dir_entry.data_offset at 12");

// The bitmap header that starts each image's data.
struct ico_bitmap_header {
    uint32 header_size; // 40
    int32 width;
    int32 height; // colour rows plus mask rows
    uint16 planes;
    uint16 bits_per_pixel; // 1, 4, 8, 16, 24 or 32
    uint32 compression;    // 0: uncompressed
    uint32 image_size;
    int32 x_pixels_per_meter;
    int32 y_pixels_per_meter;
    uint32 colors_used;
    uint32 colors_important;

    void SwapToHost();
    void SwapFromHost();
    // header_size 40, compression 0 and a depth the codec knows; in host order.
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

// The pixel that marks a transparent pixel in a decoded bitmap, laid out like rgba32_color.
extern const uint32 kMagicTransparentColor;

// Bytes of one stored row: pixel bits rounded up to whole bytes, then to a multiple of 4.
// Every width up to 65536 pixels gives a row size that fits.
[[nodiscard]] uint32 xor_row_bytes(uint16 bitsPerPixel, uint32 width);
[[nodiscard]] uint32 mask_row_bytes(uint32 width);
// Palette entries that precede the XOR rows: 2^depth at depths 1, 4 and 8, else 0.
[[nodiscard]] uint32 palette_entry_count(uint16 bitsPerPixel);

// Whether stream holds an icon the codec can read, reading headers only (the icon header,
// each directory entry and, with ReadAt, the bitmap header each one points at) and
// allocating nothing.
// - B_OK: the header has reserved 0, type 1 and at most 31 entries, and every entry's
//   bitmap header is 40 bytes long, uncompressed and of depth 1, 4, 8, 16, 24 or 32.
//   bitsPerPixel holds the last image's depth; with no entries it is left untouched.
// - B_BAD_VALUE: anything else, a short or failing read included. bitsPerPixel then holds
//   the depth of the last image that passed, if any.
// No other status is returned.
[[nodiscard]] status_t identify(BPositionIO& stream, int32& bitsPerPixel);

// Writes the first image of the icon in source (which starts at stream position 0) to
// target as a B_RGBA32 translator bitmap stream: the 32-byte stream header, then one write
// per pixel row, top row first.
// - B_OK: the stream header and every row are written. A width or height byte of 0 in the
//   directory entry stands for 256 pixels.
// - B_BAD_VALUE: the icon header, the first entry or its bitmap header is cut short, the
//   icon header is not acceptable, the bitmap header is not valid, or the palette is cut
//   short. Nothing is written.
// - B_BAD_DATA: the XOR data or the mask is cut short or its read fails, or the target
//   takes fewer bytes of the stream header or of a row than offered.
// - B_NO_MEMORY: a working buffer (XOR data, mask, one row) cannot be had.
// - B_ERROR: the stream header's byte order cannot be converted.
// - Any negative status of a target write, unchanged.
// After the stream header is written, a failure leaves it and the rows before it in place.
[[nodiscard]] status_t convert_ico_to_bits(BPositionIO& source, BPositionIO& target);

// Writes the bitmap whose host-order header has already been read from source (which stands
// at its first pixel byte) to target as a one-image icon at the depth it chooses: icon
// header, directory entry, bitmap header, palette, then one write per XOR row and per mask
// row, bottom row first.
// - B_OK: the whole icon is written.
// - B_BAD_VALUE: width or height is not 16, 32 or 48, the colour space is not one the
//   encoder writes (after the line "unsupported color space." on the standard error
//   stream), or rowBytes cannot hold a row. Nothing is read or written.
// - B_NO_MEMORY: the pixel buffer cannot be had (nothing is written), or a row buffer
//   cannot be had (after the records and the palette).
// - B_IO_ERROR: the target takes fewer bytes of a record, the palette or a row than
//   offered.
// - Any negative status of the pixel read (nothing is written) or of a target write,
//   unchanged.
// A pixel read that delivers fewer bytes than asked ends the data, not the conversion: the
// bytes that never arrived count as 0. What is written before a failure stays in place.
[[nodiscard]] status_t convert_bits_to_ico(BPositionIO& source, TranslatorBitmap& header,
    BPositionIO& target);

} // namespace ICO

#endif
