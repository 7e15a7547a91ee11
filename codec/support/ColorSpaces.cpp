// The colour spaces' rows as colour words, one loop per colour space with the test made
// before it, built for wider vectors too.
#include "ColorSpaces.h"

#include "WideLoops.h"

namespace Codec {

namespace {

// Alpha - 1 is below 254 exactly for the alphas 1 to 254.
uint32 is_partial(uint32 color)
{
    return (color >> 24) - 1 < 254;
}

// A signed count lets the vectoriser take the loop as one that never wraps.
WIDE_LOOP_BODY uint32 rgba32_row_loop(const uint8* row, int32 width, uint32* out)
{
    uint32 partial = 0;
    for (int32 x = 0; x < width; x++) {
        out[x] = load_word(row + 4 * x);
        partial |= is_partial(out[x]);
    }
    return partial;
}

WIDE_LOOP_BODY void rgb32_row_loop(const uint8* row, int32 width, uint32* out)
{
    for (int32 x = 0; x < width; x++)
        out[x] = rgb32_color(load_word(row + 4 * x));
}

} // namespace

uint32 color_value(color_space space, uint32 pixel)
{
    switch (space) {
    case B_GRAY1:
        return gray1_color(pixel);
    case B_GRAY8:
        return gray8_color((uint8)pixel);
    case B_CMAP8:
        return cmap8_color((uint8)pixel);
    case B_RGB16:
        return rgb16_color(pixel);
    case B_RGB24:
        return pixel | kOpaque;
    case B_RGB32:
        return rgb32_color(pixel);
    default:
        return pixel;
    }
}

bool row_colors(color_space space, const uint8* row, uint32 width, uint32* out)
{
    switch (space) {
    case B_RGBA32:
        return run_wide_loop<rgba32_row_loop>(row, (int32)width, out) != 0;
    case B_RGB32:
        run_wide_loop<rgb32_row_loop>(row, (int32)width, out);
        break;
    case B_RGB24:
        rgb24_row(row, width, out);
        break;
    case B_RGB16:
        rgb16_row(row, width, out);
        break;
    case B_GRAY8:
        gray8_row(row, width, out);
        break;
    case B_GRAY1:
        gray1_row(row, width, out);
        break;
    case B_CMAP8:
        cmap8_row(row, width, out);
        break;
    default:
        for (uint32 x = 0; x < width; x++)
            out[x] = color_value(space, row[x]);
    }
    return false;
}

} // namespace Codec
