// The PNG translator on any bytes. An input may end in a fault plan (fuzz/drivers/
// FaultPlan.h), taken off first: each translation is then made once without faults and once
// through streams faulting as planned, and the faulted one must fail, or give what the
// faultless one gave. The last byte of the rest chooses what the rest is:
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

#include "DriverSupport.h"
#include "FaultPlan.h"
#include "PNG.h"
#include "PNGTranslator.h"

namespace {

const color_space kSpaces[] = {B_RGBA32, B_RGB32, B_RGB24, B_RGB16, B_GRAY8, B_GRAY1, B_CMAP8,
    B_RGB15, B_CMYK32};

using fuzz::FaultPlan;
using fuzz::Outcome;

BTranslator* translator()
{
    static BTranslator* shared = [] {
        // A settings folder of its own, so that no user's settings file is read.
        fuzz::use_own_settings_folder("png-fuzz");
        return make_nth_translator(0, 0, 0);
    }();
    return shared;
}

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
TranslatorBitmap checked_header(const fuzz::Bytes& bits)
{
    check(bits.size() >= 32);
    TranslatorBitmap header;
    memcpy(&header, bits.data(), sizeof(header));
    check(swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_BENDIAN_TO_HOST) == B_OK);
    check(header.magic == B_TRANSLATOR_BITMAP && header.colorSpace == B_RGBA32);
    uint32 width = (uint32)header.bounds.right + 1, height = (uint32)header.bounds.bottom + 1;
    check(header.bounds.left == 0 && header.bounds.top == 0);
    check(width >= 1 && width <= PNG::kMaxSide && height >= 1 && height <= PNG::kMaxSide);
    check(header.rowBytes == width * 4 && header.dataSize == header.rowBytes * height);
    check(bits.size() == 32 + (size_t)header.dataSize);
    return header;
}

// What every translation holds to: a target that lost bytes is a failure, and a refusal
// writes nothing.
void check_outcome(const Outcome& outcome)
{
    check(!(outcome.writeFault && outcome.status == B_OK));
    check(!((outcome.status == B_NO_TRANSLATOR || outcome.status == B_BAD_VALUE) &&
        !outcome.output.empty()));
}

// The translation once without faults and, under a plan, once more through it: faults
// never make a translation succeed that failed without them, nor change what one that
// succeeds writes. Gives the faultless outcome.
Outcome translate_both_ways(const uint8* data, size_t size, uint32 type, const FaultPlan& plan)
{
    Outcome clean = fuzz::translate_planned(translator(), data, size, type, NULL, FaultPlan());
    check_outcome(clean);
    if (plan.kind == FaultPlan::kNone)
        return clean;
    Outcome faulted = fuzz::translate_planned(translator(), data, size, type, NULL, plan);
    check_outcome(faulted);
    if (faulted.status == B_OK)
        check(clean.status == B_OK && faulted.output == clean.output);
    return clean;
}

void drive_png(const uint8_t* data, size_t size, const FaultPlan& plan)
{
    BMemoryIO memory(data, size);
    fuzz::PlannedStream source(memory, plan);
    translator_info info;
    memset(&info, 0, sizeof(info));
    if (translator()->Identify(&source, NULL, NULL, &info, 0) == B_OK)
        check(info.type == PNG_TYPE || info.type == B_TRANSLATOR_BITMAP);
    Outcome decoded = translate_both_ways(data, size, B_TRANSLATOR_BITMAP, plan);
    if (decoded.status != B_OK)
        return;
    if (size >= 4 && memcmp(data, "bits", 4) == 0) {
        // A bitmap stream passed through unchanged.
        check(decoded.output.size() <= size &&
            memcmp(decoded.output.data(), data, decoded.output.size()) == 0);
        return;
    }
    const fuzz::Bytes& bits = decoded.output;
    TranslatorBitmap header = checked_header(bits);

    Outcome png = translate_both_ways(bits.data(), bits.size(), PNG_TYPE, plan);
    check(png.status == B_OK);
    Outcome again = fuzz::translate_planned(translator(), png.output.data(), png.output.size(),
        B_TRANSLATOR_BITMAP, NULL, FaultPlan());
    check(again.status == B_OK && again.output.size() == bits.size());
    const uint8* before = bits.data() + 32;
    const uint8* after = again.output.data() + 32;
    for (uint32 offset = 0; offset < header.dataSize; offset += 4) {
        uint32 was, is;
        memcpy(&was, before + offset, 4);
        memcpy(&is, after + offset, 4);
        check(is == (was == B_TRANSPARENT_MAGIC_RGBA32 ? 0 : was));
    }
}

void drive_bits(const uint8_t* data, size_t size, const FaultPlan& plan)
{
    if (size < 8)
        return;
    uint32 width = data[0] % 64 + 1, height = data[1] % 64 + 1;
    color_space space = kSpaces[data[2] % (sizeof(kSpaces) / sizeof(kSpaces[0]))];
    uint32 padding = data[3] % 8;
    uint32 rowBytes = (space == B_GRAY1                              ? (width + 7) / 8
                              : space == B_GRAY8 || space == B_CMAP8 ? width
                              : space == B_RGB16                     ? width * 2
                              : space == B_RGB24                     ? width * 3
                                                                     : width * 4) +
        padding;
    if ((data[4] & 1) != 0 && rowBytes > 0)
        rowBytes--; // a row too short for its width
    TranslatorBitmap header = {B_TRANSLATOR_BITMAP,
        BRect(0, 0, (float)width - 1, (float)height - 1), rowBytes, space, rowBytes * height};
    check(swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_HOST_TO_BENDIAN) == B_OK);
    const uint8* headerBytes = reinterpret_cast<const uint8*>(&header);
    fuzz::Bytes stream(headerBytes, headerBytes + sizeof(header));
    stream.insert(stream.end(), data + 8, data + size);
    Outcome png = translate_both_ways(stream.data(), stream.size(), PNG_TYPE, plan);
    if (png.status != B_OK) {
        // Every refusal and a short pixel read come before the first byte of the PNG.
        check(png.output.empty());
        return;
    }
    check(png.output.size() >= 4 && load_u32be(png.output.data()) == 0x89504E47);
    PNG::Image image;
    check(PNG::decode_png_buffer(png.output.data(), png.output.size(), image).Status() == B_OK);
    check(image.width == width && image.height == height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FaultPlan plan = fuzz::take_fault_plan(data, size);
    if (size == 0)
        return 0;
    if (data[size - 1] == 'b')
        drive_bits(data, size - 1, plan);
    else
        drive_png(data, size - 1, plan);
    return 0;
}
