#include "IconSetDriver.h"

#include "FaultPlan.h"

#include <ByteOrder.h>
#include <DataIO.h>
#include <Message.h>
#include <TranslatorFormats.h>

#include "IconSetTranslator.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {

namespace {

typedef std::vector<uint8_t> Bytes;

BTranslator* translator()
{
    static BTranslator* shared = [] {
        // A settings folder of its own, so that no user's settings file is read.
        char pattern[] = "/tmp/iconset-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", made != NULL ? made : "/tmp", 1);
        return make_nth_translator(0, 0, 0);
    }();
    return shared;
}

// What one translation did, and whether a planned fault changed a read or a write.
struct Outcome {
    status_t status = B_ERROR;
    Bytes output;
    bool writeFault = false;
};

Outcome translate_to(const Bytes& input, uint32 type, BMessage* message, const FaultPlan& plan)
{
    BMemoryIO memory(input.data(), input.size());
    PlannedStream source(memory, plan);
    BMallocIO written;
    PlannedStream target(written, plan);
    Outcome outcome;
    outcome.status = translator()->Translate(&source, NULL, message, type, &target);
    const uint8_t* bytes = static_cast<const uint8_t*>(written.Buffer());
    outcome.output.assign(bytes, bytes + written.BufferLength());
    outcome.writeFault = target.Faulted();
    return outcome;
}

uint32 big_endian_word(const Bytes& bytes, size_t offset)
{
    return (uint32)bytes[offset] << 24 | (uint32)bytes[offset + 1] << 16 |
        (uint32)bytes[offset + 2] << 8 | bytes[offset + 3];
}

float big_endian_float(const Bytes& bytes, size_t offset)
{
    uint32 word = big_endian_word(bytes, offset);
    float value;
    memcpy(&value, &word, sizeof(value));
    return value;
}

// A target that lost bytes is a failure, and a refusal writes nothing.
void check_outcome(const Outcome& outcome)
{
    if (outcome.writeFault && outcome.status == B_OK)
        abort();
    if ((outcome.status == B_NO_TRANSLATOR || outcome.status == B_BAD_INDEX ||
            outcome.status == B_BAD_VALUE) && !outcome.output.empty())
        abort();
}

// A decoding that succeeded wrote one whole B_RGBA32 bitmap stream of width x 4 byte rows;
// gives its width and height.
void check_bits(const Outcome& outcome, uint32* width = NULL, uint32* height = NULL)
{
    check_outcome(outcome);
    if (outcome.status != B_OK)
        return;
    const Bytes& out = outcome.output;
    if (out.size() < 32 || memcmp(out.data(), "bits", 4) != 0 ||
        big_endian_word(out, 24) != B_RGBA32 ||
        out.size() != 32 + (uint64)big_endian_word(out, 28))
        abort();
    uint32 w = (uint32)(big_endian_float(out, 12) + 1.0f);
    uint32 h = (uint32)(big_endian_float(out, 16) + 1.0f);
    if (big_endian_word(out, 20) != 4 * w || (uint64)4 * w * h != big_endian_word(out, 28))
        abort();
    if (width != NULL)
        *width = w;
    if (height != NULL)
        *height = h;
}

// Identifies the input; the count it reports, or 0 when it is no icon or cursor.
int32 identify(const Bytes& input, const FaultPlan& plan)
{
    int32 count = 0;
    for (uint32 type : {0u, (uint32)B_TRANSLATOR_BITMAP, (uint32)'ICO '}) {
        BMemoryIO memory(input.data(), input.size());
        PlannedStream source(memory, plan);
        BMessage message;
        translator_info info;
        if (translator()->Identify(&source, NULL, &message, &info, type) != B_OK)
            continue;
        if (info.type == B_TRANSLATOR_BITMAP)
            return 0;
        if (info.type != 'ICO ' && info.type != 'CUR ')
            abort();
        if (message.FindInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, &count) != B_OK || count < 1)
            abort();
    }
    return count;
}

