// Test-side readers of icons and bitmap streams, and builders of bitmap streams, written from
// the file layout alone so that they check the codec rather than repeat it. Icons are built
// with IconBuilder.h.
#ifndef ICON_FIXTURES_H
#define ICON_FIXTURES_H

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

#include "ByteWords.h"
#include "IconBuilder.h"
#include "TestSupport.h"

namespace test {

// Colour words as the codec and the bitmap stream carry them: 0xAARRGGBB, stored blue first.
inline uint32 argb(uint8 alpha, uint8 red, uint8 green, uint8 blue)
{
    return (uint32)alpha << 24 | (uint32)red << 16 | (uint32)green << 8 | blue;
}

const uint32 kMagic = B_TRANSPARENT_MAGIC_RGBA32;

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
