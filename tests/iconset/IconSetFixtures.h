// Test-side helpers for icon and cursor files of several images, built with IconBuilder.h:
// PNG images as entries, and the pixels a reader of the layout must show.
#ifndef ICON_SET_FIXTURES_H
#define ICON_SET_FIXTURES_H

#include <DataIO.h>
#include <SupportDefs.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "IconBuilder.h"
#include "PngFixtures.h"

namespace test {

const uint32 kMagic = 0x00FF00FF; // B_TRANSPARENT_MAGIC_RGBA32

// An RGBA PNG of the colour words (0xAARRGGBB), top row first.
Bytes rgba_png(uint32 width, uint32 height, const std::vector<uint32>& colors);

// An entry whose data is an RGBA PNG of the colour words.
IconEntry png_entry(uint32 width, uint32 height, const std::vector<uint32>& colors);

// The width of each image that an icon's directory lists, a width byte of 0 as 256.
std::vector<uint32> sides_of(const Bytes& icon);

// What a reader of the layout shows for a bitmap image: colour words, top row first, a
// transparent pixel as kMagic.
std::vector<uint32> expected_colors(const IconBitmap& bitmap);
// The same for colour words with alpha: alpha 0 gives kMagic.
std::vector<uint32> keyed(const std::vector<uint32>& colors);

// A patterned image of the given size and depth with a palette at depths up to 8 and some
// pixels under the mask.
IconBitmap patterned_bitmap(uint32 width, uint32 height, uint16 depth, uint32 seed = 1);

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
