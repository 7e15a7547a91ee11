/*
 * Drives the translator through its public interface: the factory, its identity strings, its
 * format tables, Identify, Translate and its settings. Tests get their translator from a Made, and
 * read settings back by asking for a configuration message. The fixture supplies the directory
 * that holds the settings file, so a test that wants stored settings writes them there before it
 * creates a Made.
 */
#include <DataIO.h>
#include <File.h>
#include <Message.h>
#include <TranslatorFormats.h>

#include "MadeTranslator.h"
#include "Quorven.h"
#include "SettingsEnvironment.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <regex>

namespace {

using test::Made;

class QuorvenTest : public SettingsTest {};

// Uses EXPECT because ASSERT cannot return from a function that yields a value; a missing field is
// still reported, under its name.
bool config_bool(BTranslator* translator, const char* name)
{
    BMessage message;
    EXPECT_EQ(translator->GetConfigurationMessage(&message), B_OK);
    bool value = true;
    EXPECT_EQ(message.FindBool(name, &value), B_OK) << name;
    return value;
}

} // namespace

TEST_F(QuorvenTest, MakeNthTranslatorHandsOutOneTranslator)
{
    // Index 0 is the one that yields a translator; a negative index is refused like one that is
    // too large.
    for (int32 n : {1, 2, -1, 1000})
        EXPECT_EQ(make_nth_translator(n, 0, 0), nullptr) << n;
    Made made;
    ASSERT_NE(made.translator, nullptr);
    EXPECT_EQ(made->ReferenceCount(), 1);
}

TEST_F(QuorvenTest, ReportsItsIdentity)
{
    Made made;
    EXPECT_STREQ(made->TranslatorName(), "Windows Icon Images");
    EXPECT_EQ(made->TranslatorVersion(), 16);
    // The date is the library's build date, which need not be the day this test was built.
    std::string info = made->TranslatorInfo();
    // regex_match must cover the whole string. A one-digit day is padded with a space, as __DATE__
    // does it, so "Jan  5" has two spaces and "Jan 15" one.
    EXPECT_TRUE(std::regex_match(info,
        std::regex("Windows Icon Translator v0\\.1\\.0 "
                   "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12][0-9]|3[01]) "
                   "[0-9]{4}")))
        << info;
}

TEST_F(QuorvenTest, ReportsItsFormatTables)
{
    struct Row {
        uint32 type;
        float quality, capability;
        const char* mime;
        const char* name;
    };
    const Row inputs[] = {
        {'ICO ', 0.5f, 0.5f, "image/x-icon", "Windows Icon image"},
        {'bits', 1.0f, 1.0f, "x-be-bitmap", "Be Bitmap image"},
    };
    const Row outputs[] = {
        {'ICO ', 0.8f, 0.8f, "image/x-icon", "Windows Icon image"},
        {'bits', 1.0f, 0.9f, "x-be-bitmap", "Be Bitmap image"},
    };
    Made made;
    for (int table = 0; table < 2; table++) {
        int32 count = 0;
        const translation_format* rows =
            table == 0 ? made->InputFormats(&count) : made->OutputFormats(&count);
        // Compares addresses: the translator must hand out the tables themselves, not copies.
        EXPECT_EQ(rows, table == 0 ? sInputFormats : sOutputFormats);
        // Stops here on a wrong count, since the loop below reads rows[0] and rows[1].
        ASSERT_EQ(count, 2);
        for (int i = 0; i < 2; i++) {
            const Row& want = table == 0 ? inputs[i] : outputs[i];
            EXPECT_EQ(rows[i].type, want.type);
            EXPECT_EQ(rows[i].group, (uint32)B_TRANSLATOR_BITMAP);
            EXPECT_EQ(rows[i].quality, want.quality);
            EXPECT_EQ(rows[i].capability, want.capability);
            EXPECT_STREQ(rows[i].MIME, want.mime);
            EXPECT_STREQ(rows[i].name, want.name);
            // Index 250 is the last byte of the MIME array, so the text is terminated within it.
            EXPECT_EQ(rows[i].MIME[250], '\0');
        }
    }
}

