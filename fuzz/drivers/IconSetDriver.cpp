#include "IconSetDriver.h"

#include "DriverSupport.h"
#include "FaultPlan.h"

#include <DataIO.h>
#include <Message.h>
#include <TranslatorFormats.h>

#include "ByteWords.h"
#include "IconSetTranslator.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {

namespace {

using test::read_floatbe;
using test::read_u32be;

BTranslator* translator()
{
    static BTranslator* shared = [] {
        // A settings folder of its own, so that no user's settings file is read.
        use_own_settings_folder("iconset-fuzz");
        return make_nth_translator(0, 0, 0);
    }();
    return shared;
}

Outcome translate_to(const Bytes& input, uint32 type, BMessage* message, const FaultPlan& plan)
{
    return translate_planned(translator(), input.data(), input.size(), type, message, plan);
}

// A failure that a user meets for what the file holds (damage, an image it lacks) says in
// the caller's message what it is.
void check_words(const Outcome& outcome, const BMessage& message)
{
    const char* words = NULL;
    bool said = message.FindString(B_TRANSLATOR_EXT_FAILURE_TEXT, &words) == B_OK &&
        words != NULL && words[0] != '\0';
    if ((outcome.status == B_BAD_DATA || outcome.status == B_BAD_INDEX) && !said)
        abort();
    if (outcome.status == B_OK && said)
        abort();
}

// A target that lost bytes is a failure, and a refusal writes nothing.
void check_outcome(const Outcome& outcome)
{
    if (outcome.writeFault && outcome.status == B_OK)
        abort();
    if ((outcome.status == B_NO_TRANSLATOR || outcome.status == B_BAD_INDEX ||
            outcome.status == B_BAD_VALUE) &&
        !outcome.output.empty())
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
    if (out.size() < 32 || memcmp(out.data(), "bits", 4) != 0 || read_u32be(out, 24) != B_RGBA32 ||
        out.size() != 32 + (uint64)read_u32be(out, 28))
        abort();
    uint32 w = (uint32)(read_floatbe(out, 12) + 1.0f);
    uint32 h = (uint32)(read_floatbe(out, 16) + 1.0f);
    if (read_u32be(out, 20) != 4 * w || (uint64)4 * w * h != read_u32be(out, 28))
        abort();
    if (width != NULL)
        *width = w;
    if (height != NULL)
        *height = h;
}

// Whether identification named the input a damaged icon or cursor, which holds no image
// that can be read.
bool named_damaged(const translator_info& info)
{
    return strncmp(info.name, "Windows icon, damaged: ", 23) == 0 ||
        strncmp(info.name, "Windows cursor, damaged: ", 25) == 0;
}

// Identifies the input; the count it reports, or 0 when it is no icon or cursor, or a
// damaged one.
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
        if (message.FindInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, &count) != B_OK)
            abort();
        if (count < 1 && !named_damaged(info))
            abort();
    }
    return count;
}

void decode_every_image(const Bytes& input, int32 count, const FaultPlan& plan)
{
    BMessage words;
    Outcome chosen = translate_to(input, B_TRANSLATOR_BITMAP, &words, plan);
    check_bits(chosen);
    check_words(chosen, words);
    // An icon that identified is decoded, or found damaged; never refused as no icon.
    if (count > 0 && plan.kind == FaultPlan::kNone && chosen.status == B_NO_TRANSLATOR)
        abort();
    for (int32 index = 0; index < count && index < 8; index++) {
        BMessage message;
        message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, index);
        Outcome outcome = translate_to(input, B_TRANSLATOR_BITMAP, &message, plan);
        check_bits(outcome);
        check_words(outcome, message);
    }
    // An image beyond the count is refused before anything is written.
    BMessage beyond;
    beyond.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, count);
    Outcome outcome = translate_to(input, B_TRANSLATOR_BITMAP, &beyond, plan);
    check_outcome(outcome);
    check_words(outcome, beyond);
    if (count > 0 && plan.kind == FaultPlan::kNone && outcome.status != B_BAD_INDEX)
        abort();
    check_outcome(translate_to(input, 'ICO ', NULL, plan));
}

// Written as an icon: with the default sizes and with two asked for, every image of the
// icon decodes, no side of one beyond the bitmap's longer side.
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
            uint32 longer = width > height ? width : height;
            if (decoded.status != B_OK || w > longer || h > longer)
                abort();
        }
    }
}

} // namespace

void drive_iconset(const uint8_t* data, size_t size)
{
    FaultPlan plan = take_fault_plan(data, size);
    if (size >= 4 && data[0] == 0xFD) {
        // Sides up to 256 pixels: the PNG image of 256 is exercised as well as bitmap
        // images of every size below it.
        uint32 width = 1 + (uint32)data[1], height = 1 + (uint32)data[2];
        Bytes bits = bitmap_stream(width, height, data[3], data + 4, size - 4);
        write_and_read_back(bits, width, height, plan);
        return;
    }
    Bytes input(data, data + size);
    decode_every_image(input, identify(input, plan), plan);
}

} // namespace fuzz
