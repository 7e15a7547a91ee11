// Add-ons whose notes describe their translators: the roster answers from the notes without
// loading them, loads one only when a stream matches its translator's signatures, and gives
// the same answers as if it had loaded everything. A note that cannot be believed is no
// note; a translator that contradicts its note, or an add-on that cannot be loaded late, is
// warned of at its first use and absent from then on.
#include <DataIO.h>
#include <Errors.h>
#include <Translator.h>
#include <TranslatorDescription.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include "AddOnTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using addon_test::expect_warning;
using addon_test::joined;
using addon_test::Warnings;
using test::Bytes;

// The built add-ons, copied into folder: a copy is an object of its own, which the test can
// tell loaded or not whatever else this process has loaded (some add-ons stay once loaded).
std::vector<std::string> copy_add_ons(const test::TempDir& folder)
{
    std::vector<std::string> copies;
    for (const std::string& name : test::folder_entries(QUORVEN_TRANSLATORS_DIR)) {
        if (name.size() < 3 || name.compare(name.size() - 3, 3, ".so") != 0)
            continue;
        copies.push_back(folder.File(name));
        test::write_file(copies.back(),
            test::read_file(std::string(QUORVEN_TRANSLATORS_DIR) + "/" + name));
    }
    return copies;
}

bool is_loaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != NULL)
        dlclose(handle);
    return handle != NULL;
}

// The file names (without folders) of those of paths that are loaded.
std::set<std::string> loaded_of(const std::vector<std::string>& paths)
{
    std::set<std::string> loaded;
    for (const std::string& path : paths) {
        if (is_loaded(path))
            loaded.insert(path.substr(path.rfind('/') + 1));
    }
    return loaded;
}

std::string sample(const char* name)
{
    return std::string(QUORVEN_SAMPLES_DIR) + "/" + name;
}

bool same_row(const translation_format& a, const translation_format& b)
{
    return a.type == b.type && a.group == b.group && a.quality == b.quality &&
        a.capability == b.capability && strcmp(a.MIME, b.MIME) == 0 && strcmp(a.name, b.name) == 0;
}

// Why a table differs from the described one, or "".
std::string table_difference(const translation_format* rows, int32 count,
    const std::vector<translation_format>& described)
{
    if (count != (int32)described.size())
        return "has " + std::to_string(count) + " rows, described " +
            std::to_string(described.size());
    for (int32 i = 0; i < count; i++) {
        if (!same_row(rows[i], described[i]))
            return "row " + std::to_string(i) + " (" + rows[i].name + ") differs";
    }
    return "";
}

// Every regular file under folder, sub-folders included.
void files_under(const std::string& folder, std::vector<std::string>& files)
{
    for (const std::string& name : test::folder_entries(folder)) {
        std::string path = folder + "/" + name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            files_under(path, files);
        else if (S_ISREG(info.st_mode))
            files.push_back(path);
    }
}

// The first note of the description in an add-on's bytes: where its descriptor starts.
size_t description_at(const Bytes& addOn)
{
    static const char kOwner[] = B_TRANSLATOR_DESCRIPTION_OWNER;
    auto at = std::search(addOn.begin(), addOn.end(), kOwner, kOwner + sizeof(kOwner));
    return at == addOn.end() ? 0 : (size_t)(at - addOn.begin()) + sizeof(kOwner);
}

void put_word(Bytes& bytes, size_t at, uint32 value)
{
    memcpy(bytes.data() + at, &value, sizeof(value));
}

uint32 word_at(const Bytes& bytes, size_t at)
{
    uint32 value;
    memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

} // namespace

