// Downscaling for icon sets, on pixman's separable convolution: box filters for both the
// reconstruction of the source and the sampling, so that each image pixel averages the
// source pixels under it. Unlike Lanczos or cubic filters a box does not ring, so the hard
// edges of transparency that icons are full of gain no halo. In premultiplied alpha, so that
// transparent pixels lend no colour to their neighbours, and with the edges padded, so that
// they do not fade.
#include "IconResample.h"

#include <pixman.h>

#include <stdlib.h>
#include <string.h>

#include <memory>

#include "WideLoops.h"

namespace ICO {

namespace {

const int kSubsampleBits = 4;

struct PixmanImageUnref {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
typedef std::unique_ptr<pixman_image_t, PixmanImageUnref> PixmanImage;

struct ParamsFree {
    void operator()(pixman_fixed_t* params) const { free(params); }
};

pixman_fixed_t ratio(uint32 from, uint32 to)
{
    return pixman_double_to_fixed((double)from / (double)to);
}

} // namespace

WIDE_LOOP void premultiply_colors(uint32* colors, uint64 count)
{
    // c * a / 255, rounded, as (t + (t >> 8)) >> 8 with t = c * a + 128: red and blue side
    // by side in 16-bit lanes that cannot carry into each other, green alone. No branch, so
    // the loop vectorises.
    for (uint64 i = 0; i < count; i++) {
        uint32 color = colors[i];
        uint32 alpha = color >> 24;
        uint32 redBlue = (color & 0x00FF00FF) * alpha + 0x00800080;
        redBlue = (redBlue + (redBlue >> 8 & 0x00FF00FF)) >> 8 & 0x00FF00FF;
        uint32 green = (color >> 8 & 0xFF) * alpha + 0x80;
        green = (green + (green >> 8)) >> 8;
        colors[i] = alpha << 24 | green << 8 | redBlue;
    }
}

void unpremultiply_colors(uint32* colors, uint64 count)
{
    for (uint64 i = 0; i < count; i++) {
        uint32 color = colors[i];
        uint32 alpha = color >> 24;
        if (alpha == 0 || alpha == 255) {
            colors[i] = alpha == 0 ? 0 : color;
            continue;
        }
        uint32 result = alpha << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            // A channel that rounding took above its alpha becomes full.
            uint32 channel = ((color >> shift & 0xFF) * 255 + alpha / 2) / alpha;
            result |= (channel > 255 ? 255 : channel) << shift;
        }
        colors[i] = result;
    }
}

Codec::Result<> downscale_premultiplied(const uint32* colors, uint32 width, uint32 height,
    uint32* out, uint32 outWidth, uint32 outHeight, uint32 outStride)
{
    // pixman only reads the source image.
    PixmanImage from(pixman_image_create_bits(PIXMAN_a8r8g8b8, (int)width, (int)height,
        const_cast<uint32*>(colors), (int)(width * 4)));
    PixmanImage to(pixman_image_create_bits(PIXMAN_a8r8g8b8, (int)outWidth, (int)outHeight, out,
        (int)(outStride * 4)));
    pixman_fixed_t scaleX = ratio(width, outWidth);
    pixman_fixed_t scaleY = ratio(height, outHeight);
    int paramCount = 0;
    std::unique_ptr<pixman_fixed_t, ParamsFree> params(
        pixman_filter_create_separable_convolution(&paramCount, scaleX, scaleY, PIXMAN_KERNEL_BOX,
            PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, kSubsampleBits,
            kSubsampleBits));
    if (!from || !to || !params)
        return Codec::Failure(B_NO_MEMORY);
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, scaleX, scaleY);
    if (!pixman_image_set_transform(from.get(), &transform) ||
        !pixman_image_set_filter(from.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.get(),
            paramCount))
        return Codec::Failure(B_NO_MEMORY);
    pixman_image_set_repeat(from.get(), PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, from.get(), NULL, to.get(), 0, 0, 0, 0, 0, 0,
        (int32_t)outWidth, (int32_t)outHeight);
    return Codec::Result<>();
}

} // namespace ICO
