#include "AniCursorDriver.h"

#include "ContainerDriverSupport.h"
#include "DriverSupport.h"
#include "FaultPlan.h"

#include <DataIO.h>
#include <Message.h>
#include <TranslatorFormats.h>

#include <stdlib.h>

#include "AniCursorTranslator.h"

namespace fuzz {

namespace {

BTranslator* translator()
{
    static BTranslator* shared = [] {
        // A settings folder of its own, so that no user's settings file is read.
        use_own_settings_folder("anicursor-fuzz");
        return make_nth_translator(0, 0, 0);
    }();
    return shared;
}

Outcome translate_to(const Bytes& input, uint32 type, BMessage* message, const FaultPlan& plan)
{
    return translate_planned(translator(), input.data(), input.size(), type, message, plan);
}

// Identifies the input for each output type; the frames it reports, or 0. A report's fields
// agree with each other: one value per frame and per step, as many frame images as the
// frames' counts add up to.
int32 identify(const Bytes& input, const FaultPlan& plan)
{
    int32 frames = 0;
    for (uint32 type : {0u, (uint32)B_TRANSLATOR_BITMAP, (uint32)'CUR ', (uint32)'ICO '}) {
        BMemoryIO memory(input.data(), input.size());
        PlannedStream source(memory, plan);
        BMessage message;
        translator_info info;
        if (translator()->Identify(&source, NULL, &message, &info, type) != B_OK)
            continue;
        if (info.type != 'ANI ')
            abort();
        std::vector<int32> count = report_values(message, B_TRANSLATOR_EXT_FRAME_COUNT);
        if (count.empty())
            continue; // damaged: nothing reported
        frames = count[0];
        int32 steps = report_values(message, B_TRANSLATOR_EXT_STEP_COUNT).at(0);
        int32 images = 0;
        for (int32 each : report_values(message, B_TRANSLATOR_EXT_FRAME_IMAGE_COUNT))
            images += each;
        if (frames < 1 || report_values(message, B_TRANSLATOR_EXT_IMAGE_COUNT).at(0) != frames ||
            (int32)report_values(message, B_TRANSLATOR_EXT_IMAGE_WIDTH).size() != frames ||
            (int32)report_values(message, B_TRANSLATOR_EXT_STEP_RATE).size() != steps ||
            (int32)report_values(message, B_TRANSLATOR_EXT_FRAME_IMAGE_WIDTH).size() != images)
            abort();
    }
    return frames;
}

} // namespace

void drive_anicursor(const uint8_t* data, size_t size)
{
    FaultPlan plan = take_fault_plan(data, size);
    Bytes input(data, data + size);
    int32 frames = identify(input, plan);
    check_bits(translate_to(input, B_TRANSLATOR_BITMAP, NULL, plan));
    for (int32 index = 0; index < frames && index < 8; index++) {
        BMessage message;
        message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, index);
        check_bits(translate_to(input, B_TRANSLATOR_BITMAP, &message, plan));
        for (uint32 type : {(uint32)'CUR ', (uint32)'ICO '})
            check_outcome(translate_to(input, type, &message, plan));
    }
    // A frame beyond the report is refused before anything is written.
    BMessage beyond;
    beyond.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, frames);
    Outcome outcome = translate_to(input, B_TRANSLATOR_BITMAP, &beyond, plan);
    check_outcome(outcome);
    if (frames > 0 && plan.kind == FaultPlan::kNone && outcome.status != B_BAD_INDEX)
        abort();
}

} // namespace fuzz
