// Downscaling for icon sets, on pixman's separable convolution: box filters for both the
// reconstruction of the source and the sampling, so that each image pixel averages the
// source pixels under it. Unlike Lanczos or cubic filters a box does not ring, so the hard
// edges of transparency that icons are full of gain no halo. In premultiplied alpha, so that
// transparent pixels lend no colour to their neighbours, and with the edges padded, so that
// they do not fade.
#include <pixman.h>

#include <string.h>

#include "ICOPrivate.h"
#include "ICOSetPrivate.h"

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

// c * a / 255, rounded, for each colour channel; the word stays 0xAARRGGBB.
uint32 premultiplied(uint32 color)
{
    uint32 alpha = color >> 24;
    uint32 result = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32 channel = (color >> shift & 0xFF) * alpha + 128;
        result |= ((channel + (channel >> 8)) >> 8) << shift;
    }
    return result;
}

// The colour of a premultiplied word; a channel that rounding took above its alpha becomes
// full.
uint32 straight(uint32 color)
{
    uint32 alpha = color >> 24;
    if (alpha == 0)
        return 0;
    uint32 result = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32 channel = ((color >> shift & 0xFF) * 255 + alpha / 2) / alpha;
        result |= (channel > 255 ? 255 : channel) << shift;
    }
    return result;
}

pixman_fixed_t ratio(uint32 from, uint32 to)
{
    return pixman_double_to_fixed((double)from / (double)to);
}

} // namespace

[[nodiscard]] status_t downscale_colors(const uint32* colors, uint32 width, uint32 height,
    uint32* out, uint32 frameWidth, uint32 frameHeight)
{
    uint64 count = (uint64)width * height;
    HeapBuffer source = allocate_buffer(count * 4);
    if (!source)
        return B_NO_MEMORY;
    uint32* words = reinterpret_cast<uint32*>(source.get());
    for (uint64 i = 0; i < count; i++)
        words[i] = premultiplied(colors[i]);

    PixmanImage from(pixman_image_create_bits(PIXMAN_a8r8g8b8, (int)width, (int)height, words,
        (int)(width * 4)));
    PixmanImage to(pixman_image_create_bits(PIXMAN_a8r8g8b8, (int)frameWidth, (int)frameHeight, out,
        (int)(frameWidth * 4)));
    pixman_fixed_t scaleX = ratio(width, frameWidth);
    pixman_fixed_t scaleY = ratio(height, frameHeight);
    int paramCount = 0;
    std::unique_ptr<pixman_fixed_t, ParamsFree> params(
        pixman_filter_create_separable_convolution(&paramCount, scaleX, scaleY, PIXMAN_KERNEL_BOX,
            PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, kSubsampleBits,
            kSubsampleBits));
    if (!from || !to || !params)
        return B_NO_MEMORY;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, scaleX, scaleY);
    if (!pixman_image_set_transform(from.get(), &transform) ||
        !pixman_image_set_filter(from.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.get(),
            paramCount))
        return B_NO_MEMORY;
    pixman_image_set_repeat(from.get(), PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, from.get(), NULL, to.get(), 0, 0, 0, 0, 0, 0,
        (int32_t)frameWidth, (int32_t)frameHeight);

    uint64 frameCount = (uint64)frameWidth * frameHeight;
    for (uint64 i = 0; i < frameCount; i++)
        out[i] = straight(out[i]);
    return B_OK;
}

} // namespace ICO
