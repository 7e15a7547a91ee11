// Translators that throw from a call the roster makes: Identify, Translate (also as the
// first link of the chain through the bitmap stream), MakeConfigurationView and
// GetConfigurationMessage. The call fails with B_ERROR and one warning line that names the
// add-on, the other translators go on answering, and running out of memory stays
// B_NO_MEMORY.
#include <DataIO.h>
#include <Errors.h>
#include <Message.h>
#include <Rect.h>
#include <Translator.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include "AddOnTestSupport.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

using addon_test::expect_warning;
using addon_test::joined;
using addon_test::MisbehavingAddOn;
using addon_test::Warnings;

// The misbehaving add-on's modes (tests/platform/MisbehavingAddOn.cpp).
enum Mode {
    kIdentifyThrows = 10,
    kTranslateThrows = 11,
    kTranslateThrowsSomethingElse = 12,
    kRunsOutOfMemory = 13,
    kConfigurationThrows = 14,
};

enum Call {
    kIdentify,
    kTranslateIdentified, // Identify, then Translate with that answer
    kTranslateAny,        // Translate without an answer: the roster asks every translator
    kTranslateToIcon,     // to 'ICO ', which only the chain through 'bits' can give
    kMakeView,
    kGetConfiguration,
};

const char* call_name(Call call)
{
    static const char* const names[] = {"Identify", "Identify, then Translate", "Translate",
        "Translate to 'ICO '", "MakeConfigurationView", "GetConfigurationMessage"};
    return names[call];
}

struct Result {
    status_t status = B_OK;
    std::vector<std::string> warnings;
};

// A fresh roster of the misbehaving add-on (and of the icon translator, which writes icons
// from bitmaps) makes one call for a stream that starts with "misb".
Result make_call(Call call)
{
    Warnings warnings;
    Result result;
    {
        BTranslatorRoster roster;
        roster.SetWarningStream(warnings.Stream());
        roster.SetProgramName("host");
        EXPECT_EQ(roster.AddTranslators(MISBEHAVING_ADDON), 1);
        EXPECT_EQ(roster.AddTranslators(QUORVEN_ADDON), 1);
        const char bytes[] = "misb and more";
        BMemoryIO source(bytes, sizeof(bytes));
        BMallocIO destination;
        translator_info info;
        memset(&info, 0, sizeof(info));
        translator_id misbehaving = roster.TranslatorIDAt(0);
        BMessage message;
        BView* view = NULL;
        BRect extent;
        switch (call) {
        case kIdentify:
            result.status = roster.Identify(&source, NULL, &info);
            break;
        case kTranslateIdentified:
            result.status = roster.Identify(&source, NULL, &info, 0, NULL, B_TRANSLATOR_BITMAP);
            if (result.status == B_OK) {
                result.status =
                    roster.Translate(&source, &info, NULL, &destination, B_TRANSLATOR_BITMAP);
            }
            break;
        case kTranslateAny:
            result.status =
                roster.Translate(&source, NULL, NULL, &destination, B_TRANSLATOR_BITMAP);
            break;
        case kTranslateToIcon:
            result.status = roster.Translate(&source, NULL, NULL, &destination, 'ICO ');
            break;
        case kMakeView:
            result.status = roster.MakeConfigurationView(misbehaving, NULL, &view, &extent);
            break;
        case kGetConfiguration:
            result.status = roster.GetConfigurationMessage(misbehaving, &message);
            break;
        }
        EXPECT_EQ(view, nullptr);
    }
    result.warnings = warnings.Lines();
    return result;
}

} // namespace

