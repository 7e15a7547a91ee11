// The Windows icon (ICO) format: its file records, and recognition, decoding and encoding of
// icon streams. Every multi-byte value in an icon file is little-endian; the records are
// read and written as raw bytes and converted in place by SwapToHost and SwapFromHost.
#ifndef ICO_H
#define ICO_H

#include <DataIO.h>
#include <SupportDefs.h>
#include <TranslatorFormats.h>

namespace ICO {

// The six bytes at the start of every icon file.
struct ico_header {
    uint16 reserved;    // 0
    uint16 type;        // 1 for an icon, 2 for a cursor
    uint16 entry_count; // number of directory entries that follow

    void SwapToHost();
    void SwapFromHost();
    // reserved 0, type 1 and at most 31 entries.
    bool IsAcceptable() const;
};
static_assert(sizeof(ico_header) == 6, "ico_header is its file layout");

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
    bool IsValid() const;
};
static_assert(sizeof(ico_bitmap_header) == 40, "ico_bitmap_header is its file layout");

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

// The pixel that marks a transparent pixel in a decoded bitmap, laid out like rgba32_color.
extern const uint32 kMagicTransparentColor;

// Bytes of one stored row: pixel bits rounded up to whole bytes, then to a multiple of 4.
// Every width up to 65536 pixels gives a row size that fits.
uint32 xor_row_bytes(uint16 bitsPerPixel, uint32 width);
uint32 mask_row_bytes(uint32 width);
// Palette entries that precede the XOR rows: 2^depth at depths 1, 4 and 8, else 0.
uint32 palette_entry_count(uint16 bitsPerPixel);

// B_OK when the stream holds an icon whose header, directory entries and bitmap headers all
// pass; bitsPerPixel then holds the last image's depth (untouched when there are no
// entries). B_BAD_VALUE otherwise. Reads headers only.
status_t identify(BPositionIO& stream, int32& bitsPerPixel);

// Writes the first image of the icon in source (which starts at stream position 0) to
// target as a B_RGBA32 translator bitmap stream, top row first.
status_t convert_ico_to_bits(BPositionIO& source, BPositionIO& target);

// Writes the bitmap whose host-order header has already been read from source (which stands
// at its first pixel byte) to target as a one-image icon at the depth it chooses.
status_t convert_bits_to_ico(BPositionIO& source, TranslatorBitmap& header, BPositionIO& target);

} // namespace ICO

#endif