TEST(DescribedAddOns, EveryBuiltAddOnIsDescribedAsItsTranslatorsReportThemselves)
{
    test::TempDir folder;
    std::vector<std::string> copies = copy_add_ons(folder);
    ASSERT_FALSE(copies.empty());
    Warnings warnings;
    BTranslatorRoster roster;
    roster.SetWarningStream(warnings.Stream());
    ASSERT_EQ(roster.AddTranslators(folder.Path().c_str()), (int32)copies.size());
    struct Described {
        std::string name, info;
        int32 version;
        std::vector<translation_format> inputs, outputs;
    };
    std::vector<Described> described;
    for (int32 i = 0; i < roster.CountTranslators(); i++) {
        translator_id id = roster.TranslatorIDAt(i);
        const char* name = NULL;
        const char* info = NULL;
        int32 version = 0;
        ASSERT_EQ(roster.GetTranslatorInfo(id, &name, &info, &version), B_OK);
        const translation_format* inputs = NULL;
        const translation_format* outputs = NULL;
        int32 inputCount = 0, outputCount = 0;
        ASSERT_EQ(roster.GetInputFormats(id, &inputs, &inputCount), B_OK);
        ASSERT_EQ(roster.GetOutputFormats(id, &outputs, &outputCount), B_OK);
        described.push_back(Described{name, info, version,
            std::vector<translation_format>(inputs, inputs + inputCount),
            std::vector<translation_format>(outputs, outputs + outputCount)});
    }
    EXPECT_EQ(test::spaced(loaded_of(copies)), "") << "what the notes say needs no add-on loaded";
    for (int32 i = 0; i < roster.CountTranslators(); i++) {
        BTranslator* translator = roster.TranslatorAt(i);
        ASSERT_NE(translator, nullptr) << described[i].name;
        SCOPED_TRACE(described[i].name);
        EXPECT_STREQ(translator->TranslatorName(), described[i].name.c_str());
        EXPECT_STREQ(translator->TranslatorInfo(), described[i].info.c_str());
        EXPECT_EQ(translator->TranslatorVersion(), described[i].version);
        int32 count = 0;
        const translation_format* rows = translator->InputFormats(&count);
        EXPECT_EQ(table_difference(rows, count, described[i].inputs), "") << "inputs";
        rows = translator->OutputFormats(&count);
        EXPECT_EQ(table_difference(rows, count, described[i].outputs), "") << "outputs";
    }
    EXPECT_EQ(roster.CountTranslators(), (int32)copies.size());
    EXPECT_EQ(joined(warnings.Lines()), "");
}

TEST(DescribedAddOns, ASignatureNeverHidesATranslatorThatWouldHaveAnswered)
{
    // Every translator asked itself about every file the tests have, for every type it
    // writes; whenever it recognises one, a roster of it alone, which asks only translators
    // whose signatures the file matches, recognises the file too.
    test::TempDir folder;
    std::vector<std::string> copies = copy_add_ons(folder);
    std::vector<std::string> files;
    for (const char* under : {QUORVEN_SAMPLES_DIR, QUORVEN_TESTS_DIR, QUORVEN_FUZZ_DIR})
        files_under(under, files);
    ASSERT_FALSE(files.empty());
    std::vector<std::string> hidden;
    int recognised = 0;
    for (const std::string& copy : copies) {
        BTranslatorRoster roster;
        roster.SetWarningStream(NULL);
        ASSERT_EQ(roster.AddTranslators(copy.c_str()), 1) << copy;
        BTranslator* translator = roster.TranslatorAt(0);
        ASSERT_NE(translator, nullptr) << copy;
        int32 count = 0;
        const translation_format* outputs = translator->OutputFormats(&count);
        std::vector<uint32> types = {0, B_TRANSLATOR_BITMAP};
        for (int32 i = 0; i < count; i++)
            types.push_back(outputs[i].type);
        for (const std::string& file : files) {
            Bytes bytes = test::read_file(file);
            for (uint32 type : types) {
                BMemoryIO direct(bytes.data(), bytes.size());
                translator_info info;
                if (translator->Identify(&direct, NULL, NULL, &info, type) != B_OK)
                    continue;
                recognised++;
                BMemoryIO asked(bytes.data(), bytes.size());
                if (roster.Identify(&asked, NULL, &info, 0, NULL, type) != B_OK) {
                    char code[B_TYPE_CODE_TEXT_LENGTH];
                    hidden.push_back(std::string(translator->TranslatorName()) + " for " +
                        BTranslatorRoster::TypeCodeText(type, code) + ": " + file);
                }
            }
        }
    }
    EXPECT_GT(recognised, 0);
    EXPECT_EQ(joined(hidden), "");
}