TEST(ThrowingTranslator, TheCallFailsWithOneWarningThatNamesTheAddOn)
{
    MisbehavingAddOn addOn;
    ASSERT_NE(addOn.mode, nullptr) << dlerror();
    const std::string other = "an exception that is no std::exception";
    struct Case {
        int mode;
        Call call;
        status_t status;
        const char* what; // NULL: no warning
    } const cases[] = {
        // A translator that throws while it looks is one that did not recognise the stream.
        {kIdentifyThrows, kIdentify, B_NO_TRANSLATOR,
            "translator \"first\" threw cannot look today in Identify"},
        {kIdentifyThrows, kTranslateAny, B_NO_TRANSLATOR,
            "translator \"first\" threw cannot look today in Identify"},
        {kTranslateThrows, kTranslateIdentified, B_ERROR,
            "translator \"first\" threw out of paper in Translate"},
        {kTranslateThrows, kTranslateAny, B_ERROR,
            "translator \"first\" threw out of paper in Translate"},
        // It refuses 'ICO ' and then throws as the reader of the chain.
        {kTranslateThrows, kTranslateToIcon, B_ERROR,
            "translator \"first\" threw out of paper in Translate"},
        {kTranslateThrowsSomethingElse, kTranslateAny, B_ERROR,
            "translator \"first\" threw an exception that is no std::exception in Translate"},
        {kRunsOutOfMemory, kIdentify, B_NO_MEMORY, NULL},
        {kRunsOutOfMemory, kTranslateAny, B_NO_MEMORY, NULL},
        {kConfigurationThrows, kMakeView, B_ERROR,
            "translator \"first\" threw no panel today in MakeConfigurationView"},
        {kConfigurationThrows, kGetConfiguration, B_ERROR,
            "translator \"first\" threw no settings today in GetConfigurationMessage"},
        // The same calls of a translator that does not throw.
        {kConfigurationThrows, kTranslateAny, B_OK, NULL},
        {kTranslateThrows, kMakeView, B_ERROR, NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + call_name(c.call));
        *addOn.mode = c.mode;
        Result result = make_call(c.call);
        EXPECT_EQ(result.status, c.status);
        if (c.what == NULL) {
            EXPECT_TRUE(result.warnings.empty()) << joined(result.warnings);
            continue;
        }
        ASSERT_EQ(result.warnings.size(), 1u) << joined(result.warnings);
        expect_warning(result.warnings[0], "host", MISBEHAVING_ADDON, c.what, "B_ERROR");
    }
}

TEST(ThrowingTranslator, TheOtherTranslatorsStillAnswer)
{
    MisbehavingAddOn addOn;
    ASSERT_NE(addOn.mode, nullptr) << dlerror();
    *addOn.mode = kIdentifyThrows;
    Warnings warnings;
    {
        BTranslatorRoster roster;
        roster.SetWarningStream(warnings.Stream());
        roster.SetProgramName("host");
        ASSERT_EQ(roster.AddTranslators(MISBEHAVING_ADDON), 1);
        ASSERT_EQ(roster.AddTranslators(TEST_ADDON), 3);
        const char bytes[] = "anything";
        BMemoryIO source(bytes, sizeof(bytes));
        translator_info info;
        ASSERT_EQ(roster.Identify(&source, NULL, &info), B_OK);
        EXPECT_STREQ(info.name, "fake high");
        EXPECT_EQ(info.translator, roster.TranslatorIDAt(2));
        BMallocIO copy;
        EXPECT_EQ(roster.Translate(&source, NULL, NULL, &copy, 'fake'), B_OK);
        EXPECT_EQ(copy.BufferLength(), sizeof(bytes));
    }
    std::vector<std::string> lines = warnings.Lines();
    ASSERT_EQ(lines.size(), 2u) << "one for each call that met it: " << joined(lines);
    for (const std::string& line : lines) {
        expect_warning(line, "host", MISBEHAVING_ADDON,
            "translator \"first\" threw cannot look today in Identify", "B_ERROR");
    }
}

TEST(ThrowingTranslator, ATranslatorAddedDirectlyIsNamedByItsName)
{
    MisbehavingAddOn addOn;
    ASSERT_NE(addOn.mode, nullptr) << dlerror();
    *addOn.mode = kTranslateThrows;
    auto make = reinterpret_cast<BTranslator* (*)(int32, image_id, uint32, ...)>(
        dlsym(addOn.handle, "make_nth_translator"));
    ASSERT_NE(make, nullptr);
    Warnings warnings;
    {
        BTranslatorRoster roster;
        roster.SetWarningStream(warnings.Stream());
        roster.SetProgramName("host");
        ASSERT_NE(roster.AddTranslator(make(0, 0, 0)), 0);
        const char bytes[] = "misb";
        BMemoryIO source(bytes, sizeof(bytes));
        BMallocIO destination;
        EXPECT_EQ(roster.Translate(&source, NULL, NULL, &destination, B_TRANSLATOR_BITMAP),
            B_ERROR);
    }
    std::vector<std::string> lines = warnings.Lines();
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_EQ(lines[0], "host: translator \"first\": threw out of paper in Translate (B_ERROR)");
}
