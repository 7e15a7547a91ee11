// The PNG translator on any bytes. The last byte chooses what the rest is:
//   'p' (or anything else): a PNG stream, identified and translated to 'bits'; a bitmap
//       that decodes must be a whole B_RGBA32 stream, encode to a PNG again and decode
//       from that to the same pixels (the magic colour as fully transparent black);
//   'b': the pixels of a bitmap stream whose header the first eight bytes choose (width,
//       height, colour space, row padding), translated to 'PNG '; a PNG that comes out
//       must identify and decode to the bitmap's size.
// A broken invariant aborts. The normal test suite replays the seeds through this file.
#include <ByteOrder.h>
#include <DataIO.h>
#include <GraphicsDefs.h>
#include <TranslatorFormats.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PNG.h"
#include "PNGTranslator.h"

namespace {

const color_space kSpaces[] = {B_RGBA32, B_RGB32, B_RGB24, B_RGB16, B_GRAY8, B_GRAY1, B_CMAP8,
    B_RGB15, B_CMYK32};

struct Translator {
    Translator() : translator(make_nth_translator(0, 0, 0)) {}
    ~Translator() { translator->Release(); }
    BTranslator* translator;
};

void check(bool condition)
{
    if (!condition)
        abort();
}

uint32 load_u32be(const uint8* bytes)
{
    return (uint32)bytes[0] << 24 | (uint32)bytes[1] << 16 | (uint32)bytes[2] << 8 | bytes[3];
}

// A B_RGBA32 bitmap stream as the decoder must write it; its header in host order.
TranslatorBitmap checked_header(const BMallocIO& bits)
{
    check(bits.BufferLength() >= 32);
    TranslatorBitmap header;
    memcpy(&header, bits.Buffer(), sizeof(header));
    check(swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_BENDIAN_TO_HOST) == B_OK);
    check(header.magic == B_TRANSLATOR_BITMAP && header.colorSpace == B_RGBA32);
    uint32 width = (uint32)header.bounds.right + 1, height = (uint32)header.bounds.bottom + 1;
    check(header.bounds.left == 0 && header.bounds.top == 0);
    check(width >= 1 && width <= PNG::kMaxSide && height >= 1 && height <= PNG::kMaxSide);
    check(header.rowBytes == width * 4 && header.dataSize == header.rowBytes * height);
    check(bits.BufferLength() == 32 + (size_t)header.dataSize);
    return header;
}

void drive_png(BTranslator* translator, const uint8_t* data, size_t size)
{
    BMemoryIO source(data, size);
    translator_info info;
    memset(&info, 0, sizeof(info));
    if (translator->Identify(&source, NULL, NULL, &info, 0) == B_OK)
        check(info.type == PNG_TYPE || info.type == B_TRANSLATOR_BITMAP);
    source.Seek(0, SEEK_SET);
    BMallocIO bits;
    if (translator->Translate(&source, NULL, NULL, B_TRANSLATOR_BITMAP, &bits) != B_OK)
        return;
    if (size >= 4 && memcmp(data, "bits", 4) == 0)
        return; // a bitmap stream passed through unchanged
    TranslatorBitmap header = checked_header(bits);

    bits.Seek(0, SEEK_SET);
    BMallocIO png;
    check(translator->Translate(&bits, NULL, NULL, PNG_TYPE, &png) == B_OK);
    png.Seek(0, SEEK_SET);
    BMallocIO again;
    check(translator->Translate(&png, NULL, NULL, B_TRANSLATOR_BITMAP, &again) == B_OK);
    check(again.BufferLength() == bits.BufferLength());
    const uint8* before = static_cast<const uint8*>(bits.Buffer()) + 32;
    const uint8* after = static_cast<const uint8*>(again.Buffer()) + 32;
    for (uint32 offset = 0; offset < header.dataSize; offset += 4) {
        uint32 was, is;
        memcpy(&was, before + offset, 4);
        memcpy(&is, after + offset, 4);
        check(is == (was == B_TRANSPARENT_MAGIC_RGBA32 ? 0 : was));
    }
}

void drive_bits(BTranslator* translator, const uint8_t* data, size_t size)
{
    if (size < 8)
        return;
    uint32 width = data[0] % 64 + 1, height = data[1] % 64 + 1;
    color_space space = kSpaces[data[2] % (sizeof(kSpaces) / sizeof(kSpaces[0]))];
    uint32 padding = data[3] % 8;
    uint32 rowBytes = (space == B_GRAY1 ? (width + 7) / 8
                          : space == B_GRAY8 || space == B_CMAP8 ? width
                          : space == B_RGB16 ? width * 2
                          : space == B_RGB24 ? width * 3 : width * 4) + padding;
    if ((data[4] & 1) != 0 && rowBytes > 0)
        rowBytes--; // a row too short for its width
    TranslatorBitmap header = {B_TRANSLATOR_BITMAP,
        BRect(0, 0, (float)width - 1, (float)height - 1), rowBytes, space, rowBytes * height};
    check(swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_HOST_TO_BENDIAN) == B_OK);
    BMallocIO stream;
    check(stream.Write(&header, sizeof(header)) == (ssize_t)sizeof(header));
    check(stream.Write(data + 8, size - 8) == (ssize_t)(size - 8));
    stream.Seek(0, SEEK_SET);
    BMallocIO png;
    status_t status = translator->Translate(&stream, NULL, NULL, PNG_TYPE, &png);
    if (status != B_OK) {
        // Every refusal and a short pixel read come before the first byte of the PNG.
        check(png.BufferLength() == 0);
        return;
    }
    check(load_u32be(static_cast<const uint8*>(png.Buffer())) == 0x89504E47);
    PNG::Image image;
    check(PNG::decode_png_buffer(png.Buffer(), png.BufferLength(), image) == B_OK);
    check(image.width == width && image.height == height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Translator made;
    if (size == 0)
        return 0;
    if (data[size - 1] == 'b')
        drive_bits(made.translator, data, size - 1);
    else
        drive_png(made.translator, data, size - 1);
    return 0;
}
