// Test-side builders and readers for icons and bitmap streams, written from the file layout
// alone so that they check the codec rather than repeat it.
#ifndef ICON_FIXTURES_H
#define ICON_FIXTURES_H

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

#include "ByteWords.h"
#include "TestSupport.h"

namespace test {

// Colour words as the codec and the bitmap stream carry them: 0xAARRGGBB, stored blue first.
inline uint32 argb(uint8 alpha, uint8 red, uint8 green, uint8 blue)
{
    return (uint32)alpha << 24 | (uint32)red << 16 | (uint32)green << 8 | blue;
}

const uint32 kMagic = B_TRANSPARENT_MAGIC_RGBA32;

// One image of an icon, described by what it shows; pixels are top row first.
struct IconImage {
    uint16 width = 0; // up to 256, which the directory entry stores as 0
    uint16 height = 0;
    uint16 depth = 0;
    // 2^depth colour words at depths 1, 4, 8; each entry's top byte is written as its
    // fourth (reserved) byte.
    std::vector<uint32> palette;
    // Per pixel: the palette index (depths 1-8), the 16-bit word (16), the colour word
    // (24: its top byte is not stored; 32: all four bytes).
    std::vector<uint32> pixels;
    // Per pixel, true where the AND mask bit is set; empty means no bit set.
    std::vector<bool> transparent;
    bool storeMask = true;   // false leaves the mask rows out (sensible at depth 32 only)
    int32 headerHeight = -1; // the bitmap header's height; -1 gives twice the height
    uint32 colorsUsed = 0;   // the bitmap header's colors_used
    uint8 paddingByte = 0;   // the value of padding bytes behind each row's pixels
};

uint32 xor_row_size(uint16 depth, uint32 width);
uint32 mask_row_size(uint32 width);

// The image's data: bitmap header, palette, XOR rows and mask rows, bottom row first.
Bytes image_data(const IconImage& image);

// A whole icon: header, one directory entry per image, then each image's data in order.
Bytes icon_file(const std::vector<IconImage>& images);
inline Bytes icon_file(const IconImage& image)
{
    return icon_file(std::vector<IconImage>{image});
}

// Where the parts of a one-image icon made by icon_file end.
struct IconLayout {
    size_t headerEnd;       // 6
    size_t directoryEnd;    // 22
    size_t bitmapHeaderEnd; // 62
    size_t paletteEnd;
    size_t xorEnd;
    size_t maskEnd; // the whole file
};
IconLayout icon_layout(const IconImage& image);

// What the decoder wrote: its status, the bitmap stream header and the pixel words.
struct DecodedBits {
    status_t status = B_ERROR;
    Bytes raw;
    bool hasHeader = false;
    uint32 magic = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    uint32 rowBytes = 0, colorSpace = 0, dataSize = 0;
    std::vector<uint32> pixels; // every complete pixel after the header
};
DecodedBits parse_bits(status_t status, const Bytes& raw);
DecodedBits decode_icon(const Bytes& icon);

// A source bitmap for the encoder.
struct SourceBitmap {
    float left = 0, top = 0, right = -1, bottom = -1;
    uint32 rowBytes = 0;
    color_space space = B_RGBA32;
    Bytes data;
};
// A width x height B_RGB32 or B_RGBA32 bitmap of the given colour words, top row first.
SourceBitmap bitmap32(int32 width, int32 height, color_space space,
    const std::vector<uint32>& colors);
// The same as a bitmap stream: header and data.
Bytes bits_stream(const SourceBitmap& bitmap);

// The icon that the encoder wrote, read field by field.
struct ParsedIcon {
    uint16 reserved = 0, type = 0, entryCount = 0;
    uint8 width = 0, height = 0, colorCount = 0, entryReserved = 0;
    uint16 planes = 0, entryDepth = 0;
    uint32 dataSize = 0, dataOffset = 0;
    uint32 headerSize = 0;
    int32 headerWidth = 0, headerHeight = 0;
    uint16 headerPlanes = 0, depth = 0;
    uint32 compression = 0, imageSize = 0, colorsUsed = 0, colorsImportant = 0;
    int32 xPixelsPerMeter = 0, yPixelsPerMeter = 0;
    std::vector<uint32> palette; // 2^depth words, the reserved byte on top
    std::vector<Bytes> xorRows;  // as stored: bottom row first
    std::vector<Bytes> maskRows; // as stored: bottom row first
    size_t trailing = 0;         // bytes after the last mask row
    bool complete = false;       // every part was there
};
ParsedIcon parse_icon(const Bytes& icon);

// The pixel at (x, y) of a parsed icon, top row first: palette index or stored value.
uint32 icon_value(const ParsedIcon& icon, int32 x, int32 y);
bool icon_mask_bit(const ParsedIcon& icon, int32 x, int32 y);

struct EncodedIcon {
    status_t status = B_ERROR;
    Bytes icon;
};
EncodedIcon encode_bitmap(const SourceBitmap& bitmap);

// A stream that remembers every call made on it, for checking how the codec uses streams.
class RecordingStream : public BPositionIO {
public:
    struct Call {
        char kind; // 'r' Read, 'w' Write, 'R' ReadAt, 'W' WriteAt, 's' Seek
        off_t position;
        size_t size;
    };

    RecordingStream() {}
    explicit RecordingStream(const Bytes& contents);

    virtual ssize_t Read(void* buffer, size_t size);
    virtual ssize_t Write(const void* buffer, size_t size);
    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
    virtual off_t Seek(off_t position, uint32 seekMode);
    virtual off_t Position() const;

    const std::vector<Call>& Calls() const { return calls; }
    std::string Pattern() const; // e.g. "r6 r16 s22 r40"
    Bytes Contents() const;

private:
    BMallocIO memory;
    std::vector<Call> calls;
    bool inside = false; // Read and Write reach ReadAt and WriteAt; log only the outer call
};

} // namespace test

#endif
