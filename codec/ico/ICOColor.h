// Colours in transit inside the codec: 32-bit words 0xAARRGGBB, the value of a B_RGBA32
// pixel read as a little-endian word, and the pixel layouts of the bitmaps it encodes.
#ifndef ICO_COLOR_H
#define ICO_COLOR_H

#include <GraphicsDefs.h>

#include "ICO.h"

namespace ICO {

inline uint32 make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
    return (uint32)blue | (uint32)green << 8 | (uint32)red << 16 | (uint32)alpha << 24;
}

inline rgba32_color to_rgba32(uint32 color)
{
    rgba32_color result = {(uint8)color, (uint8)(color >> 8), (uint8)(color >> 16),
        (uint8)(color >> 24)};
    return result;
}

inline uint32 from_rgba32(const rgba32_color& color)
{
    return make_color(color.red, color.green, color.blue, color.alpha);
}

// The four bytes at bytes, blue first, as a colour word.
inline uint32 load_color(const uint8* bytes)
{
    return make_color(bytes[2], bytes[1], bytes[0], bytes[3]);
}

inline void store_color(uint8* bytes, uint32 color)
{
    bytes[0] = (uint8)color;
    bytes[1] = (uint8)(color >> 8);
    bytes[2] = (uint8)(color >> 16);
    bytes[3] = (uint8)(color >> 24);
}

// The encoder's source pixels as they arrived: rows rowBytes apart, of which only the first
// length bytes were delivered. Every byte beyond counts as zero.
struct SourcePixels {
    const uint8* data;
    uint64 length;
    uint32 rowBytes;
    color_space space;
};

// The depth encoding starts from, or 0 for a colour space the encoder cannot write.
[[nodiscard]] int32 starting_depth(color_space space);
// Bytes that width pixels take in a row of the colour space; space must be one that
// starting_depth accepts.
uint64 source_row_bytes(color_space space, int32 width);
// Pixel (x, y) as stored: the bit, byte, 16-bit or 32-bit little-endian value.
uint32 source_pixel(const SourcePixels& pixels, int32 x, int32 y);
// A stored pixel's colour value: blue, green, red and alpha as the icon gets them.
uint32 source_color_value(color_space space, uint32 pixel);
// The colour values of source row y, width pixels (source_color_value of each pixel), the
// colour-space test hoisted out of the pixel loop: read as whole words when the row arrived
// in full, else pixel by pixel with the bytes that never arrived counting as 0. rowBytes
// must hold source_row_bytes of the width, which the encoder checks. True when the source
// is B_RGBA32 and some pixel's alpha is neither 0 nor 255; found in the same pass.
[[nodiscard]] bool source_row_colors(const SourcePixels& pixels, int32 y, int32 width, uint32* out);
// The palette indices of a fixed-palette source's row (B_GRAY1, B_GRAY8, B_CMAP8): its
// pixels themselves, with the same rule for bytes that never arrived.
void source_row_indices(const SourcePixels& pixels, int32 y, int32 width, uint8* out);
// True for the colour spaces whose pixels are indices into a fixed palette of their own.
bool has_fixed_palette(color_space space);
// For those: the palette (with room for 256 entries, alpha 0); the pixel is its index.
void fill_fixed_palette(color_space space, rgba32_color* palette);

} // namespace ICO

#endif
