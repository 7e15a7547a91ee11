// Test-side builders for icon and cursor files of several images, written from the file
// layout alone (directory, bitmap headers of every size, masks, palettes, rows, PNG
// streams) so that they check the codec rather than repeat it, and the pixels a reader of
// that layout must show.
#ifndef ICON_SET_FIXTURES_H
#define ICON_SET_FIXTURES_H

#include <DataIO.h>
#include <SupportDefs.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "PngFixtures.h"

namespace test {

const uint32 kMagic = 0x00FF00FF; // B_TRANSPARENT_MAGIC_RGBA32

// One bitmap image, described by what it stores; pixels are top row first.
struct SetBitmap {
    uint32 width = 1;
    uint32 height = 1;
    uint16 depth = 32;
    uint32 headerSize = 40;         // 40, 108 or 124 (or any other, to be refused)
    uint32 compression = 0;         // 0; 3 bit fields; 6 bit fields with alpha
    uint32 masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha: in a 108- or 124-byte header,
                                    // or after a 40-byte one under compression 3 or 6
    // The bitmap header's height; kTwiceTheHeight gives twice the image's.
    static const int32 kTwiceTheHeight = INT32_MIN;
    int32 headerHeight = kTwiceTheHeight;
    uint32 colorsUsed = 0;
    std::vector<uint32> palette; // colour words, each stored blue, green, red, 0
    // Per pixel: the palette index (depths 1-8), the stored 16- or 32-bit word, or the
    // colour word at 24 bits (its top byte not stored).
    std::vector<uint32> pixels;
    std::vector<bool> transparent; // AND mask bits; empty means none set
    bool storeMask = true;
};

// The image's data: bitmap header, masks, palette, XOR rows and mask rows, bottom row first.
Bytes set_bitmap_data(const SetBitmap& bitmap);

// An RGBA PNG of the colour words (0xAARRGGBB), top row first.
Bytes rgba_png(uint32 width, uint32 height, const std::vector<uint32>& colors);

// One directory entry and the data it points at.
struct SetEntry {
    Bytes data;
    uint8 width = 0; // directory bytes, 0 meaning 256
    uint8 height = 0;
    uint8 colorCount = 0;
    uint16 planes = 1;        // a cursor's hotspot x
    uint16 bitsPerPixel = 32; // a cursor's hotspot y
    // When set, these replace the offset and size that the data's place gives.
    bool overrideOffset = false;
    uint32 dataOffset = 0;
    bool overrideSize = false;
    uint32 dataSize = 0;
};

SetEntry bitmap_entry(const SetBitmap& bitmap);
SetEntry png_entry(uint32 width, uint32 height, const std::vector<uint32>& colors);

// A whole file: header, directory, then each entry's data in order.
Bytes set_file(const std::vector<SetEntry>& entries, uint16 type = 1);
// Where entry index's data begins in a file made by set_file.
size_t entry_data_offset(const std::vector<SetEntry>& entries, size_t index);
// The width of each image that an icon's directory lists, a width byte of 0 as 256.
std::vector<uint32> sides_of(const Bytes& icon);

// What a reader of the layout shows for a bitmap image: colour words, top row first, a
// transparent pixel as kMagic.
std::vector<uint32> expected_colors(const SetBitmap& bitmap);
// The same for colour words with alpha: alpha 0 gives kMagic.
std::vector<uint32> keyed(const std::vector<uint32>& colors);

// A patterned image of the given size and depth with a palette at depths up to 8 and some
// pixels under the mask.
SetBitmap patterned_bitmap(uint32 width, uint32 height, uint16 depth, uint32 seed = 1);

// What reading and decoding an icon set gave.
struct SetResult {
    status_t readStatus = B_ERROR;
    int32 count = 0;
    int32 preferred = -1;
    uint16 fileType = 0;
    std::vector<uint16> directoryIndices;
    bool damaged = false; // IsDamaged, Problem and CutImageCount, whatever Read gave
    std::string problem;
    int32 cut = 0;
    status_t decodeStatus = B_ERROR; // of the image decoded
    Bytes raw;                       // what the decoder wrote
    Bitmap bitmap;
};
// Reads the file and decodes image index (the preferred one when index is -1).
SetResult read_set(const Bytes& file, int32 index = -1);

} // namespace test

#endif