void decode_every_image(const Bytes& input, int32 count, const FaultPlan& plan)
{
    Outcome chosen = translate_to(input, B_TRANSLATOR_BITMAP, NULL, plan);
    check_bits(chosen);
    // An icon that identified is decoded, or found damaged; never refused as no icon.
    if (count > 0 && plan.kind == FaultPlan::kNone && chosen.status == B_NO_TRANSLATOR)
        abort();
    for (int32 index = 0; index < count && index < 8; index++) {
        BMessage message;
        message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, index);
        check_bits(translate_to(input, B_TRANSLATOR_BITMAP, &message, plan));
    }
    // An image beyond the count is refused before anything is written.
    BMessage beyond;
    beyond.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, count);
    Outcome outcome = translate_to(input, B_TRANSLATOR_BITMAP, &beyond, plan);
    check_outcome(outcome);
    if (count > 0 && plan.kind == FaultPlan::kNone && outcome.status != B_BAD_INDEX)
        abort();
    check_outcome(translate_to(input, 'ICO ', NULL, plan));
}

// A bitmap stream of the given size and colour space whose pixels are the bytes given,
// cut or padded with zeros to the rows the header declares.
Bytes bitmap_stream(uint32 width, uint32 height, uint8 spaceSelector, const uint8_t* pixels,
    size_t size)
{
    static const uint32 kSpaces[] = {B_RGBA32, B_RGB32, B_RGB16, B_CMAP8, B_GRAY8, B_GRAY1,
        B_RGB24};
    static const uint32 kBitsPerPixel[] = {32, 32, 16, 8, 8, 1, 24};
    size_t space = spaceSelector % 7;
    uint32 rowBytes = (width * kBitsPerPixel[space] + 7) / 8;
    TranslatorBitmap header = {B_TRANSLATOR_BITMAP, BRect(0, 0, width - 1, height - 1),
        rowBytes, (color_space)kSpaces[space], rowBytes * height};
    if (swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_HOST_TO_BENDIAN) != B_OK)
        abort();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&header);
    Bytes stream(bytes, bytes + sizeof(header));
    Bytes data(pixels, pixels + size);
    data.resize((size_t)rowBytes * height, 0);
    stream.insert(stream.end(), data.begin(), data.end());
    return stream;
}

// Written as an icon: with the default sizes and with two asked for, every image of the
// icon decodes, none larger than the bitmap.
void write_and_read_back(const Bytes& bits, uint32 width, uint32 height, const FaultPlan& plan)
{
    BMessage asked;
    asked.AddInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, 16);
    asked.AddInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, 1 + (int32)(width % 256));
    for (BMessage* message : {(BMessage*)NULL, &asked}) {
        Outcome icon = translate_to(bits, 'ICO ', message, plan);
        check_outcome(icon);
        if (icon.status != B_OK || plan.kind != FaultPlan::kNone)
            continue;
        int32 count = identify(icon.output, FaultPlan());
        if (count < 1)
            abort();
        for (int32 index = 0; index < count; index++) {
            BMessage which;
            which.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, index);
            Outcome decoded = translate_to(icon.output, B_TRANSLATOR_BITMAP, &which, FaultPlan());
            uint32 w = 0, h = 0;
            check_bits(decoded, &w, &h);
            if (decoded.status != B_OK || w > width || h > height)
                abort();
        }
    }
}

} // namespace

void drive_iconset(const uint8_t* data, size_t size)
{
    FaultPlan plan = take_fault_plan(data, size);
    if (size >= 4 && data[0] == 0xFD) {
        // Sides up to 96 pixels: PNG images above 48 are exercised, and each input stays
        // fast enough for the fuzzer to try many.
        uint32 width = 1 + data[1] % 96, height = 1 + data[2] % 96;
        Bytes bits = bitmap_stream(width, height, data[3], data + 4, size - 4);
        write_and_read_back(bits, width, height, plan);
        return;
    }
    Bytes input(data, data + size);
    decode_every_image(input, identify(input, plan), plan);
}

} // namespace fuzz
