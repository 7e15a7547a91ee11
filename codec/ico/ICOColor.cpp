// Pixel layouts of the source colour spaces: B_GRAY1 (bit set = black, leftmost pixel in the
// most significant bit), B_GRAY8 (0 black to 255 white), B_CMAP8 (the fixed map below),
// B_RGB16 (5-6-5, little-endian), B_RGB32 and B_RGBA32 (blue, green, red, alpha bytes).
#include "ICOColor.h"
#include "ICOPrivate.h"

#include <string.h>

namespace ICO {

namespace {

const uint8 kOpaque = 255;
const uint32 kWhite = 0xFFFFFFFF;
const uint32 kBlack = 0xFF000000;

// The colour map of B_CMAP8: a 6 x 6 x 6 cube of the levels 0, 51, ..., 255 at indices
// 0-215 (index 36 red + 6 green + blue), 39 greys between black and white at 216-254, and
// the transparent index 255.
uint32 cmap8_color(uint8 index)
{
    if (index == B_TRANSPARENT_MAGIC_CMAP8)
        return kMagicTransparentColor;
    if (index < 216)
        return make_color(index / 36 * 51, index / 6 % 6 * 51, index % 6 * 51, kOpaque);
    uint8 level = (uint8)(((index - 215) * 255 + 20) / 40);
    return make_color(level, level, level, kOpaque);
}

// Five or six bits widened to eight by repeating their top bits, so that full scale stays
// full scale.
uint8 widen_5(uint32 bits)
{
    return (uint8)(bits << 3 | bits >> 2);
}

uint8 widen_6(uint32 bits)
{
    return (uint8)(bits << 2 | bits >> 4);
}

uint32 rgb16_color(uint32 word)
{
    return make_color(widen_5(word >> 11 & 0x1F), widen_6(word >> 5 & 0x3F),
        widen_5(word & 0x1F), kOpaque);
}

// A 32-bit pixel without a true alpha channel: its fourth byte counts only by its top bit.
uint32 rgb32_color(uint32 pixel)
{
    uint32 color = pixel & 0x00FFFFFF;
    return (pixel & 0x80000000) != 0 ? color | 0xFF000000 : color;
}

uint8 byte_at(const SourcePixels& pixels, uint64 offset)
{
    return offset < pixels.length ? pixels.data[offset] : 0;
}

// count bytes from offset as a little-endian value.
uint32 value_at(const SourcePixels& pixels, uint64 offset, int count)
{
    uint32 value = 0;
    for (int i = count - 1; i >= 0; i--)
        value = value << 8 | byte_at(pixels, offset + i);
    return value;
}

// The first byte of row y, when all of its rowBytes bytes arrived; else null.
const uint8* whole_row(const SourcePixels& pixels, int32 y, uint64 used)
{
    uint64 start = (uint64)y * pixels.rowBytes;
    return start + used <= pixels.length ? pixels.data + start : NULL;
}

uint32 load_word(const uint8* bytes)
{
    uint32 word;
    memcpy(&word, bytes, sizeof(word));
    return word;
}

uint32 load_half(const uint8* bytes)
{
    uint16 half;
    memcpy(&half, bytes, sizeof(half));
    return half;
}

// Alpha - 1 is below 254 exactly for the alphas 1 to 254.
uint32 is_partial(uint32 color)
{
    return (color >> 24) - 1 < 254;
}

// A row that arrived in full, as words; the colour-space test is made once for the row.
// True when some colour has partial alpha, which only B_RGBA32 can give.
WIDE_LOOP bool whole_row_colors(color_space space, const uint8* row, int32 width, uint32* out)
{
    uint32 partial = 0;
    switch (space) {
    case B_RGBA32:
        for (int32 x = 0; x < width; x++) {
            out[x] = load_word(row + 4 * x);
            partial |= is_partial(out[x]);
        }
        break;
    case B_RGB32:
        for (int32 x = 0; x < width; x++) {
            uint32 pixel = load_word(row + 4 * x);
            // The fourth byte's top bit, spread over the alpha byte.
            uint32 alpha = (uint32)((int32)pixel >> 31) & 0xFF000000;
            out[x] = (pixel & 0x00FFFFFF) | alpha;
        }
        break;
    case B_RGB16:
        for (int32 x = 0; x < width; x++)
            out[x] = rgb16_color(load_half(row + 2 * x));
        break;
    default:
        for (int32 x = 0; x < width; x++) {
            uint32 pixel = space == B_GRAY1 ? row[x / 8] >> (7 - x % 8) & 1 : row[x];
            out[x] = source_color_value(space, pixel);
        }
    }
    return partial != 0;
}

} // namespace

bool source_row_colors(const SourcePixels& pixels, int32 y, int32 width, uint32* out)
{
    const uint8* row = whole_row(pixels, y, source_row_bytes(pixels.space, width));
    if (row != NULL)
        return whole_row_colors(pixels.space, row, width, out);
    uint32 partial = 0;
    for (int32 x = 0; x < width; x++) {
        out[x] = source_color_value(pixels.space, source_pixel(pixels, x, y));
        partial |= pixels.space == B_RGBA32 && is_partial(out[x]);
    }
    return partial != 0;
}

void source_row_indices(const SourcePixels& pixels, int32 y, int32 width, uint8* out)
{
    const uint8* row = whole_row(pixels, y, source_row_bytes(pixels.space, width));
    for (int32 x = 0; x < width; x++) {
        if (row == NULL)
            out[x] = (uint8)source_pixel(pixels, x, y);
        else
            out[x] = pixels.space == B_GRAY1 ? row[x / 8] >> (7 - x % 8) & 1 : row[x];
    }
}

int32 starting_depth(color_space space)
{
    switch (space) {
    case B_GRAY1:
        return 1;
    case B_GRAY8:
    case B_CMAP8:
        return 8;
    case B_RGB16:
        return 16;
    case B_RGB32:
        return 24;
    case B_RGBA32:
        return 32;
    default:
        return 0;
    }
}

uint64 source_row_bytes(color_space space, int32 width)
{
    uint64 pixels = width < 0 ? 0 : (uint64)width;
    switch (space) {
    case B_GRAY1:
        return (pixels + 7) / 8;
    case B_GRAY8:
    case B_CMAP8:
        return pixels;
    case B_RGB16:
        return pixels * 2;
    default:
        return pixels * 4;
    }
}

uint32 source_pixel(const SourcePixels& pixels, int32 x, int32 y)
{
    uint64 row = (uint64)y * pixels.rowBytes;
    switch (pixels.space) {
    case B_GRAY1:
        return byte_at(pixels, row + (uint64)x / 8) >> (7 - x % 8) & 1;
    case B_GRAY8:
    case B_CMAP8:
        return byte_at(pixels, row + (uint64)x);
    case B_RGB16:
        return value_at(pixels, row + 2 * (uint64)x, 2);
    default:
        return value_at(pixels, row + 4 * (uint64)x, 4);
    }
}

uint32 source_color_value(color_space space, uint32 pixel)
{
    switch (space) {
    case B_GRAY1:
        return pixel != 0 ? kBlack : kWhite;
    case B_GRAY8:
        return make_color((uint8)pixel, (uint8)pixel, (uint8)pixel, kOpaque);
    case B_CMAP8:
        return cmap8_color((uint8)pixel);
    case B_RGB16:
        return rgb16_color(pixel);
    case B_RGBA32:
        return pixel;
    default:
        return rgb32_color(pixel);
    }
}

bool has_fixed_palette(color_space space)
{
    return space == B_GRAY1 || space == B_GRAY8 || space == B_CMAP8;
}

void fill_fixed_palette(color_space space, rgba32_color* palette)
{
    for (int32 index = 0; index < 256; index++) {
        uint32 color;
        if (space == B_GRAY1)
            color = index == 0 ? kWhite : index == 1 ? kBlack : 0;
        else if (space == B_GRAY8)
            color = make_color(index, index, index, 0);
        else
            color = cmap8_color((uint8)index);
        palette[index] = to_rgba32(color & 0x00FFFFFF);
    }
}

} // namespace ICO
