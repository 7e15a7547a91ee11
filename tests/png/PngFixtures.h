// Test-side builders and readers for PNG files and bitmap streams, written from the file
// layouts alone (chunks, CRCs, zlib streams, scanlines) so that they check the codec
// rather than repeat it.
#ifndef PNG_FIXTURES_H
#define PNG_FIXTURES_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace test {

// Colour words as the bitmap stream carries them: 0xAARRGGBB, stored blue first.
inline uint32 argb(uint8 alpha, uint8 red, uint8 green, uint8 blue)
{
    return (uint32)alpha << 24 | (uint32)red << 16 | (uint32)green << 8 | blue;
}

// One chunk: length, type, data, CRC of type and data.
Bytes png_chunk(const char type[4], const Bytes& data);
// The IHDR chunk's 13 bytes of data.
Bytes ihdr_data(uint32 width, uint32 height, uint8 bitDepth, uint8 colorType, uint8 interlace = 0);
// zlib's compressed form of bytes.
Bytes zlib_compressed(const Bytes& bytes);

// A PNG described by what it holds. rows are the unfiltered scanlines, each
// ceil(width * channels * bitDepth / 8) bytes, top first; each gets filter byte 0.
struct PngLayout {
    uint32 width = 1;
    uint32 height = 1;
    uint8 bitDepth = 8;
    uint8 colorType = 6;
    std::vector<Bytes> rows;
    Bytes palette;                  // PLTE data: red, green, blue per entry
    Bytes trns;                     // tRNS data as stored
    std::vector<Bytes> extraChunks; // whole chunks placed after IHDR
};

Bytes png_file(const PngLayout& layout);

// 8-bit RGBA pixels (red, green, blue, alpha; rows top first, without padding) as libpng
// writes them: zlib level 6, each row's filter chosen from all five, Adam7-interlaced when
// asked. Empty when libpng fails.
Bytes libpng_rgba(uint32 width, uint32 height, const uint8* rgba, bool interlace);
// An Adam7-interlaced 8-bit RGBA PNG of the colour words, written by libpng.
Bytes libpng_interlaced(uint32 width, uint32 height, const std::vector<uint32>& colors);

// Where each chunk of a PNG starts; the signature is not one.
std::vector<size_t> chunk_offsets(const Bytes& png);

// A translator bitmap stream: header (bounds 0, 0, width - 1, height - 1) and data.
Bytes bits_stream(uint32 width, uint32 height, uint32 rowBytes, color_space space,
    const Bytes& data);

// B_RGBA32 data of the colour words, row after row, blue first.
Bytes rgba32_data(const std::vector<uint32>& colors);

// A decoded B_RGBA32 bitmap stream.
struct Bitmap {
    bool valid = false;
    uint32 width = 0;
    uint32 height = 0;
    std::vector<uint32> colors; // top row first
};
Bitmap read_bits(const Bytes& stream);

// What a PNG's IHDR, PLTE and tRNS chunks say.
struct PngHeader {
    uint32 width = 0;
    uint32 height = 0;
    uint8 bitDepth = 0;
    uint8 colorType = 0;
    uint8 interlace = 0;
    uint32 paletteEntries = 0;
    uint32 transparencyEntries = 0; // bytes of tRNS data
    std::vector<std::string> chunkTypes;
};
PngHeader read_png_header(const Bytes& png);

// The filter type of every scanline of a PNG that is not interlaced (empty when its image
// data does not inflate to whole scanlines).
std::vector<uint8> scanline_filters(const Bytes& png);

} // namespace test

#endif
