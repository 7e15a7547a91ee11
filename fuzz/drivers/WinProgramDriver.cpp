/*
 * Turns one fuzz input into a run of identifications and translations, and ends the process with
 * abort() when a result breaks a rule. The fault plan is split off the input first, then
 * identification fills a Report, and the counts in that Report decide which image and group
 * indexes are translated afterwards. One translator, made on first use, serves every call, while
 * each identification gets a new stream, so its planned faults count reads from zero again. Checks
 * that only hold for undisturbed streams are skipped when the plan carries a fault.
 */
#include "WinProgramDriver.h"

#include "ContainerDriverSupport.h"
#include "DriverSupport.h"
#include "FaultPlan.h"

#include <DataIO.h>
#include <Message.h>
#include <TranslatorFormats.h>

#include <stdlib.h>
#include <string.h>

#include "WinProgramTranslator.h"

namespace fuzz {

namespace {

BTranslator* translator()
{
    // The initializer runs once, at the first call, and sets up the folder before the translator
    // is made, so settings read during its construction come from there.
    static BTranslator* shared = [] {
        // A settings folder of its own, so that no user's settings file is read.
        use_own_settings_folder("winprogram-fuzz");
        return make_nth_translator(0, 0, 0);
    }();
    return shared;
}

Outcome translate_to(const Bytes& input, uint32 type, BMessage* message, const FaultPlan& plan)
{
    return translate_planned(translator(), input.data(), input.size(), type, message, plan);
}

// The defaults describe an input that was not identified. A damaged program sets only program, so
// its counts stay 0 and the loops over images and groups do nothing.
struct Report {
    bool program = false;
    int32 images = 0;
    int32 groups = 0;
    std::vector<int32> kinds;
};

// Identifies the input for each output type; what the report says of it. A report's fields
// agree with each other: one value per image and per group, each image in a group.
Report identify(const Bytes& input, const FaultPlan& plan)
{
    Report report;
    for (uint32 type : {0u, (uint32)B_TRANSLATOR_BITMAP, (uint32)'ICO ', (uint32)'CUR '}) {
        BMemoryIO memory(input.data(), input.size());
        PlannedStream source(memory, plan);
        BMessage message;
        translator_info info;
        if (translator()->Identify(&source, NULL, &message, &info, type) != B_OK)
            continue;
        if (info.type != 'PEXE')
            abort();
        report.program = true;
        std::vector<int32> count = report_values(message, B_TRANSLATOR_EXT_IMAGE_COUNT);
        if (count.empty())
            continue; // damaged: nothing reported
        // Each pass that reports counts overwrites the previous one, so the last such pass decides
        // what is returned.
        report.images = count[0];
        report.groups = report_values(message, B_TRANSLATOR_EXT_GROUP_COUNT).at(0);
        report.kinds = report_values(message, B_TRANSLATOR_EXT_GROUP_KIND);
        std::vector<int32> owners = report_values(message, B_TRANSLATOR_EXT_IMAGE_GROUP);
        if ((int32)owners.size() != report.images ||
            (int32)report_values(message, B_TRANSLATOR_EXT_IMAGE_WIDTH).size() != report.images ||
            (int32)report.kinds.size() != report.groups)
            abort();
        // Owners are zero-based group indexes: with 2 groups, 0 and 1 pass and 2 aborts.
        for (int32 owner : owners) {
            if (owner < 0 || owner >= report.groups)
                abort();
        }
    }
    return report;
}

void write_and_check(const Bytes& input, uint32 type, BMessage* message, const FaultPlan& plan)
{
    Outcome outcome = translate_to(input, type, message, plan);
    check_outcome(outcome);
    // The file's content is checked only without a planned fault; the outcome rules above hold
    // either way.
    if (outcome.status == B_OK && plan.kind == FaultPlan::kNone)
        check_icon_file(outcome.output, type == 'CUR ' ? 2 : 1);
}

void translate_every_way(const Bytes& input, const Report& report, const FaultPlan& plan)
{
    check_bits(translate_to(input, B_TRANSLATOR_BITMAP, NULL, plan));
    // At most 8 images are tried, which bounds the work when an input reports thousands.
    for (int32 index = 0; index < report.images && index < 8; index++) {
        BMessage message;
        message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, index);
        check_bits(translate_to(input, B_TRANSLATOR_BITMAP, &message, plan));
        write_and_check(input, 'ICO ', &message, plan);
    }
    for (int32 group = 0; group < report.groups && group < 8; group++) {
        BMessage message;
        message.AddInt32(B_TRANSLATOR_EXT_GROUP_INDEX, group);
        check_bits(translate_to(input, B_TRANSLATOR_BITMAP, &message, plan));
        // The group's reported kind serves as the output type. The index is in range because
        // identify() aborts unless there is one kind per group.
        write_and_check(input, (uint32)report.kinds[group], &message, plan);
    }
    // An image or group beyond the report is refused before anything is written.
    for (const char* field : {B_TRANSLATOR_EXT_IMAGE_INDEX, B_TRANSLATOR_EXT_GROUP_INDEX}) {
        BMessage beyond;
        beyond.AddInt32(field,
            field == B_TRANSLATOR_EXT_IMAGE_INDEX ? report.images : report.groups);
        Outcome outcome = translate_to(input, B_TRANSLATOR_BITMAP, &beyond, plan);
        check_outcome(outcome);
        // B_BAD_INDEX is required only when groups were reported and no fault was planned, since
        // otherwise another failure may come first.
        if (report.groups > 0 && plan.kind == FaultPlan::kNone && outcome.status != B_BAD_INDEX)
            abort();
    }
    write_and_check(input, 'ICO ', NULL, plan);
    write_and_check(input, 'CUR ', NULL, plan);
}

} // namespace

void drive_winprogram(const uint8_t* data, size_t size)
{
    // This must precede the copy below, because it lowers size to leave out the plan's six bytes.
    FaultPlan plan = take_fault_plan(data, size);
    Bytes input(data, data + size);
    Report report = identify(input, plan);
    // A program is never refused as no program once it identified.
    Outcome chosen = translate_to(input, B_TRANSLATOR_BITMAP, NULL, plan);
    // Requiring a group leaves damaged programs out of this check.
    if (report.program && report.groups > 0 && plan.kind == FaultPlan::kNone &&
        chosen.status == B_NO_TRANSLATOR)
        abort();
    translate_every_way(input, report, plan);
}

} // namespace fuzz
