// Recognition of a PNG by its signature and IHDR chunk, and its description in words.
#include "PNGPrivate.h"

#include <Errors.h>

#include <stdio.h>

namespace PNG {

namespace {

const char* color_type_name(uint8 colorType)
{
    switch (colorType) {
    case kColorGrey:
        return "grey";
    case kColorRGB:
        return "RGB";
    case kColorPalette:
        return "palette";
    case kColorGreyAlpha:
        return "grey and alpha";
    default:
        return "RGBA";
    }
}

// libspng reads the signature and IHDR chunk, and checks every field and the CRC.
status_t read_header(spng_ctx* context, ImageInfo& info)
{
    struct spng_ihdr ihdr;
    if (spng_get_ihdr(context, &ihdr) != SPNG_OK)
        return B_NO_TRANSLATOR;
    info.width = ihdr.width;
    info.height = ihdr.height;
    info.bitDepth = ihdr.bit_depth;
    info.colorType = ihdr.color_type;
    info.interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    return B_OK;
}

} // namespace

void describe(const ImageInfo& info, char* text, size_t size)
{
    if (size == 0)
        return;
    snprintf(text, size, "PNG image, %u \u00d7 %u, %s, %u bit%s", (unsigned)info.width,
        (unsigned)info.height, color_type_name(info.colorType), (unsigned)info.bitDepth,
        info.interlaced ? ", interlaced" : "");
}

status_t identify(BPositionIO& source, ImageInfo& info)
{
    Context context(spng_ctx_new(0));
    if (!context)
        return B_NO_MEMORY;
    StreamBridge bridge{&source};
    if (spng_set_png_stream(context.get(), read_from_stream, &bridge) != SPNG_OK)
        return B_NO_TRANSLATOR;
    return read_header(context.get(), info);
}

status_t identify_png_buffer(const void* data, size_t size, ImageInfo& info)
{
    if (data == NULL)
        return B_NO_TRANSLATOR;
    Context context(spng_ctx_new(0));
    if (!context)
        return B_NO_MEMORY;
    if (spng_set_png_buffer(context.get(), data, size) != SPNG_OK)
        return B_NO_TRANSLATOR;
    return read_header(context.get(), info);
}

} // namespace PNG
