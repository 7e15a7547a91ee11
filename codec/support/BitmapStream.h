// The translator bitmap stream as the codecs write and read it: its 32-byte header and
// pixel rows written, the size its bounds give, and pixel data that may have arrived cut
// short, read a row at a time as colour words (ColorSpaces.h).
#ifndef CODEC_BITMAP_STREAM_H
#define CODEC_BITMAP_STREAM_H

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include "CodecResult.h"

namespace Codec {

// ceil(high - low) + 1: the pixels between a bitmap's two edges, both inclusive; 0 (which
// no codec accepts) when that is no int32.
int32 edge_length(float low, float high);

// Writes the stream header of a width x height B_RGBA32 bitmap, big-endian, in one write.
// A target that takes part of it gives shortStatus.
[[nodiscard]] Result<> write_bits_header(uint32 width, uint32 height, BPositionIO& target,
    status_t shortStatus);
// The failure of a row write that moved written of its bytes.
[[nodiscard]] Failure row_write_failure(ssize_t written, size_t bytes, uint32 y,
    status_t shortStatus);

// One pixel row of a B_RGBA32 bitmap stream in one write; row y (0 the top) is named in the
// words of a target that takes part of it, which give shortStatus.
[[nodiscard]] inline Result<> write_bits_row(const uint32* pixels, uint32 width, uint32 y,
    BPositionIO& target, status_t shortStatus)
{
    size_t bytes = (size_t)width * 4;
    ssize_t written = target.Write(pixels, bytes);
    if ((size_t)written == bytes)
        return Result<>();
    return row_write_failure(written, bytes, y, shortStatus);
}

// A bitmap's pixel data as it arrived: rows rowBytes apart, of which only the first length
// bytes were delivered. Every byte beyond counts as zero.
struct BitmapPixels {
    const uint8* data;
    uint64 length;
    uint32 rowBytes;
    color_space space;
};

// Pixel (x, y) as stored: the bit, byte, 16-, 24- or 32-bit little-endian value.
uint32 stored_pixel(const BitmapPixels& pixels, int32 x, int32 y);
// The colour words of row y, width pixels (color_value of each): as whole words when the
// row arrived in full, else pixel by pixel with the bytes that never arrived counting as 0.
// rowBytes must hold row_bytes of the width. True when the bitmap is B_RGBA32 and some
// pixel's alpha is neither 0 nor 255, found in the same pass.
[[nodiscard]] bool bitmap_row_colors(const BitmapPixels& pixels, int32 y, int32 width, uint32* out);
// The stored values of row y of a B_GRAY1, B_GRAY8 or B_CMAP8 bitmap (the bit or the byte),
// with the same rule for bytes that never arrived.
void bitmap_row_values(const BitmapPixels& pixels, int32 y, int32 width, uint8* out);

} // namespace Codec

#endif
