// What the roster tells of formats and translators without translating: a format by any of
// its names or by a file extension, the extension and the text of a type code, whether a
// format is written at all, and what a translator says of itself, asked inside the guard
// that keeps a translator that throws from ending its host.
#include <Errors.h>
#include <Translator.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include "AddOnTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using addon_test::expect_warning;
using addon_test::joined;
using addon_test::MisbehavingAddOn;
using addon_test::Warnings;

// The misbehaving add-on's mode whose translator throws from TranslatorName
// (tests/platform/MisbehavingAddOn.cpp).
const int kAccessorThrows = 9;

std::string code_text(uint32 type)
{
    char text[B_TYPE_CODE_TEXT_LENGTH];
    return BTranslatorRoster::TypeCodeText(type, text);
}

} // namespace

TEST(RosterFormats, EveryNameOfAFormatGivesItsCode)
{
    // The icon translator alone: its tables name 'ICO ' and 'bits'; PNG is known all the same.
    BTranslatorRoster roster;
    ASSERT_EQ(roster.AddTranslators(QUORVEN_ADDON), 1);
    struct Case {
        const char* name;
        uint32 type;
    } const cases[] = {
        {"ico", 'ICO '},                      // a code in any case
        {"ICO ", 'ICO '},                     // with its trailing space
        {"'ico '", 'ICO '},                   // quoted
        {".ico", 'ICO '},                     // an extension
        {"IMAGE/X-ICON", 'ICO '},             // the table's MIME type
        {"image/vnd.microsoft.icon", 'ICO '}, // a well-known one no table carries
        {"windows icon image", 'ICO '},       // the table's format name
        {"Be Bitmap Format", B_TRANSLATOR_BITMAP},
        {"png", 'PNG '}, // well known, though no loaded translator names it
        {"image/png", 'PNG '},
        {"GIF", 'GIF '}, // a code that nothing knows, as it is typed
        {"'toolong'", 0},
        {"no-such-format", 0},
        {"", 0},
        {NULL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != NULL ? c.name : "NULL");
        EXPECT_EQ(code_text(roster.FindFormat(c.name)), code_text(c.type));
    }
}

TEST(RosterFormats, AnExtensionNamesAFormatAndATypeGetsOne)
{
    BTranslatorRoster roster;
    ASSERT_EQ(roster.AddTranslators(QUORVEN_ADDON), 1);
    struct Lookup {
        const char* extension;
        uint32 type;
    } const lookups[] = {
        {"ico", 'ICO '},
        {".ICO", 'ICO '},
        {"Bits", B_TRANSLATOR_BITMAP},
        {"png", 'PNG '},
        {"gif", 0}, // no table names it, and an extension is never taken as a code as typed
        {"", 0},
        {".", 0},
        {NULL, 0},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.extension != NULL ? l.extension : "NULL");
        EXPECT_EQ(code_text(roster.FindFormatForExtension(l.extension)), code_text(l.type));
    }
    struct Naming {
        uint32 type;
        const char* extension;
        const char* text;
    } const namings[] = {
        {'ICO ', "ico", "'ICO '"},
        {B_TRANSLATOR_BITMAP, "bits", "'bits'"},
        {'GIF ', "gif", "'GIF '"},
        {'a-b ', "a_b", "'a-b '"},
        {'    ', "out", "'    '"},
        {0x0102037A, "___z", "'...z'"},
    };
    for (const Naming& n : namings) {
        SCOPED_TRACE(n.text);
        char extension[B_FORMAT_EXTENSION_LENGTH];
        EXPECT_STREQ(BTranslatorRoster::ExtensionFor(n.type, extension), n.extension);
        EXPECT_EQ(code_text(n.type), n.text);
    }
    EXPECT_TRUE(roster.WritesFormat('ICO '));
    EXPECT_TRUE(roster.WritesFormat(B_TRANSLATOR_BITMAP));
    EXPECT_FALSE(roster.WritesFormat('PNG '));
}

TEST(RosterFormats, ATranslatorIsAskedAboutItselfInsideTheGuard)
{
    MisbehavingAddOn addOn;
    ASSERT_NE(addOn.mode, nullptr) << dlerror();
    *addOn.mode = kAccessorThrows;
    auto make = reinterpret_cast<BTranslator* (*)(int32, image_id, uint32, ...)>(
        dlsym(addOn.handle, "make_nth_translator"));
    ASSERT_NE(make, nullptr);
    Warnings warnings;
    {
        BTranslatorRoster roster;
        roster.SetWarningStream(warnings.Stream());
        roster.SetProgramName("host");
        ASSERT_EQ(roster.AddTranslators(QUORVEN_ADDON), 1);
        // Added directly, it is taken in although it cannot say its name.
        translator_id throwing = roster.AddTranslator(make(0, 0, 0));
        ASSERT_NE(throwing, 0u);
        const char* name = "untouched";
        const char* info = NULL;
        int32 version = 0;
        EXPECT_EQ(roster.GetTranslatorInfo(throwing, &name, &info, &version), B_ERROR);
        EXPECT_STREQ(name, "untouched");
        const translation_format* formats = NULL;
        int32 count = 0;
        EXPECT_EQ(roster.GetInputFormats(throwing, &formats, &count), B_OK);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(roster.FindFormat("misb"), (uint32)'misb') << "its tables still answer";
        EXPECT_EQ(roster.GetTranslatorInfo(roster.TranslatorIDAt(0), &name, &info, &version), B_OK);
        EXPECT_STREQ(name, "Windows Icon Images");
        EXPECT_EQ(version, 16);
        EXPECT_EQ(roster.GetTranslatorInfo(9999, &name, &info, &version), B_NO_TRANSLATOR);
        EXPECT_EQ(roster.GetOutputFormats(throwing, NULL, &count), B_BAD_VALUE);
    }
    std::vector<std::string> lines = warnings.Lines();
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_EQ(lines[0], "host: translator \"\": threw no name today in TranslatorName (B_ERROR)");
}
