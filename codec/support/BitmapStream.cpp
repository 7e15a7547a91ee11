/*
 * Writes the translator bitmap stream's header and reads stored pixel rows back, even where the
 * pixel data was cut short. The row readers first ask whether a row's used bytes all arrived; if
 * so they read them directly, else they go pixel by pixel through stored_pixel, whose byte reads
 * are bounds-checked and give 0 past the end. Both paths give the same values for the same bytes.
 */
#include "BitmapStream.h"

#include <ByteOrder.h>
#include <TranslatorFormats.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "CodecStreams.h"
#include "ColorSpaces.h"

namespace Codec {

namespace {

uint8 byte_at(const BitmapPixels& pixels, uint64 offset)
{
    return offset < pixels.length ? pixels.data[offset] : 0;
}

// count bytes from offset as a little-endian value.
uint32 value_at(const BitmapPixels& pixels, uint64 offset, int count)
{
    uint32 value = 0;
    // From the last byte down, so that the first ends lowest: bytes 34 12 (hex) give 0x1234.
    for (int i = count - 1; i >= 0; i--)
        value = value << 8 | byte_at(pixels, offset + i);
    return value;
}

// The first byte of row y, when its first used bytes arrived; else null.
const uint8* whole_row(const BitmapPixels& pixels, int32 y, uint64 used)
{
    uint64 start = (uint64)y * pixels.rowBytes;
    // Only the used bytes count: a B_RGB24 row of 3 pixels with rowBytes 12 is whole once 9 have
    // arrived.
    return start + used <= pixels.length ? pixels.data + start : NULL;
}

// Alpha - 1 is below 254 exactly for the alphas 1 to 254.
bool is_partial(uint32 color)
{
    // Alpha 0 wraps round to the largest uint32 and 255 gives 254, so both fail the test.
    return (color >> 24) - 1 < 254;
}

} // namespace

int32 edge_length(float low, float high)
{
    float span = ceilf(high - low);
    // Negated so that a NaN span gives 0 too. The largest float below 2^31 is 2147483520, so
    // adding 1 cannot overflow.
    if (!(span > -2147483648.0f && span < 2147483648.0f))
        return 0;
    return (int32)span + 1;
}

Result<> write_bits_header(uint32 width, uint32 height, BPositionIO& target, status_t shortStatus)
{
    // Word by word into big-endian: every image pays for its header, and swap_data's loop
    // over a type's units cost as much as a 16 x 16 image's pixels.
    float right = (float)width - 1.0f, bottom = (float)height - 1.0f;
    uint32 words[8] = {B_TRANSLATOR_BITMAP, 0, 0, 0, 0, width * 4u, B_RGBA32, width * 4u * height};
    // The edges go in as float bit patterns, before the loop below swaps every word alike.
    memcpy(&words[3], &right, sizeof(right));
    memcpy(&words[4], &bottom, sizeof(bottom));
    static_assert(sizeof(words) == sizeof(TranslatorBitmap), "the stream header's eight words");
    for (uint32& word : words)
        word = B_HOST_TO_BENDIAN_INT32(word);
    return write_all(target, words, sizeof(words), shortStatus, "the bitmap stream's header");
}

Failure row_write_failure(ssize_t written, size_t bytes, uint32 y, status_t shortStatus)
{
    // A negative count is the stream's own status, passed on without words.
    if (written < 0)
        return Failure((status_t)written);
    return Failure(shortStatus, "the target took %s of the %s of pixel row %lu",
        grouped((uint64)written).text, byte_count(bytes).text, (unsigned long)y);
}

uint32 stored_pixel(const BitmapPixels& pixels, int32 x, int32 y)
{
    uint64 row = (uint64)y * pixels.rowBytes;
    switch (pixels.space) {
    case B_GRAY1:
        // The leftmost pixel is the top bit: x = 10 reads bit 5 of the row's byte 1.
        return byte_at(pixels, row + (uint64)x / 8) >> (7 - x % 8) & 1;
    case B_GRAY8:
    case B_CMAP8:
        return byte_at(pixels, row + (uint64)x);
    case B_RGB16:
        return value_at(pixels, row + 2 * (uint64)x, 2);
    case B_RGB24:
        return value_at(pixels, row + 3 * (uint64)x, 3);
    default:
        return value_at(pixels, row + 4 * (uint64)x, 4);
    }
}

bool bitmap_row_colors(const BitmapPixels& pixels, int32 y, int32 width, uint32* out)
{
    uint32 count = width > 0 ? (uint32)width : 0;
    const uint8* row = whole_row(pixels, y, row_bytes(pixels.space, count));
    if (row != NULL)
        return row_colors(pixels.space, row, count, out);
    bool partial = false;
    for (int32 x = 0; x < width; x++) {
        out[x] = color_value(pixels.space, stored_pixel(pixels, x, y));
        // Only B_RGBA32 stores a full alpha; the other spaces' colours come out as 0 or 255.
        partial |= pixels.space == B_RGBA32 && is_partial(out[x]);
    }
    return partial;
}

void bitmap_row_values(const BitmapPixels& pixels, int32 y, int32 width, uint8* out)
{
    uint32 count = width > 0 ? (uint32)width : 0;
    const uint8* row = whole_row(pixels, y, row_bytes(pixels.space, count));
    for (int32 x = 0; x < width; x++) {
        if (row == NULL)
            out[x] = (uint8)stored_pixel(pixels, x, y);
        else
            out[x] = pixels.space == B_GRAY1 ? (uint8)gray1_bit(row, (uint32)x) : row[x];
    }
}

} // namespace Codec
