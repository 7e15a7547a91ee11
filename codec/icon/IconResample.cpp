// Downscaling for icon sets, on pixman's separable convolution: box filters for both the
// reconstruction of the source and the sampling, so that each image pixel averages the
// source pixels under it. Unlike Lanczos or cubic filters a box does not ring, so the hard
// edges of transparency that icons are full of gain no halo. In premultiplied alpha, so that
// transparent pixels lend no colour to their neighbours, and with the edges padded, so that
// they do not fade. pixman is loaded the first time an image is downscaled, so that a
// process that never downscales does not pay for loading it and probing the processor.
#include "IconResample.h"

#include <pixman.h>

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "LateLibrary.h"
#include "WideLoops.h"

namespace ICO {

namespace {

const int kSubsampleBits = 4;

// pixman's soname for its one ABI so far.
const char kPixmanLibrary[] = "libpixman-1.so.0";

// The pixman calls downscaling makes, from the library loaded on first use.
struct Pixman {
    decltype(&pixman_image_create_bits) imageCreateBits;
    decltype(&pixman_image_unref) imageUnref;
    decltype(&pixman_filter_create_separable_convolution) filterCreateSeparableConvolution;
    decltype(&pixman_transform_init_scale) transformInitScale;
    decltype(&pixman_image_set_transform) imageSetTransform;
    decltype(&pixman_image_set_filter) imageSetFilter;
    decltype(&pixman_image_set_repeat) imageSetRepeat;
    decltype(&pixman_image_composite32) imageComposite32;
    std::string problem; // why pixman could not be loaded; empty when it was
};

Pixman load_pixman()
{
    Pixman pixman = {};
    Codec::LateLibrary library(kPixmanLibrary);
    library.Resolve("pixman_image_create_bits", pixman.imageCreateBits);
    library.Resolve("pixman_image_unref", pixman.imageUnref);
    library.Resolve("pixman_filter_create_separable_convolution",
        pixman.filterCreateSeparableConvolution);
    library.Resolve("pixman_transform_init_scale", pixman.transformInitScale);
    library.Resolve("pixman_image_set_transform", pixman.imageSetTransform);
    library.Resolve("pixman_image_set_filter", pixman.imageSetFilter);
    library.Resolve("pixman_image_set_repeat", pixman.imageSetRepeat);
    library.Resolve("pixman_image_composite32", pixman.imageComposite32);
    pixman.problem = library.Problem();
    return pixman;
}

const Pixman& pixman()
{
    static const Pixman loaded = load_pixman();
    return loaded;
}

struct PixmanImageUnref {
    void operator()(pixman_image_t* image) const { pixman().imageUnref(image); }
};
typedef std::unique_ptr<pixman_image_t, PixmanImageUnref> PixmanImage;

struct ParamsFree {
    void operator()(pixman_fixed_t* params) const { free(params); }
};

pixman_fixed_t ratio(uint32 from, uint32 to)
{
    return pixman_double_to_fixed((double)from / (double)to);
}

WIDE_LOOP_BODY void premultiply_loop(uint32* colors, uint64 count)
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

} // namespace

void premultiply_colors(uint32* colors, uint64 count)
{
    Codec::run_wide_loop<premultiply_loop>(colors, count);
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
    const Pixman& px = pixman();
    if (!px.problem.empty())
        return Codec::Failure(B_UNSUPPORTED, "pixman cannot be loaded: %s", px.problem.c_str());
    // pixman only reads the source image.
    PixmanImage from(px.imageCreateBits(PIXMAN_a8r8g8b8, (int)width, (int)height,
        const_cast<uint32*>(colors), (int)(width * 4)));
    PixmanImage to(px.imageCreateBits(PIXMAN_a8r8g8b8, (int)outWidth, (int)outHeight, out,
        (int)(outStride * 4)));
    pixman_fixed_t scaleX = ratio(width, outWidth);
    pixman_fixed_t scaleY = ratio(height, outHeight);
    int paramCount = 0;
    std::unique_ptr<pixman_fixed_t, ParamsFree> params(
        px.filterCreateSeparableConvolution(&paramCount, scaleX, scaleY, PIXMAN_KERNEL_BOX,
            PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, kSubsampleBits,
            kSubsampleBits));
    if (!from || !to || !params)
        return Codec::Failure(B_NO_MEMORY);
    pixman_transform_t transform;
    px.transformInitScale(&transform, scaleX, scaleY);
    if (!px.imageSetTransform(from.get(), &transform) ||
        !px.imageSetFilter(from.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.get(),
            paramCount))
        return Codec::Failure(B_NO_MEMORY);
    px.imageSetRepeat(from.get(), PIXMAN_REPEAT_PAD);
    px.imageComposite32(PIXMAN_OP_SRC, from.get(), NULL, to.get(), 0, 0, 0, 0, 0, 0,
        (int32_t)outWidth, (int32_t)outHeight);
    return Codec::Result<>();
}

} // namespace ICO
