// Pixel layouts of the colour spaces the encoder reads:
//   B_RGBA32  blue, green, red, alpha bytes
//   B_RGB32   blue, green, red and a byte that does not count: opaque
//   B_RGB24   blue, green, red bytes: opaque
//   B_RGB16   a little-endian 16-bit word, red in bits 11-15, green 5-10, blue 0-4, each
//             widened to 8 bits by repeating its top bits: opaque
//   B_GRAY8   one byte, 0 black to 255 white
//   B_GRAY1   one bit, set black and clear white, the leftmost pixel in the top bit
//   B_CMAP8   an index into the platform's colour map: a 6 x 6 x 6 cube of the levels 0,
//             51, ... 255 at 0-215 (index 36 red + 6 green + blue), 39 greys between
//             black and white at 216-254 (index 215 + k has level (255 k + 20) / 40), and
//             B_TRANSPARENT_MAGIC_CMAP8 (255), transparent. The icon encoder writes the
//             same map as an icon's palette.
#include "BitmapRows.h"

#include <string.h>

namespace PNG {

namespace {

const uint32 kOpaque = 0xFF000000u;
const uint32 kTransparent = 0;

inline uint32 make_color(uint32 red, uint32 green, uint32 blue, uint32 alpha)
{
    return blue | green << 8 | red << 16 | alpha << 24;
}

inline uint32 load_word(const uint8* bytes)
{
    uint32 word;
    memcpy(&word, bytes, 4);
    return word;
}

uint32 cmap8_color(uint32 index)
{
    if (index == B_TRANSPARENT_MAGIC_CMAP8)
        return kTransparent;
    if (index < 216)
        return make_color(index / 36 * 51, index / 6 % 6 * 51, index % 6 * 51, 255);
    uint32 level = ((index - 215) * 255 + 20) / 40;
    return make_color(level, level, level, 255);
}

struct ColorMap {
    uint32 colors[256];
    ColorMap()
    {
        for (uint32 index = 0; index < 256; index++)
            colors[index] = cmap8_color(index);
    }
};

const ColorMap kColorMap;

void rgba32_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++) {
        uint32 word = load_word(row + 4 * x);
        colors[x] = word == B_TRANSPARENT_MAGIC_RGBA32 ? kTransparent : word;
    }
}

void rgb32_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++) {
        uint32 word = load_word(row + 4 * x);
        colors[x] = word == B_TRANSPARENT_MAGIC_RGBA32 ? kTransparent : word | kOpaque;
    }
}

void rgb24_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++) {
        const uint8* pixel = row + 3 * x;
        colors[x] = make_color(pixel[2], pixel[1], pixel[0], 255);
    }
}

void rgb16_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++) {
        uint32 word = (uint32)row[2 * x] | (uint32)row[2 * x + 1] << 8;
        uint32 red = word >> 11 & 0x1F, green = word >> 5 & 0x3F, blue = word & 0x1F;
        colors[x] = make_color(red << 3 | red >> 2, green << 2 | green >> 4,
            blue << 3 | blue >> 2, 255);
    }
}

void gray8_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++)
        colors[x] = row[x] * 0x010101u | kOpaque;
}

void gray1_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++) {
        bool black = (row[x / 8] >> (7 - x % 8) & 1) != 0;
        colors[x] = black ? kOpaque : 0xFFFFFFFFu;
    }
}

void cmap8_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++)
        colors[x] = kColorMap.colors[row[x]];
}

} // namespace

RowConverter row_converter(color_space space)
{
    switch (space) {
    case B_RGBA32:
        return rgba32_row;
    case B_RGB32:
        return rgb32_row;
    case B_RGB24:
        return rgb24_row;
    case B_RGB16:
        return rgb16_row;
    case B_GRAY8:
        return gray8_row;
    case B_GRAY1:
        return gray1_row;
    case B_CMAP8:
        return cmap8_row;
    default:
        return NULL;
    }
}

uint64 stored_row_bytes(color_space space, uint32 width)
{
    uint64 pixels = width;
    switch (space) {
    case B_RGBA32:
    case B_RGB32:
        return pixels * 4;
    case B_RGB24:
        return pixels * 3;
    case B_RGB16:
        return pixels * 2;
    case B_GRAY8:
    case B_CMAP8:
        return pixels;
    case B_GRAY1:
        return (pixels + 7) / 8;
    default:
        return 0;
    }
}

} // namespace PNG
