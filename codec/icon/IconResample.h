// Downscaling for the icon set writer, on pixman: colour words (0xAARRGGBB) to premultiplied
// alpha and back, and a box-filtered downscale between them.
#ifndef ICON_RESAMPLE_H
#define ICON_RESAMPLE_H

#include <SupportDefs.h>

#include "CodecResult.h"

namespace ICO {

// Colour words to premultiplied alpha and back, in place. Downscaling works in
// premultiplied alpha so that transparent pixels lend no colour; the way back gives alpha 0
// the colour 0.
void premultiply_colors(uint32* colors, uint64 count);
void unpremultiply_colors(uint32* colors, uint64 count);

// Downscales width x height premultiplied colour words, rows width words apart, into the
// outWidth x outHeight words at out, rows outStride words apart, with pixman's separable
// convolution (box filters: each pixel the average of the source pixels under it) and the
// edges padded; out stays premultiplied. B_NO_MEMORY when pixman refuses, B_UNSUPPORTED
// when pixman cannot be loaded.
[[nodiscard]] Codec::Result<> downscale_premultiplied(const uint32* colors, uint32 width,
    uint32 height, uint32* out, uint32 outWidth, uint32 outHeight, uint32 outStride);

} // namespace ICO

#endif
