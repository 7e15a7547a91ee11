// A whole PNG assembled in memory, to be written in one piece: its header chunks, the image
// data filtered and compressed with libdeflate as one zlib stream, IEND. For images whose
// rows fit kMaxWholeImageBytes; larger ones stream through libspng (PNGEncode.cpp).
#ifndef PNG_WRITER_H
#define PNG_WRITER_H

#include <DataIO.h>
#include <SupportDefs.h>

#include "CodecBuffers.h"
#include "CodecResult.h"

namespace PNG {

// The most bytes of rows (each with its filter byte) that are written whole.
const uint64 kMaxWholeImageBytes = (uint64)8 << 20;

// Image data that keeps more than this share of its bytes at the fastest level of
// compression is noise-like: harder compression makes it no smaller.
const double kRecompressedShare = 0.3;

// What the header chunks say: IHDR's fields, PLTE's colours and tRNS's alphas.
struct ChunkHead {
    uint32 width;
    uint32 height;
    uint8 bitDepth;
    uint8 colorType;
    const uint8* palette; // red, green, blue of each entry; null without PLTE
    uint32 paletteEntries;
    const uint8* alphas; // tRNS of the first entries; null without tRNS
    uint32 alphaEntries;
};

// A PNG in memory.
struct WholePng {
    Codec::HeapBuffer bytes;
    size_t size = 0;
};

// Rows laid out as lines of rowBytes + 1 bytes: the first byte of each line is free for
// the filter type, the packed row follows it. Without filters the rows are compressed as
// they are; with them, of the forms PNGWriter.cpp tries (the rows as they are, each row
// with its own filter, all with sub, all with up), the one that compresses smallest. bpp is
// the bytes a pixel.
[[nodiscard]] Codec::Result<> build_whole_png(const ChunkHead& head, uint8* lines, size_t rowBytes,
    size_t bpp, bool filter, WholePng& png);

} // namespace PNG

#endif
