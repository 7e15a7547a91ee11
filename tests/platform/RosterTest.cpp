/*
 * Runs BTranslatorRoster in this process against real shared objects: it loads add-ons from a file
 * or a folder, asks their translators to identify a stream and translates with the answer.
 * Warnings go to a temporary FILE that is read back after the roster is gone. One test also shares
 * memory with the fake add-on, whose exported counters it finds through a second handle; they are
 * zeroed before the roster loads it and read while that handle is still open.
 */
#include <DataIO.h>
#include <Translator.h>
#include <TranslatorRoster.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string.h>

using test::count_lines;

namespace {

// Reads back what was written through the same FILE. Without the rewind, fgets would start behind
// the last warning and find nothing. A line longer than 511 characters arrives in pieces, which
// the appending joins again.
std::string read_warnings(FILE* stream)
{
    fflush(stream);
    rewind(stream);
    std::string text;
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), stream) != NULL)
        text += buffer;
    return text;
}

// The test add-on, opened a second time so its counters can be read; the roster's own
// handle and this one share one loaded copy.
struct FakeAddOn {
    // Must stay the first member: members are initialised in the order of declaration, and the
    // three lookups below use it. They stay null when the library or a symbol is not found, so
    // check them before use.
    void* handle = dlopen(TEST_ADDON, RTLD_NOW);
    int* destroyed = handle ? static_cast<int*>(dlsym(handle, "fake_destroyed")) : nullptr;
    int* calls = handle ? static_cast<int*>(dlsym(handle, "fake_identify_calls")) : nullptr;
    off_t* positions = handle ? static_cast<off_t*>(dlsym(handle, "fake_positions")) : nullptr;
    ~FakeAddOn()
    {
        if (handle)
            dlclose(handle);
    }
};

} // namespace

TEST(Roster, LoadsTheRealAddOnAndItsOneTranslator)
{
    BTranslatorRoster roster;
    EXPECT_EQ(roster.AddTranslators(QUORVEN_ADDON), 1);
    ASSERT_EQ(roster.CountTranslators(), 1);
    BTranslator* translator = roster.TranslatorAt(0);
    EXPECT_STREQ(translator->TranslatorName(), "Windows Icon Images");
    EXPECT_EQ(translator->TranslatorVersion(), 16);
    EXPECT_STREQ(roster.AddOnPathFor(roster.TranslatorIDAt(0)), QUORVEN_ADDON);

    // A header and four bytes of data. Asking for the type the stream already has must give it
    // back byte for byte.
    test::Bytes stream = test::bits_header(0, 0, 0, 0, 4, 0x2008, 4);
    stream.insert(stream.end(), {1, 2, 3, 4});
    BMemoryIO source(stream.data(), stream.size());
    translator_info info;
    ASSERT_EQ(roster.Identify(&source, NULL, &info), B_OK);
    EXPECT_EQ(info.translator, roster.TranslatorIDAt(0));
    EXPECT_STREQ(info.name, "Be Bitmap image");
    BMallocIO copy;
    EXPECT_EQ(roster.Translate(&source, &info, NULL, &copy, 'bits'), B_OK);
    ASSERT_EQ(copy.BufferLength(), stream.size());
    EXPECT_EQ(memcmp(copy.Buffer(), stream.data(), stream.size()), 0);
}

TEST(Roster, SkipsFilesThatAreNoAddOnsWithOneWarningEach)
{
    test::TempDir dir;
    test::write_file(dir.File("README"), {'h', 'i', '\n'});
    test::write_file(dir.File("empty.so"), {});
    test::write_file(dir.File("plain.so"), test::read_file(NOT_AN_ADDON));
    test::write_file(dir.File("Quorven.so"), test::read_file(QUORVEN_ADDON));

    FILE* warnings = tmpfile();
    ASSERT_NE(warnings, nullptr);
    {
        // The inner scope ends the roster before its warning stream is read and closed.
        BTranslatorRoster roster;
        roster.SetWarningStream(warnings);
        EXPECT_EQ(roster.AddTranslators(dir.Path().c_str()), 1);
        EXPECT_EQ(roster.CountTranslators(), 1);
    }
    std::string text = read_warnings(warnings);
    fclose(warnings);
    // Four files but three lines: Quorven.so loads and adds its one translator without a warning.
    EXPECT_EQ(count_lines(text), 3) << text;
    EXPECT_NE(text.find("README"), std::string::npos);
    EXPECT_NE(text.find("empty.so"), std::string::npos);
    EXPECT_NE(text.find("plain.so: no make_nth_translator"), std::string::npos) << text;
}

TEST(Roster, RefusesAPathThatDoesNotExist)
{
    BTranslatorRoster roster;
    EXPECT_EQ(roster.AddTranslators("/nonexistent/add-ons"), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(roster.CountTranslators(), 0);
}

TEST(Roster, AsksEveryTranslatorFromTheStartAndPicksTheBestAnswer)
{
    // Declared outside the roster's scope, so this handle keeps the library loaded and the
    // counters readable after the roster has been destroyed.
    FakeAddOn fake;
    ASSERT_NE(fake.calls, nullptr) << dlerror();
    *fake.calls = 0;
    *fake.destroyed = 0;
    {
        BTranslatorRoster roster;
        ASSERT_EQ(roster.AddTranslators(TEST_ADDON), 3);
        const char bytes[] = "0123456789";
        BMemoryIO source(bytes, 10);
        source.Seek(2, SEEK_SET); // the data starts where the caller's stream stands
        translator_info info;
        ASSERT_EQ(roster.Identify(&source, NULL, &info), B_OK);
        EXPECT_STREQ(info.name, "fake high");
        // The second translator claims 0.9 for quality and capability, the first 0.5, and the
        // third refuses.
        EXPECT_EQ(info.translator, roster.TranslatorIDAt(1));
        ASSERT_EQ(*fake.calls, 3);
        // Each Identify reads up to four bytes, so a position of 2 in all three shows that the
        // stream is put back between calls.
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(fake.positions[i], 2) << "translator " << i;
        EXPECT_EQ(source.Position(), 2);

        BMallocIO out;
        EXPECT_EQ(roster.Translate(&source, NULL, NULL, &out, 'fake'), B_OK);
        // Ten bytes less the two skipped by the Seek.
        EXPECT_EQ(out.BufferLength(), 8u) << "translated from the start of the data";
        EXPECT_EQ(*fake.destroyed, 0);
    }
    EXPECT_EQ(*fake.destroyed, 3) << "the roster releases what it made";
}

TEST(Roster, IdentifyWithNoTranslatorAnsweringGivesNoTranslator)
{
    BTranslatorRoster roster;
    roster.AddTranslators(QUORVEN_ADDON);
    const char bytes[] = "not an image at all";
    BMemoryIO source(bytes, sizeof(bytes));
    translator_info info;
    EXPECT_EQ(roster.Identify(&source, NULL, &info), B_NO_TRANSLATOR);
}