TEST(DescribedAddOns, OnlyTheAddOnsWhoseSignaturesAStreamMatchesAreLoaded)
{
    struct Case {
        const char* name;
        std::string file; // empty: the text below
        const char* loaded;
    };
    const Case cases[] = {
        // Both icon readers recognise an icon; they alone are asked.
        {"an icon", sample("glow-32.ico"), "IconSetTranslator.so Quorven.so"},
        {"a PNG", sample("flag-32.png"), "PNGTranslator.so"},
        // Every translator of the bitmap group reads bitmap streams.
        {"a bitmap stream", sample("gradient-16.bits"),
            "IconSetTranslator.so PNGTranslator.so Quorven.so"},
        {"a text no translator reads", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        std::vector<std::string> copies = copy_add_ons(folder);
        Warnings warnings;
        BTranslatorRoster roster;
        roster.SetWarningStream(warnings.Stream());
        ASSERT_EQ(roster.AddTranslators(folder.Path().c_str()), (int32)copies.size());
        // What the tables answer needs nothing loaded.
        EXPECT_EQ(roster.FindFormat("png"), (uint32)'PNG ');
        EXPECT_EQ(roster.FindFormat("image/x-icon"), (uint32)'ICO ');
        EXPECT_TRUE(roster.WritesFormat('ICO '));
        EXPECT_FALSE(roster.WritesFormat('GIF '));
        EXPECT_EQ(test::spaced(loaded_of(copies)), "");
        Bytes bytes = c.file.empty() ? Bytes{'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'}
                                     : test::read_file(c.file);
        BMemoryIO source(bytes.data(), bytes.size());
        translator_info info;
        EXPECT_EQ(roster.Identify(&source, NULL, &info), c.file.empty() ? B_NO_TRANSLATOR : B_OK);
        EXPECT_EQ(source.Position(), 0) << "the stream is put back";
        EXPECT_EQ(test::spaced(loaded_of(copies)), c.loaded);
        EXPECT_EQ(joined(warnings.Lines()), "");
    }
}

TEST(DescribedAddOns, SignaturesAreMatchedFromTheStreamsPositionAndNoneMatchesAnything)
{
    struct Case {
        const char* name;
        const char* addOn;
        std::string bytes; // the stream, read from offset 3
        status_t identified;
        bool loaded;
    };
    const Case cases[] = {
        // Three bytes before the position, then the signature's "desc".
        {"the signature at the position", DESCRIBED_ADDON, "xyzdesc...", B_OK, true},
        // "desc" at the stream's start, but not at the position.
        {"the signature before the position", DESCRIBED_ADDON, "descxyz...", B_NO_TRANSLATOR,
            false},
        {"a stream shorter than the signature", DESCRIBED_ADDON, "xyzdes", B_NO_TRANSLATOR, false},
        // A translator that declares no signature is asked about every stream.
        {"no signature declared", DESCRIBED_ANYTHING_ADDON, "xyzelse...", B_NO_TRANSLATOR, true},
        {"no signature declared, a stream it reads", DESCRIBED_ANYTHING_ADDON, "xyzdesc...", B_OK,
            true},
    };
    ASSERT_EQ(unsetenv("DESCRIBED_MODE"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Warnings warnings;
        {
            BTranslatorRoster roster;
            roster.SetWarningStream(warnings.Stream());
            ASSERT_EQ(roster.AddTranslators(c.addOn), 1);
            BMemoryIO source(c.bytes.data(), c.bytes.size());
            ASSERT_EQ(source.Seek(3, SEEK_SET), 3);
            translator_info info;
            EXPECT_EQ(roster.Identify(&source, NULL, &info), c.identified);
            EXPECT_EQ(source.Position(), 3) << "the stream is put back";
            EXPECT_EQ(is_loaded(c.addOn), c.loaded);
        }
        EXPECT_EQ(joined(warnings.Lines()), "");
    }
}

TEST(DescribedAddOns, ADescriptionThatCannotBeBelievedIsNoDescription)
{
    // The icon add-on with one field of its note's descriptor changed (offsets from the
    // descriptor's start, as TranslatorDescription.h lays it out): it is loaded when it is
    // found, as an add-on without a note, and works as it always did.
    struct Case {
        const char* name;
        size_t at;    // the word changed, from the descriptor's start; -16 is the note's size
        uint32 value; // what it becomes
    };
    const Case cases[] = {
        {"another layout", 0, 2},
        {"a description of another translator index", 4, 1},
        {"an impossible input count", 12, 5000},
        {"a negative output count", 16, 0xFFFFFFFF},
        {"more signatures than a description may have", 20, 65},
        {"inputs past the note", 24, 0xFFFFFFF0},
        {"outputs at an unaligned offset", 28, 0x235},
        {"signatures past the note", 32, 0x100000},
        {"a note larger than its segment", (size_t)-16, 0x7FFFFFF0},
    };
    Bytes original = test::read_file(std::string(QUORVEN_TRANSLATORS_DIR) + "/Quorven.so");
    size_t descriptor = description_at(original);
    ASSERT_GT(descriptor, 0u);
    auto check = [](const Bytes& changed, const char* name) {
        SCOPED_TRACE(name);
        test::TempDir folder;
        std::string path = folder.File("Quorven.so");
        test::write_file(path, changed);
        Warnings warnings;
        BTranslatorRoster roster;
        roster.SetWarningStream(warnings.Stream());
        EXPECT_EQ(roster.AddTranslators(path.c_str()), 1);
        EXPECT_TRUE(is_loaded(path)) << "loaded when it is found";
        const char* translatorName = NULL;
        EXPECT_EQ(roster.GetTranslatorInfo(roster.TranslatorIDAt(0), &translatorName, NULL, NULL),
            B_OK);
        EXPECT_STREQ(translatorName, "Windows Icon Images");
        Bytes icon = test::read_file(sample("glow-32.ico"));
        BMemoryIO source(icon.data(), icon.size());
        translator_info info;
        EXPECT_EQ(roster.Identify(&source, NULL, &info), B_OK);
        EXPECT_EQ(joined(warnings.Lines()), "");
    };
    for (const Case& c : cases) {
        Bytes changed = original;
        put_word(changed, descriptor + c.at, c.value);
        check(changed, c.name);
    }
    // Texts and signatures that the note's own rules forbid.
    uint32 signatures = word_at(original, descriptor + 32);
    struct Patch {
        const char* name;
        size_t at; // from the descriptor's start
        Bytes bytes;
    };
    const Patch patches[] = {
        {"a name without its end", 36, Bytes(B_TRANSLATOR_DESCRIPTION_TEXT_LENGTH, 'n')},
        {"an info text without its end", 36 + B_TRANSLATOR_DESCRIPTION_TEXT_LENGTH,
            Bytes(B_TRANSLATOR_DESCRIPTION_TEXT_LENGTH, 'i')},
        // The first signature's offset and length words.
        {"a signature of no bytes", signatures + 4, Bytes{0, 0, 0, 0}},
        {"a signature of 17 bytes", signatures + 4, Bytes{17, 0, 0, 0}},
        {"a signature reaching past 256 bytes", signatures, Bytes{0xFD, 0, 0, 0}},
    };
    for (const Patch& p : patches) {
        Bytes changed = original;
        std::copy(p.bytes.begin(), p.bytes.end(), changed.begin() + descriptor + p.at);
        check(changed, p.name);
    }
}

TEST(DescribedAddOns, ATranslatorThatContradictsItsDescriptionIsAbsentFromItsFirstUse)
{
    struct Case {
        int mode;            // DESCRIBED_MODE, as DescribedAddOn.cpp numbers them
        const char* warning; // "": none, the translator is as described
        const char* status;
    };
    const Case cases[] = {
        {0, "", ""},
        {1,
            "make_nth_translator(0) made a translator whose name is not the one its add-on "
            "describes",
            "B_BAD_VALUE"},
        {2, "whose info text is not the one its add-on describes", "B_BAD_VALUE"},
        {3, "whose version is not the one its add-on describes", "B_BAD_VALUE"},
        {4, "whose output table is not the one its add-on describes", "B_BAD_VALUE"},
        {5, "make_nth_translator(0) made no translator, though the add-on describes one",
            "B_BAD_VALUE"},
        {6, "make_nth_translator(0) threw out of translators", "B_ERROR"},
    };
    // "desc" and three bytes: a stream the translator's signature matches.
    const char matching[] = "desc...";
    const char other[] = "else...";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(setenv("DESCRIBED_MODE", std::to_string(c.mode).c_str(), 1), 0);
        Warnings warnings;
        {
            BTranslatorRoster roster;
            roster.SetWarningStream(warnings.Stream());
            roster.SetProgramName("host");
            ASSERT_EQ(roster.AddTranslators(DESCRIBED_ADDON), 1);
            translator_id id = roster.TranslatorIDAt(0);
            const char* name = NULL;
            EXPECT_EQ(roster.GetTranslatorInfo(id, &name, NULL, NULL), B_OK);
            EXPECT_STREQ(name, "Described");
            translator_info info;
            BMemoryIO unmatched(other, 7);
            EXPECT_EQ(roster.Identify(&unmatched, NULL, &info), B_NO_TRANSLATOR);
            EXPECT_FALSE(is_loaded(DESCRIBED_ADDON)) << "no stream for it yet";
            BMemoryIO source(matching, 7);
            BMallocIO out;
            bool described = c.warning[0] == '\0';
            EXPECT_EQ(roster.Identify(&source, NULL, &info), described ? B_OK : B_NO_TRANSLATOR);
            EXPECT_EQ(roster.Translate(&source, NULL, NULL, &out, B_TRANSLATOR_BITMAP),
                described ? B_OK : B_NO_TRANSLATOR);
            EXPECT_EQ(out.BufferLength(), described ? 4u : 0u);
            EXPECT_EQ(roster.CountTranslators(), described ? 1 : 0);
            EXPECT_EQ(roster.GetTranslatorInfo(id, &name, NULL, NULL),
                described ? B_OK : B_NO_TRANSLATOR);
            EXPECT_EQ(roster.WritesFormat(B_TRANSLATOR_BITMAP), described);
            EXPECT_EQ(roster.TranslatorFor(id) != NULL, described);
        }
        std::vector<std::string> lines = warnings.Lines();
        if (c.warning[0] == '\0') {
            EXPECT_EQ(joined(lines), "");
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << joined(lines);
        expect_warning(lines[0], "host", DESCRIBED_ADDON, c.warning, c.status);
    }
    unsetenv("DESCRIBED_MODE");
}

TEST(DescribedAddOns, AnAddOnCutShortAfterTheScanIsCheckedAgainBeforeItIsLoaded)
{
    // The file is found whole, then cut to its first 16 KiB (inside its code) before its
    // translator is needed: the system's loader would die of it, so the roster checks it
    // again and warns.
    test::TempDir folder;
    std::string path = folder.File("Quorven.so");
    Bytes whole = test::read_file(std::string(QUORVEN_TRANSLATORS_DIR) + "/Quorven.so");
    test::write_file(path, whole);
    Warnings warnings;
    {
        BTranslatorRoster roster;
        roster.SetWarningStream(warnings.Stream());
        roster.SetProgramName("host");
        ASSERT_EQ(roster.AddTranslators(path.c_str()), 1);
        test::write_file(path, Bytes(whole.begin(), whole.begin() + 16 * 1024));
        Bytes icon = test::read_file(sample("glow-32.ico"));
        BMemoryIO source(icon.data(), icon.size());
        translator_info info;
        EXPECT_EQ(roster.Identify(&source, NULL, &info), B_NO_TRANSLATOR);
        EXPECT_EQ(roster.CountTranslators(), 0);
        EXPECT_FALSE(is_loaded(path));
    }
    std::vector<std::string> lines = warnings.Lines();
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    expect_warning(lines[0], "host", path, "cut short", "B_BAD_DATA");
}

TEST(DescribedAddOns, ThreadsThatNeedAnAddOnAtOnceLoadItOnce)
{
    test::TempDir folder;
    std::vector<std::string> copies = copy_add_ons(folder);
    Warnings warnings;
    BTranslatorRoster roster;
    roster.SetWarningStream(warnings.Stream());
    ASSERT_EQ(roster.AddTranslators(folder.Path().c_str()), (int32)copies.size());
    Bytes icon = test::read_file(sample("glow-32.ico"));
    const int kThreads = 8;
    std::vector<status_t> identified(kThreads, B_ERROR), translated(kThreads, B_ERROR);
    std::vector<translator_id> chosen(kThreads, 0);
    std::vector<size_t> sizes(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++) {
        threads.emplace_back([&, i] {
            BMemoryIO source(icon.data(), icon.size());
            translator_info info;
            identified[i] = roster.Identify(&source, NULL, &info);
            chosen[i] = info.translator;
            BMallocIO out;
            translated[i] = roster.Translate(&source, &info, NULL, &out, B_TRANSLATOR_BITMAP);
            sizes[i] = out.BufferLength();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; i++) {
        EXPECT_EQ(identified[i], B_OK) << i;
        EXPECT_EQ(translated[i], B_OK) << i;
        EXPECT_EQ(chosen[i], chosen[0]) << i;
        EXPECT_EQ(sizes[i], sizes[0]) << i;
    }
    EXPECT_GT(sizes[0], 32u);
    EXPECT_EQ(roster.CountTranslators(), (int32)copies.size());
    EXPECT_EQ(joined(warnings.Lines()), "");
}
