// The translator bitmap stream's colour spaces as every codec reads them: stored pixels as
// colour words 0xAARRGGBB (the value of a B_RGBA32 pixel read as a little-endian word), a
// pixel or a whole row at a time, and the bytes a row takes.
//
// Pixel layouts:
//   B_RGBA32  blue, green, red, alpha bytes, as they are
//   B_RGB32   blue, green, red and a fourth byte that counts by its top bit alone: set is
//             opaque (alpha 255), clear transparent (alpha 0). One meaning for every
//             output format, so that one bitmap stream gives the same transparency in each
//   B_RGB24   blue, green, red bytes: opaque
//   B_RGB16   a little-endian 16-bit word, red in bits 11-15, green 5-10, blue 0-4, each
//             widened to 8 bits by repeating its top bits: opaque
//   B_GRAY8   one byte, 0 black to 255 white
//   B_GRAY1   one bit, set black and clear white, the leftmost pixel in the top bit
//   B_CMAP8   an index into the platform's colour map: a 6 x 6 x 6 cube of the levels 0,
//             51, ... 255 at 0-215 (index 36 red + 6 green + blue), 39 greys between
//             black and white at 216-254 (index 215 + k has level (255 k + 20) / 40), and
//             B_TRANSPARENT_MAGIC_CMAP8 (255), transparent, which reads as
//             B_TRANSPARENT_MAGIC_RGBA32
// The magic colour B_TRANSPARENT_MAGIC_RGBA32 stays what it is here; each output format
// says how it shows transparency.
#ifndef CODEC_COLOR_SPACES_H
#define CODEC_COLOR_SPACES_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <string.h>

namespace Codec {

const uint32 kOpaque = 0xFF000000u;
const uint32 kBlack = 0xFF000000u;
const uint32 kWhite = 0xFFFFFFFFu;
// The platform's transparent colour, as a colour word.
const uint32 kMagicColor = B_TRANSPARENT_MAGIC_RGBA32;

constexpr uint32 make_color(uint32 red, uint32 green, uint32 blue, uint32 alpha)
{
    return blue | green << 8 | red << 16 | alpha << 24;
}

// Four or two bytes as one word in the host's order, in one load.
inline uint32 load_word(const uint8* bytes)
{
    uint32 word;
    memcpy(&word, bytes, sizeof(word));
    return word;
}

inline uint32 load_half(const uint8* bytes)
{
    uint16 half;
    memcpy(&half, bytes, sizeof(half));
    return half;
}

// The colour of a B_CMAP8 index, computed; kColorMap holds them all.
constexpr uint32 cmap8_entry(uint32 index)
{
    if (index == B_TRANSPARENT_MAGIC_CMAP8)
        return B_TRANSPARENT_MAGIC_RGBA32;
    if (index < 216)
        return make_color(index / 36 * 51, index / 6 % 6 * 51, index % 6 * 51, 255);
    uint32 level = ((index - 215) * 255 + 20) / 40;
    return make_color(level, level, level, 255);
}

struct ColorMap {
    uint32 colors[256];
};

constexpr ColorMap make_color_map()
{
    ColorMap map = {};
    for (uint32 index = 0; index < 256; index++)
        map.colors[index] = cmap8_entry(index);
    return map;
}

inline constexpr ColorMap kColorMap = make_color_map();

inline uint32 cmap8_color(uint8 index)
{
    return kColorMap.colors[index];
}

// A B_RGB32 pixel: its fourth byte's top bit spread over the alpha byte.
inline uint32 rgb32_color(uint32 pixel)
{
    return (pixel & 0x00FFFFFF) | ((uint32)((int32)pixel >> 31) & kOpaque);
}

// Five or six bits widened to eight by repeating their top bits, so that full scale stays
// full scale.
inline uint32 rgb16_color(uint32 word)
{
    uint32 red = word >> 11 & 0x1F, green = word >> 5 & 0x3F, blue = word & 0x1F;
    return make_color(red << 3 | red >> 2, green << 2 | green >> 4, blue << 3 | blue >> 2, 255);
}

inline uint32 gray8_color(uint32 level)
{
    return level * 0x010101u | kOpaque;
}

inline uint32 gray1_color(uint32 bit)
{
    return bit != 0 ? kBlack : kWhite;
}

// Pixel x of a B_GRAY1 row: 1 when its bit is set.
inline uint32 gray1_bit(const uint8* row, uint32 x)
{
    return row[x / 8] >> (7 - x % 8) & 1;
}

// Rows: the first width pixels of one stored row as width colour words.

inline void rgb24_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++) {
        const uint8* pixel = row + 3 * x;
        colors[x] = make_color(pixel[2], pixel[1], pixel[0], 255);
    }
}

inline void rgb16_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++)
        colors[x] = rgb16_color(load_half(row + 2 * x));
}

inline void gray8_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++)
        colors[x] = gray8_color(row[x]);
}

inline void gray1_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++)
        colors[x] = gray1_color(gray1_bit(row, x));
}

inline void cmap8_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++)
        colors[x] = kColorMap.colors[row[x]];
}

// Bytes that width pixels take in a stored row of the colour space: whole bytes, four a
// pixel for B_RGBA32 and B_RGB32, 0 for a colour space not named here.
inline uint64 row_bytes(color_space space, uint64 width)
{
    switch (space) {
    case B_RGBA32:
    case B_RGB32:
        return width * 4;
    case B_RGB24:
        return width * 3;
    case B_RGB16:
        return width * 2;
    case B_GRAY8:
    case B_CMAP8:
        return width;
    case B_GRAY1:
        return (width + 7) / 8;
    default:
        return 0;
    }
}

// Whether the colour space is one named above.
inline bool is_known_space(color_space space)
{
    return row_bytes(space, 1) != 0;
}

// A stored pixel's colour word: pixel is the bit, byte, 16-, 24- or 32-bit little-endian
// value as stored.
uint32 color_value(color_space space, uint32 pixel);

// The first width pixels of one whole stored row as colour words, the colour-space test
// made once for the row. True when some colour has partial alpha (neither 0 nor 255),
// which only B_RGBA32 can give. The row and out must not overlap.
bool row_colors(color_space space, const uint8* row, uint32 width, uint32* out);

} // namespace Codec

#endif
