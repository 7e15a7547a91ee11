// Recognition of a PNG by its signature and IHDR chunk, and its description in words.
#include "PNGPrivate.h"

#include <Errors.h>

#include <stdio.h>
#include <string.h>
#include <zlib.h>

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

// The signature and the IHDR chunk: length, type, 13 bytes of data, CRC.
const size_t kHeaderBytes = 8 + 8 + 13 + 4;

uint32 load_u32be(const uint8* bytes)
{
    return (uint32)bytes[0] << 24 | (uint32)bytes[1] << 16 | (uint32)bytes[2] << 8 | bytes[3];
}

// The chunk's frame and CRC are checked here (libspng checks IHDR's CRC only when it
// decodes); libspng checks every field.
[[nodiscard]] status_t read_header(const uint8* bytes, ImageInfo& info)
{
    if (memcmp(bytes, kSignature, sizeof(kSignature)) != 0 || load_u32be(bytes + 8) != 13 ||
        memcmp(bytes + 12, "IHDR", 4) != 0 ||
        crc32(0, bytes + 12, 4 + 13) != load_u32be(bytes + 29))
        return B_NO_TRANSLATOR;
    Context context(spng_ctx_new(0));
    if (!context)
        return B_NO_MEMORY;
    struct spng_ihdr ihdr;
    if (spng_set_png_buffer(context.get(), bytes, kHeaderBytes) != SPNG_OK ||
        spng_get_ihdr(context.get(), &ihdr) != SPNG_OK)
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

[[nodiscard]] status_t identify(BPositionIO& source, ImageInfo& info)
{
    uint8 bytes[kHeaderBytes];
    size_t got = 0;
    while (got < sizeof(bytes)) {
        ssize_t read = source.Read(bytes + got, sizeof(bytes) - got);
        if (read <= 0)
            return B_NO_TRANSLATOR;
        got += (size_t)read;
    }
    return read_header(bytes, info);
}

[[nodiscard]] status_t identify_png_buffer(const void* data, size_t size, ImageInfo& info)
{
    if (data == NULL || size < kHeaderBytes)
        return B_NO_TRANSLATOR;
    return read_header(static_cast<const uint8*>(data), info);
}

} // namespace PNG
