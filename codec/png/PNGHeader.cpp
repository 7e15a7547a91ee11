// Recognition of a PNG by its signature and IHDR chunk, and its description in words.
#include "PNGHeader.h"

#include <Errors.h>

#include <stdio.h>
#include <string.h>

namespace PNG {

const uint8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

namespace {

// The format keeps the top bit of its four-byte integers clear, so a side of 0x80000000 or more is
// refused although a uint32 could hold it.
const uint32 kMaxDimension = 0x7FFFFFFF;

const char* color_type_name(uint8 colorType)
{
    // The default stands for kColorRGBA; read_header() has refused every value outside ColorType
    // before it fills an ImageInfo.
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

uint32 load_u32be(const uint8* bytes)
{
    // Each byte is widened before its shift: promoted to int only, a first byte of 0x80 or more
    // would reach the sign bit. Bytes 00 00 01 00 give 256.
    return (uint32)bytes[0] << 24 | (uint32)bytes[1] << 16 | (uint32)bytes[2] << 8 | bytes[3];
}

struct CrcTable {
    uint32 entries[256];
};

// Entry n is what eight single-bit steps make of the byte n, least significant bit first, so
// chunk_crc() can take a whole byte with one lookup. Entry 1, for instance, is 0x77073096.
constexpr CrcTable make_crc_table()
{
    CrcTable table = {};
    for (uint32 n = 0; n < 256; n++) {
        uint32 c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table.entries[n] = c;
    }
    return table;
}

constexpr CrcTable kCrcTable = make_crc_table();

// Whether the colour type allows the bit depth.
bool is_allowed_depth(uint8 colorType, uint8 bitDepth)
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

// Every field as the format defines it. A width whose rows a decoder cannot count in 32 bits
// is still a PNG: it is refused when it is decoded, not when it is recognised.
[[nodiscard]] status_t read_header(const uint8* bytes, ImageInfo& info)
{
    // The caller must supply kHeaderBytes bytes. Offsets: signature 0, length 8, type 12, data 16,
    // CRC 29. The CRC covers type and data, 17 bytes, but not the length, which is therefore
    // compared by itself.
    if (memcmp(bytes, kSignature, sizeof(kSignature)) != 0 || load_u32be(bytes + 8) != 13 ||
        memcmp(bytes + 12, "IHDR", 4) != 0 ||
        chunk_crc(bytes + 12, 4 + 13) != load_u32be(bytes + 29))
        return B_NO_TRANSLATOR;
    const uint8* fields = bytes + 16;
    uint32 width = load_u32be(fields), height = load_u32be(fields + 4);
    uint8 bitDepth = fields[8], colorType = fields[9];
    uint8 compression = fields[10], filter = fields[11], interlace = fields[12];
    if (width == 0 || width > kMaxDimension || height == 0 || height > kMaxDimension ||
        !is_allowed_depth(colorType, bitDepth) || compression != 0 || filter != 0 || interlace > 1)
        return B_NO_TRANSLATOR;
    // Filled only after every check has passed, so a refused header leaves info as it was.
    info.width = width;
    info.height = height;
    info.bitDepth = bitDepth;
    info.colorType = colorType;
    info.interlaced = interlace == 1;
    return B_OK;
}

} // namespace

uint32 chunk_crc(const uint8* bytes, size_t size)
{
    // The register starts as all ones and is inverted at the end, so leading zero bytes change the
    // result; zero bytes of input give 0.
    uint32 c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; i++)
        c = kCrcTable.entries[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32 channels_of(uint8 colorType)
{
    // Grey has one channel, and so has a palette image, whose pixel is a single index.
    switch (colorType) {
    case kColorRGB:
        return 3;
    case kColorGreyAlpha:
        return 2;
    case kColorRGBA:
        return 4;
    default:
        return 1;
    }
}

void describe(const ImageInfo& info, char* text, size_t size)
{
    if (size == 0)
        return;
    snprintf(text, size, "PNG image, %u \u00d7 %u, %s, %u bit%s", (unsigned)info.width,
        (unsigned)info.height, color_type_name(info.colorType), (unsigned)info.bitDepth,
        info.interlaced ? ", interlaced" : "");
}

uint16 bits_per_pixel(const ImageInfo& info)
{
    // At most 4 channels of 16 bits, 64, so the narrowing loses nothing.
    return (uint16)(channels_of(info.colorType) * info.bitDepth);
}

[[nodiscard]] status_t identify(BPositionIO& source, ImageInfo& info)
{
    uint8 bytes[kHeaderBytes];
    size_t got = 0;
    // A stream may give fewer bytes than asked, so reading goes on until all 33 are there. An
    // error and an early end both mean no PNG, and the position is not put back.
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
    // read_header() reads fixed offsets up to byte 32 without checking a size, so shorter data
    // must stop here.
    if (data == NULL || size < kHeaderBytes)
        return B_NO_TRANSLATOR;
    return read_header(static_cast<const uint8*>(data), info);
}

} // namespace PNG
