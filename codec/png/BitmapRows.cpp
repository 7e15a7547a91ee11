// The colour spaces the encoder reads: B_RGB24, B_RGB16, B_GRAY8, B_GRAY1 and B_CMAP8 as the
// bitmap codec reads them (ColorSpaceRows.h); B_RGBA32, blue, green, red and alpha bytes;
// B_RGB32, blue, green, red and a byte that does not count: opaque. The magic colour, and
// so B_CMAP8's transparent index, is transparent black.
#include "BitmapRows.h"

#include "ColorSpaceRows.h"

namespace PNG {

namespace {

const uint32 kTransparent = 0;

void rgba32_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++) {
        uint32 word = Bits::load_word(row + 4 * x);
        colors[x] = word == B_TRANSPARENT_MAGIC_RGBA32 ? kTransparent : word;
    }
}

void rgb32_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++) {
        uint32 word = Bits::load_word(row + 4 * x);
        colors[x] = word == B_TRANSPARENT_MAGIC_RGBA32 ? kTransparent : word | Bits::kOpaque;
    }
}

// Only the transparent index reads as the magic colour: every other entry is opaque.
void cmap8_row(const uint8* row, uint32 width, uint32* colors)
{
    for (uint32 x = 0; x < width; x++) {
        uint32 color = Bits::cmap8_color(row[x]);
        colors[x] = color == B_TRANSPARENT_MAGIC_RGBA32 ? kTransparent : color;
    }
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
        return Bits::rgb24_row;
    case B_RGB16:
        return Bits::rgb16_row;
    case B_GRAY8:
        return Bits::gray8_row;
    case B_GRAY1:
        return Bits::gray1_row;
    case B_CMAP8:
        return cmap8_row;
    default:
        return NULL;
    }
}

} // namespace PNG
