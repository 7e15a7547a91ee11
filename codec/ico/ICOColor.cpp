// Pixel layouts of the source colour spaces: B_GRAY1, B_GRAY8, B_CMAP8 and B_RGB16 as the
// bitmap codec reads them (ColorSpaceRows.h), B_RGB32 and B_RGBA32 (blue, green, red, alpha
// bytes). B_CMAP8's transparent index reads as B_TRANSPARENT_MAGIC_RGBA32, which is
// kMagicTransparentColor.
#include "ICOColor.h"
#include "ICOPrivate.h"

#include "ColorSpaceRows.h"

namespace ICO {

namespace {

using Bits::kBlack;
using Bits::kWhite;
using Bits::load_word;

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
    uint32 count = width > 0 ? (uint32)width : 0;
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
        Bits::rgb16_row(row, count, out);
        break;
    case B_GRAY8:
        Bits::gray8_row(row, count, out);
        break;
    case B_GRAY1:
        Bits::gray1_row(row, count, out);
        break;
    case B_CMAP8:
        Bits::cmap8_row(row, count, out);
        break;
    default:
        for (int32 x = 0; x < width; x++)
            out[x] = source_color_value(space, row[x]);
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
            out[x] = pixels.space == B_GRAY1 ? Bits::gray1_bit(row, x) : row[x];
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
    return Bits::row_bytes(space, width < 0 ? 0 : (uint64)width);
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
        return Bits::gray1_color(pixel);
    case B_GRAY8:
        return Bits::gray8_color((uint8)pixel);
    case B_CMAP8:
        return Bits::cmap8_color((uint8)pixel);
    case B_RGB16:
        return Bits::rgb16_color(pixel);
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
            color = Bits::cmap8_color((uint8)index);
        palette[index] = to_rgba32(color & 0x00FFFFFF);
    }
}

} // namespace ICO