TEST_F(QuorvenTest, DescribesABitmapStreamFromItsBitmapInputRow)
{
    // Bounds of 0, 0, 0, 0 include both edges, which makes one pixel: 4 bytes a row and 4 bytes of
    // data.
    test::Bytes stream = test::bits_header(0, 0, 0, 0, 4, B_RGBA32, 4);
    stream.insert(stream.end(), {1, 2, 3, 4});
    Made made;
    for (uint32 outputType : {0u, (uint32)'bits', (uint32)'ICO '}) {
        // A fresh stream for each output type, so that every Identify starts at position 0.
        BMemoryIO source(stream.data(), stream.size());
        translator_info info;
        ASSERT_EQ(made->Identify(&source, NULL, NULL, &info, outputType), B_OK);
        EXPECT_EQ(info.type, (uint32)'bits');
        EXPECT_EQ(info.group, (uint32)'bits');
        EXPECT_EQ(info.quality, 1.0f);
        // Capability tells the two tables apart: the bitmap row has 1.0 as input but 0.9 as
        // output.
        EXPECT_EQ(info.capability, 1.0f);
        EXPECT_STREQ(info.name, "Be Bitmap image");
        // The MIME type here has the "image/" prefix that the table's own "x-be-bitmap" lacks.
        EXPECT_STREQ(info.MIME, "image/x-be-bitmap");
    }
}

TEST_F(QuorvenTest, KeepsTwoSettingsDefaultingToFalse)
{
    Made made;
    BMessage message;
    ASSERT_EQ(made->GetConfigurationMessage(&message), B_OK);
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 2);
    EXPECT_FALSE(config_bool(made.translator, B_TRANSLATOR_EXT_HEADER_ONLY));
    EXPECT_FALSE(config_bool(made.translator, B_TRANSLATOR_EXT_DATA_ONLY));
}

TEST_F(QuorvenTest, LoadsItsSettingsFileWhenCreated)
{
    BMessage stored;
    stored.AddBool(B_TRANSLATOR_EXT_HEADER_ONLY, true);
    {
        // The inner block closes the file before the translator is created and reads it. The
        // setting left out of the file must keep its default, false.
        BFile file(dir.File("Quorven_Settings").c_str(),
            B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
        ASSERT_EQ(stored.Flatten(&file), B_OK);
    }
    Made made;
    EXPECT_TRUE(config_bool(made.translator, B_TRANSLATOR_EXT_HEADER_ONLY));
    EXPECT_FALSE(config_bool(made.translator, B_TRANSLATOR_EXT_DATA_ONLY));
}

TEST_F(QuorvenTest, TwoTranslatorsKeepSeparateSettings)
{
    Made first;
    Made second;
    BMessage settings;
    settings.AddBool(B_TRANSLATOR_EXT_DATA_ONLY, true);
    test::Bytes stream = {'a', 'b', 'c', 'd', 'e'};
    BMemoryIO source(stream.data(), stream.size());
    translator_info info;
    // The result is ignored; the call is made for the settings message it carries, which must
    // change the first translator alone.
    first->Identify(&source, NULL, &settings, &info, 'bits');
    EXPECT_TRUE(config_bool(first.translator, B_TRANSLATOR_EXT_DATA_ONLY));
    EXPECT_FALSE(config_bool(second.translator, B_TRANSLATOR_EXT_DATA_ONLY));
}

TEST_F(QuorvenTest, RefusesStreamsAndTypesThatAreNotItsOwn)
{
    Made made;
    // A well-formed bitmap stream, so that the refusals below come from the output type and not
    // from the data.
    test::Bytes stream = test::bits_header(0, 0, 0, 0, 4, B_RGBA32, 4);
    stream.insert(stream.end(), 4, 0);
    BMemoryIO source(stream.data(), stream.size());
    translator_info info;
    EXPECT_EQ(made->Identify(&source, NULL, NULL, &info, 'JPEG'), B_NO_TRANSLATOR);
    BMallocIO out;
    EXPECT_EQ(made->Translate(&source, NULL, NULL, 'PNG ', &out), B_NO_TRANSLATOR);
    EXPECT_EQ(out.BufferLength(), 0u);

    const char text[] = "plain text, not an image";
    BMemoryIO other(text, sizeof(text));
    // Type 0 is accepted for a bitmap stream, so here it is the content that is refused.
    EXPECT_EQ(made->Identify(&other, NULL, NULL, &info, 0), B_NO_TRANSLATOR);
}
