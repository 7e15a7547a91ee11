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

// The format's own bound on a side.
const uint32 kMaxDimension = 0x7FFFFFFF;

// The bit depths that the format allows for the colour type.
bool allows_depth(uint8 colorType, uint8 bitDepth)
{
    switch (colorType) {
    case kColorGrey:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case kColorPalette:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case kColorRGB:
    case kColorGreyAlpha:
    case kColorRGBA:
        return bitDepth == 8 || bitDepth == 16;
    default:
        return false;
    }
}

// The chunk's frame, its CRC (libspng checks IHDR's CRC only when it decodes) and every
// field as the format defines them. The fields are checked here rather than by libspng,
// which also refuses a width whose row would pass 4 GiB: such a PNG is still a PNG, refused
// only when it is decoded.
[[nodiscard]] status_t read_header(const uint8* bytes, ImageInfo& info)
{
    if (memcmp(bytes, kSignature, sizeof(kSignature)) != 0 || load_u32be(bytes + 8) != 13 ||
        memcmp(bytes + 12, "IHDR", 4) != 0 ||
        crc32(0, bytes + 12, 4 + 13) != load_u32be(bytes + 29))
        return B_NO_TRANSLATOR;
    const uint8* fields = bytes + 16;
    uint32 width = load_u32be(fields);
    uint32 height = load_u32be(fields + 4);
    uint8 bitDepth = fields[8], colorType = fields[9];
    uint8 compression = fields[10], filter = fields[11], interlace = fields[12];
    if (width == 0 || width > kMaxDimension || height == 0 || height > kMaxDimension ||
        !allows_depth(colorType, bitDepth) || compression != 0 || filter != 0 || interlace > 1)
        return B_NO_TRANSLATOR;
    info.width = width;
    info.height = height;
    info.bitDepth = bitDepth;
    info.colorType = colorType;
    info.interlaced = interlace != 0;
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
