// Icons and cursors built from the file layout alone, for every C++ test and benchmark: one
// bitmap image's data (header, bit-field masks, palette, XOR rows, AND mask rows), a
// directory entry with the data it points at, and whole files. Each field is written in one
// place with a comment that names it; a fixture sets only the fields it is about, so that
// what it holds is told by the fields it sets. Written apart from the codecs, so that the
// tests check them rather than repeat them.
#ifndef ICON_BUILDER_H
#define ICON_BUILDER_H

#include <SupportDefs.h>

#include <stdint.h>

#include <vector>

#include "TestSupport.h"

namespace test {

// A header field that takes the value the image's own size gives.
const int32 kTwiceTheHeight = INT32_MIN; // headerHeight: twice the image's height
const int32 kImageWidth = INT32_MIN;     // headerWidth: the image's width

// One bitmap image, described by what it stores; pixels are top row first.
struct IconBitmap {
    uint32 width = 1; // up to 256 in a directory entry, which stores 256 as 0
    uint32 height = 1;
    uint16 depth = 32;
    uint32 headerSize = 40;         // 40, 108 or 124 (or any other, to be refused)
    uint32 compression = 0;         // 0; 3 bit fields; 6 bit fields with alpha
    uint32 masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha: in a 108- or 124-byte header,
                                    // or after a 40-byte one under compression 3 or 6
    int32 headerWidth = kImageWidth;
    int32 headerHeight = kTwiceTheHeight;
    uint32 colorsUsed = 0; // the bitmap header's colors_used
    // Colour words at depths 1-8; each entry's top byte is stored as its fourth (reserved)
    // byte.
    std::vector<uint32> palette;
    // Per pixel: the palette index (depths 1-8), the stored 16- or 32-bit word, or the colour
    // word at 24 bits (its top byte not stored).
    std::vector<uint32> pixels;
    std::vector<bool> transparent; // AND mask bits; empty means none set
    bool storeMask = true;         // false leaves the mask rows out
    uint8 paddingByte = 0;         // the value of the padding bytes behind each XOR row's pixels
};

// Bytes of a stored row: the pixel bits rounded up to whole bytes, then to a multiple of 4.
uint32 xor_row_size(uint16 depth, uint32 width);
uint32 mask_row_size(uint32 width);

// The image's data: bitmap header, masks, palette, XOR rows and mask rows, bottom row first.
Bytes image_data(const IconBitmap& bitmap);

// One directory entry and the data it points at.
struct IconEntry {
    Bytes data;
    uint8 width = 0; // directory bytes, 0 meaning 256
    uint8 height = 0;
    uint8 colorCount = 0;
    uint8 reserved = 0;
    uint16 planes = 1;        // a cursor's hotspot x
    uint16 bitsPerPixel = 32; // a cursor's hotspot y
    // When set, these replace the offset and size that the data's place gives.
    bool overrideOffset = false;
    uint32 dataOffset = 0;
    bool overrideSize = false;
    uint32 dataSize = 0;
};

// The entry of a bitmap image as an icon writer gives it: its size, colour count and depth.
IconEntry bitmap_entry(const IconBitmap& bitmap);

// The header's type field.
const uint16 kIconType = 1;
const uint16 kCursorType = 2;
// An entry count that is the number of entries given.
const int32 kCountOfEntries = -1;

// A whole file: header, directory, then each entry's data in order. declaredCount, when
// given, is written as the header's entry count whatever the entries are.
Bytes icon_file(const std::vector<IconEntry>& entries, uint16 type = kIconType,
    int32 declaredCount = kCountOfEntries);
// An icon of the images, one entry each as bitmap_entry gives it.
Bytes icon_file(const std::vector<IconBitmap>& images);
inline Bytes icon_file(const IconBitmap& image)
{
    return icon_file(std::vector<IconBitmap>{image});
}

// Where entry index's data begins in a file made by icon_file.
size_t entry_data_offset(const std::vector<IconEntry>& entries, size_t index);

// Where the parts of a one-image icon with a 40-byte header made by icon_file end.
struct IconLayout {
    size_t headerEnd;       // 6
    size_t directoryEnd;    // 22
    size_t bitmapHeaderEnd; // 62
    size_t paletteEnd;
    size_t xorEnd;
    size_t maskEnd; // the whole file
};
IconLayout icon_layout(const IconBitmap& image);

} // namespace test

#endif
