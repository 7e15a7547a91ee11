// The roster's loading of add-ons from files it cannot trust: shared objects cut short,
// FIFOs, devices, files that are no ELF shared objects, folders it cannot read, and add-ons
// whose make_nth_translator throws, repeats itself or hands out translators that cannot be
// used. Each is skipped with one warning line, and nothing crashes, hangs or leaks.
#include <DataIO.h>
#include <Errors.h>
#include <Translator.h>
#include <TranslatorDescription.h>
#include <TranslatorRoster.h>

#include "AddOnTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <link.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using addon_test::expect_warning;
using addon_test::joined;
using addon_test::MisbehavingAddOn;
using addon_test::Warnings;
using test::Bytes;

// What one run of a roster left behind. added is the raw answer of AddTranslators, so it holds a
// negative error code instead of a count when the path itself cannot be read; count is taken while
// the roster still exists.
struct LoadResult {
    int32 added = 0;
    int32 count = 0;
    std::vector<std::string> warnings;
};

// Runs a fresh roster over a file or folder and returns once that roster is destroyed. Tests that
// count released translators rely on this: by the time load returns, the release has happened.
LoadResult load(const std::string& path)
{
    // Declared outside the inner block so that the stream outlives the roster that writes to it.
    Warnings warnings;
    LoadResult result;
    {
        BTranslatorRoster roster;
        roster.SetWarningStream(warnings.Stream());
        roster.SetProgramName("host");
        result.added = roster.AddTranslators(path.c_str());
        result.count = roster.CountTranslators();
    }
    // Read after the roster is gone, so a line written during its destruction would be counted
    // too.
    result.warnings = warnings.Lines();
    return result;
}

// text as a regular expression that matches it alone.
std::string escaped(const std::string& text)
{
    // Puts a backslash before each character that has a meaning in a pattern: "a.b (X)" becomes
    // "a\.b \(X\)".
    std::string pattern;
    for (char c : text) {
        if (strchr("\\^$.|?*+()[]{}", c) != NULL)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// The first size bytes of a file. A size beyond the end gives the whole file, so a caller that
// needs a real cut has to check the length first.
Bytes cut(const Bytes& bytes, size_t size)
{
    return Bytes(bytes.begin(), bytes.begin() + (size < bytes.size() ? size : bytes.size()));
}

} // namespace

// Fills one folder with cuts of many lengths plus one whole copy, so a single load shows both that
// each cut is refused and that the refusals do not stop the good file from loading.
TEST(AddOnLoading, AnAddOnCutShortAnywhereIsSkippedWithOneWarningEach)
{
    Bytes addOn = test::read_file(QUORVEN_ADDON);
    // The longest cut must be shorter than the add-on; otherwise cut would return a complete file,
    // which loads and gives no warning.
    ASSERT_GT(addOn.size(), 40u * 1024);
    test::TempDir dir;
    // Lengths on both sides of the header's limits: 16 bytes of identification and 64 bytes for a
    // whole 64-bit header.
    std::vector<size_t> sizes = {1, 15, 16, 63, 64, 65, 200, 1000};
    // The step of 1021 is 3 short of 1024, so the cuts drift off round offsets: 1024, 2045, 3066
    // and so on up to 40843. That makes 40 lengths, 48 with those above.
    for (size_t size = 1024; size <= 40 * 1024; size += 1021)
        sizes.push_back(size);
    for (size_t size : sizes) {
        char name[32];
        // Zero-padded to six digits so that order by name is order by size. Unpadded, "cut-1000"
        // would come before "cut-15" and the warnings could not be matched to sizes by index.
        snprintf(name, sizeof(name), "cut-%06zu.so", size);
        test::write_file(dir.File(name), cut(addOn, size));
    }
    test::write_file(dir.File("whole.so"), addOn);

    LoadResult result = load(dir.Path());
    EXPECT_EQ(result.added, 1) << "the whole copy loads";
    EXPECT_EQ(result.count, 1);
    ASSERT_EQ(result.warnings.size(), sizes.size()) << joined(result.warnings);
    // Warning i belongs to sizes[i], which holds because sizes is ascending and the warnings are
    // expected in order of file name.
    for (size_t i = 0; i < sizes.size(); i++) {
        char name[32];
        snprintf(name, sizeof(name), "cut-%06zu.so", sizes[i]);
        SCOPED_TRACE(name);
        // With 15 bytes the identification is incomplete and the file cannot be called ELF at all;
        // from 16 on it is recognised, and the complaint is about what is missing.
        const char* what = sizes[i] < 16 ? "too short for an ELF file" : "cut short";
        expect_warning(result.warnings[i], "host", dir.File(name), what, "B_BAD_DATA");
    }
}

namespace {

// Where the add-on's last segment ends, read from its program headers here.
size_t end_of_segments(const Bytes& file)
{
    ElfW(Ehdr) header;
    // Copied rather than cast, since a byte buffer promises no alignment for the header's fields.
    memcpy(&header, file.data(), sizeof(header));
    // The largest end is kept, not that of the last header, because program headers need not stand
    // in the order of their file offsets.
    size_t end = 0;
    for (int i = 0; i < header.e_phnum; i++) {
        ElfW(Phdr) segment;
        memcpy(&segment, file.data() + header.e_phoff + i * sizeof(segment), sizeof(segment));
        // Uses the size in the file, not in memory: zero-filled data at the end of a segment takes
        // no bytes in the file. An offset of 0x2000 with a file size of 0x300 ends at 0x2300.
        end = std::max(end, (size_t)(segment.p_offset + segment.p_filesz));
    }
    return end;
}

} // namespace

TEST(AddOnLoading, AnAddOnCutRightBehindItsLastSegmentStillLoads)
{
    // What follows the segments (section headers, debugging information) the system's
    // loader never reads; one byte less is one too few.
    Bytes addOn = test::read_file(QUORVEN_ADDON);
    size_t end = end_of_segments(addOn);
    // Something must follow the segments, or the first cut would be the whole file and prove
    // nothing about the bytes behind them.
    ASSERT_LT(end, addOn.size());
    test::TempDir dir;
    test::write_file(dir.File("a-whole-segments.so"), cut(addOn, end));
    // The last byte of the last segment is missing, which pins the limit exactly: end bytes load,
    // end - 1 do not.
    test::write_file(dir.File("b-one-byte-short.so"), cut(addOn, end - 1));
    LoadResult result = load(dir.Path());
    EXPECT_EQ(result.added, 1);
    ASSERT_EQ(result.warnings.size(), 1u) << joined(result.warnings);
    expect_warning(result.warnings[0], "host", dir.File("b-one-byte-short.so"), "cut short",
        "B_BAD_DATA");
}

// Passes the file's own path instead of its folder's, so the same check has to hold when no folder
// is scanned. The warning must also give the length actually found, here 20000.
TEST(AddOnLoading, ACutShortAddOnNamedAloneIsSkippedToo)
{
    test::TempDir dir;
    test::write_file(dir.File("Quorven.so"), cut(test::read_file(QUORVEN_ADDON), 20000));
    LoadResult result = load(dir.File("Quorven.so"));
    EXPECT_EQ(result.added, 0);
    ASSERT_EQ(result.warnings.size(), 1u);
    expect_warning(result.warnings[0], "host", dir.File("Quorven.so"),
        "cut short: a segment runs to byte", "B_BAD_DATA");
    EXPECT_NE(result.warnings[0].find("of a 20000-byte file"), std::string::npos)
        << result.warnings[0];
}

// The letters in front of the names fix the order in which the warnings are expected. The folder
// itself gets no warning, hence three lines for five entries.
TEST(AddOnLoading, OnlyRegularFilesAreLoadedAndNothingWaitsForAFifo)
{
    test::TempDir dir;
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here, so
    // a roster that simply opened it would hang the test.
    ASSERT_EQ(mkfifo(dir.File("a-fifo.so").c_str(), 0600), 0) << strerror(errno);
    // The link's target counts, not the link: it leads to a character device.
    ASSERT_EQ(symlink("/dev/null", dir.File("b-device.so").c_str()), 0);
    // The target was never created, so opening fails with ENOENT, which has its own message and
    // status instead of "not a regular file".
    ASSERT_EQ(symlink(dir.File("missing").c_str(), dir.File("c-dangling.so").c_str()), 0);
    ASSERT_EQ(mkdir(dir.File("d-folder").c_str(), 0700), 0);
    // A complete add-on, so that a search of sub-folders would show in the results.
    test::write_file(dir.File("d-folder/inside.so"), test::read_file(QUORVEN_ADDON));
    test::write_file(dir.File("e-Quorven.so"), test::read_file(QUORVEN_ADDON));

    LoadResult result = load(dir.Path());
    EXPECT_EQ(result.added, 1) << "sub-folders are not searched";
    ASSERT_EQ(result.warnings.size(), 3u) << joined(result.warnings);
    expect_warning(result.warnings[0], "host", dir.File("a-fifo.so"), "not a regular file",
        "B_NOT_ALLOWED");
    expect_warning(result.warnings[1], "host", dir.File("b-device.so"), "not a regular file",
        "B_NOT_ALLOWED");
    expect_warning(result.warnings[2], "host", dir.File("c-dangling.so"),
        "cannot be opened: No such file or directory", "B_ENTRY_NOT_FOUND");

    // A FIFO named on its own, as with translate --addons FIFO.
    result = load(dir.File("a-fifo.so"));
    EXPECT_EQ(result.added, 0);
    ASSERT_EQ(result.warnings.size(), 1u);
    expect_warning(result.warnings[0], "host", dir.File("a-fifo.so"), "not a regular file",
        "B_NOT_ALLOWED");
}

// Each case spoils one property of the header, and the expected text tells which check refused it.
// The offsets and byte values are those of a 64-bit little-endian ELF file.
TEST(AddOnLoading, FilesThatAreNoSharedObjectsOfThisProcessAreSkipped)
{
    // Only the header is kept. The class and byte order must therefore be judged before the
    // length, or these files would be reported as cut short.
    Bytes elf = cut(test::read_file(QUORVEN_ADDON), 64);
    Bytes thirtyTwoBit = elf;
    thirtyTwoBit[4] = 1; // ELFCLASS32
    Bytes bigEndian = elf;
    bigEndian[5] = 2; // ELFDATA2MSB
    // From here on the whole file is used, so that the length is no reason to refuse it. Byte 16
    // is the low byte of the type, which is 3 (ET_DYN) in a shared object.
    Bytes executable = test::read_file(QUORVEN_ADDON);
    executable[16] = 2; // ET_EXEC
    Bytes noProgramHeaders = test::read_file(QUORVEN_ADDON);
    noProgramHeaders[56] = noProgramHeaders[57] = 0; // e_phnum
    Bytes headersPastTheEnd = test::read_file(QUORVEN_ADDON);
    // Byte 39 is the highest of the eight-byte offset: 0x40 would become 0x7F00000000000040, far
    // past the end of any file here.
    headersPastTheEnd[32 + 7] = 0x7F; // e_phoff far beyond the file
    struct Case {
        const char* name;
        Bytes bytes;
        const char* what;
    } const cases[] = {
        {"empty.so", {}, "too short for an ELF file"},
        {"text.so", Bytes(100, 'x'), "not an ELF file"},
        {"class32.so", thirtyTwoBit, "another word size or byte order"},
        {"big-endian.so", bigEndian, "another word size or byte order"},
        {"executable.so", executable, "not a shared object"},
        {"no-program-headers.so", noProgramHeaders, "without program headers"},
        {"headers-past-the-end.so", headersPastTheEnd, "before the end of its program headers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, removed from consideration of the next one.
        test::TempDir dir;
        test::write_file(dir.File(c.name), c.bytes);
        LoadResult result = load(dir.File(c.name));
        EXPECT_EQ(result.added, 0);
        ASSERT_EQ(result.warnings.size(), 1u) << joined(result.warnings);
        expect_warning(result.warnings[0], "host", dir.File(c.name), c.what, "B_BAD_DATA");
    }
}

// This file passes the ELF checks and is refused at the symbol lookup, so the status is
// B_NAME_NOT_FOUND and not B_BAD_DATA.
TEST(AddOnLoading, ASharedObjectWithoutTheEntryPointIsNamedSo)
{
    LoadResult result = load(NOT_AN_ADDON);
    EXPECT_EQ(result.added, 0);
    ASSERT_EQ(result.warnings.size(), 1u);
    expect_warning(result.warnings[0], "host", NOT_AN_ADDON, "no make_nth_translator in it",
        "B_NAME_NOT_FOUND");
}

TEST(AddOnLoading, AFileTheSystemLoaderRefusesSaysWhyInOneLine)
{
    // An add-on that needs a library that is not there. With its description the roster
    // loads it only when a stream matches its translator's signature, and says then why it
    // cannot; with the description's owner renamed it has none and is loaded at once.
    struct Case {
        const char* name;
        bool described;
        int32 added;         // what AddTranslators answers
        size_t scanWarnings; // of the one warning, how many came at the scan
    };
    const Case cases[] = {
        {"described: at first use", true, 1, 0},
        {"without a description: at the scan", false, 0, 1},
    };
    // An icon header of no images: a stream the icon translator's signature matches.
    const uint8 icon[] = {
        0x00, 0x00, // reserved
        0x01, 0x00, // type: icon
        0x00, 0x00, // no images
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        Bytes addOn = test::read_file(QUORVEN_ADDON);
        const std::string needed = "libbe.so";
        // The name is changed in place and keeps its length, so no offset in the file moves and
        // the ELF checks still pass; the system's loader is the first to notice.
        auto at = std::search(addOn.begin(), addOn.end(), needed.begin(), needed.end());
        ASSERT_NE(at, addOn.end());
        *(at + 3) = 'X'; // libXe.so
        if (!c.described) {
            const std::string owner = B_TRANSLATOR_DESCRIPTION_OWNER;
            auto note = std::search(addOn.begin(), addOn.end(), owner.begin(), owner.end() + 1);
            ASSERT_NE(note, addOn.end());
            *note = 'X'; // a note of another owner
        }
        const std::string path = dir.File("Quorven.so");
        test::write_file(path, addOn);
        // Two collectors, so that a line can be assigned to the scan or to the later use.
        Warnings scan, use;
        {
            BTranslatorRoster roster;
            roster.SetWarningStream(scan.Stream());
            roster.SetProgramName("host");
            // A described translator counts as added before its code has been loaded, so the
            // answer is 1 although loading will fail.
            EXPECT_EQ(roster.AddTranslators(path.c_str()), c.added);
            // Switched between the two steps: whatever Identify causes lands in use.
            roster.SetWarningStream(use.Stream());
            BMemoryIO source(icon, sizeof(icon));
            translator_info info;
            // Both cases end alike. The described add-on is loaded here, because the icon header
            // matches, and fails; the other was already dropped at the scan.
            EXPECT_EQ(roster.Identify(&source, NULL, &info), B_NO_TRANSLATOR);
            // Refused by the loader, the translator is absent from then on.
            EXPECT_EQ(roster.CountTranslators(), 0);
        }
        std::vector<std::string> lines = scan.Lines();
        EXPECT_EQ(lines.size(), c.scanWarnings) << joined(lines);
        // Joined so that the next check covers both steps: one line in total, not one from each.
        for (const std::string& line : use.Lines())
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 1u) << joined(lines);
        expect_warning(lines[0], "host", path, "cannot be loaded: libXe.so", "B_ERROR");
        // The line begins with "host: ", so the path first stands at position 6. The search starts
        // beyond that and can find only a second mention.
        EXPECT_EQ(lines[0].find(path, 5 + dir.File("").size()), std::string::npos)
            << "the file is named once: " << lines[0];
    }
}

TEST(AddOnLoading, APathWithoutASlashIsTheFileOfThatName)
{
    // Not a search of the library path, where no Quorven.so is.
    test::TempDir dir;
    test::write_file(dir.File("Quorven.so"), test::read_file(QUORVEN_ADDON));
    // With NULL and 0 the C library allocates a buffer of the needed size, which the caller has to
    // free.
    char* previous = getcwd(NULL, 0);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    // dlopen treats a name without a slash as a library to search for, so the roster has to turn
    // it into a path for this to load.
    LoadResult result = load("Quorven.so");
    // The working directory belongs to the whole process, so it is put back before the results are
    // judged and before other tests run.
    ASSERT_EQ(chdir(previous), 0);
    free(previous);
    EXPECT_EQ(result.added, 1) << joined(result.warnings);
    EXPECT_TRUE(result.warnings.empty()) << joined(result.warnings);
}

// When the path itself is unreadable, AddTranslators answers with the error code in place of a
// count, and still writes one line.
TEST(AddOnLoading, APathThatCannotBeReadGetsOneLine)
{
    LoadResult result = load("/nonexistent/add-ons");
    EXPECT_EQ(result.added, B_ENTRY_NOT_FOUND);
    ASSERT_EQ(result.warnings.size(), 1u);
    expect_warning(result.warnings[0], "host", "/nonexistent/add-ons",
        "cannot be read: No such file or directory", "B_ENTRY_NOT_FOUND");
}

TEST(AddOnLoading, AFolderThatCannotBeListedGetsOneLine)
{
    // Root reads every folder, so the roster runs in a child that has given up root.
    test::TempDir dir;
    test::write_file(dir.File("Quorven.so"), test::read_file(QUORVEN_ADDON));
    // Done after the add-on is written, since a folder without permissions takes no new files from
    // an ordinary user.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0), 0);
    std::string path = dir.Path();
    // The child sets no warning stream, so its line goes to stderr, which is what EXPECT_EXIT
    // matches. The group is given up before the user, because afterwards the right to change it is
    // gone. Exit code 3 means root could not be given up, 4 that AddTranslators gave another
    // answer; _exit ends the child without running the parent's cleanup.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(3);
            BTranslatorRoster roster;
            roster.SetProgramName("host");
            int32 added = roster.AddTranslators(path.c_str());
            _exit(added == B_PERMISSION_DENIED ? 0 : 4);
        },
        ::testing::ExitedWithCode(0),
        escaped("host: " + path +
            ": cannot read the add-on folder: Permission denied (B_PERMISSION_DENIED)\n"));
    // Without its permissions back, the folder could not be listed or emptied by an ordinary user.
    chmod(dir.Path().c_str(), 0700);
}

// Without SetProgramName the warnings carry the running program's own short name. The README also
// shows that a file is tried whatever its name ends in: its 3 bytes are fewer than the 16 needed.
TEST(AddOnLoading, WarningsNameTheProgramAsTheHostSetsIt)
{
    test::TempDir dir;
    test::write_file(dir.File("README"), {'h', 'i', '\n'});
    // The cast gives both list elements the type const char*, which the loop needs to deduce the
    // list.
    for (const char* program : {(const char*)NULL, "translate"}) {
        Warnings warnings;
        {
            BTranslatorRoster roster;
            roster.SetWarningStream(warnings.Stream());
            if (program != NULL)
                roster.SetProgramName(program);
            EXPECT_EQ(roster.AddTranslators(dir.Path().c_str()), 0);
        }
        std::vector<std::string> lines = warnings.Lines();
        ASSERT_EQ(lines.size(), 1u);
        std::string expected = program != NULL ? program : program_invocation_short_name;
        expect_warning(lines[0], expected, dir.File("README"), "too short for an ELF file",
            "B_BAD_DATA");
    }
}

namespace {

// A fresh roster of the misbehaving add-on's two translators identifies a few bytes; picked
// becomes the index of the translator it chose (-1 for neither).
void pick_for_anything(int* picked)
{
    BTranslatorRoster roster;
    // A failing ASSERT only returns from this function, and needs it to return void. That is why
    // the result goes through a pointer and callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(roster.AddTranslators(MISBEHAVING_ADDON), 2);
    const char bytes[] = "anything";
    BMemoryIO source(bytes, sizeof(bytes));
    translator_info info;
    ASSERT_EQ(roster.Identify(&source, NULL, &info), B_OK);
    *picked = -1;
    // Identify reports the roster's ID for the translator, so the index is found by comparing IDs.
    for (int i = 0; i < 2; i++) {
        if (info.translator == roster.TranslatorIDAt(i))
            *picked = i;
    }
}

} // namespace

// The mode selects one misbehaviour of the add-on before each load. Added and destroyed differ on
// purpose: a translator that was made but refused must still be released (mode 4: 0 added, 1
// destroyed), one handed out twice is released once (mode 3), and a throw at index 0 leaves
// nothing to release (mode 2).
TEST(AddOnLoading, TranslatorsThatCannotBeTrustedAreSkippedWithAWarning)
{
    MisbehavingAddOn addOn;
    ASSERT_NE(addOn.mode, nullptr) << dlerror();
    struct Case {
        int mode;
        int32 added;
        const char* what; // NULL: no warning
        const char* status;
        int destroyed; // translators destroyed by the time the roster is gone
    } const cases[] = {
        {0, 2, NULL, NULL, 2},
        {1, 1, "make_nth_translator(1) threw out of translators", "B_ERROR", 1},
        {2, 0, "make_nth_translator(0) threw an exception that is no std::exception", "B_ERROR", 0},
        {3, 1, "make_nth_translator(1) handed out a translator it had handed out before",
            "B_BAD_VALUE", 1},
        {4, 0, "make_nth_translator(0) made a translator that has no name", "B_BAD_VALUE", 1},
        {5, 0, "make_nth_translator(0) made a translator that has no info text", "B_BAD_VALUE", 1},
        {6, 0, "made a translator whose input table declares formats but has no table",
            "B_BAD_VALUE", 1},
        {7, 0, "made a translator whose input table declares an impossible number of formats",
            "B_BAD_VALUE", 1},
        {8, 0, "made a translator whose output table declares an impossible number of formats",
            "B_BAD_VALUE", 1},
        {9, 0, "made a translator that threw no name today when asked who it is", "B_BAD_VALUE", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        *addOn.mode = c.mode;
        *addOn.destroyed = 0;
        // The counter was set to 0 just before, and load returns after the roster is gone, so the
        // count covers this load from start to end.
        LoadResult result = load(MISBEHAVING_ADDON);
        EXPECT_EQ(result.added, c.added);
        EXPECT_EQ(*addOn.destroyed, c.destroyed) << "released once each, never twice";
        if (c.what == NULL) {
            EXPECT_TRUE(result.warnings.empty()) << joined(result.warnings);
            continue;
        }
        ASSERT_EQ(result.warnings.size(), 1u) << joined(result.warnings);
        expect_warning(result.warnings[0], "host", MISBEHAVING_ADDON, c.what, c.status);
    }
    *addOn.mode = 0;
}

// The good translator scores only 0.1 x 0.1 = 0.01, so an improper answer that was merely
// multiplied would often win: 2 x 0.9 is 1.8, and -1 x -1 is 1. Each factor has to be checked
// against its range; checking the product is not enough.
TEST(AddOnLoading, ANanOrOutOfRangeQualityOrCapabilityNeverWins)
{
    MisbehavingAddOn addOn;
    ASSERT_NE(addOn.mode, nullptr) << dlerror();
    *addOn.mode = 0;
    const float nan = NAN;
    const float inf = INFINITY;
    struct Case {
        float quality, capability; // of the translator that must not win
    } const cases[] = {
        {nan, 0.5f},
        {0.5f, nan},
        {nan, nan},
        {2.0f, 0.9f},
        {-1.0f, -1.0f},
        {0.9f, 1.5f},
        {inf, 1.0f},
        {-inf, -inf},
        {1.0f, -0.25f},
    };
    for (const Case& c : cases) {
        // Both positions are tried because comparisons with NaN are false: a NaN that came first
        // might never be displaced, while one that came second would lose by luck.
        for (int bad = 0; bad < 2; bad++) {
            SCOPED_TRACE(std::to_string(c.quality) + " x " + std::to_string(c.capability) +
                " for translator " + std::to_string(bad));
            int good = 1 - bad;
            addOn.quality[bad] = c.quality;
            addOn.capability[bad] = c.capability;
            addOn.quality[good] = 0.1f;
            addOn.capability[good] = 0.1f;
            // Neither index, so a choice that was never made cannot pass for the right one.
            int picked = -1;
            ASSERT_NO_FATAL_FAILURE(pick_for_anything(&picked));
            EXPECT_EQ(picked, good);
        }
    }
    // Leaves both translators with equal, proper scores instead of those of the last case.
    for (int i = 0; i < 2; i++)
        addOn.quality[i] = addOn.capability[i] = 0.5f;
}

TEST(AddOnLoading, ProperScoresStillRankByQualityTimesCapability)
{
    MisbehavingAddOn addOn;
    ASSERT_NE(addOn.mode, nullptr) << dlerror();
    *addOn.mode = 0;
    struct Case {
        // Grouped by property, not by translator: {{0.9, 0.9}, {1.0, 0.8}} sets 0.9 x 1.0 = 0.9
        // for the first against 0.9 x 0.8 = 0.72 for the second.
        float quality[2], capability[2];
        int winner;
    } const cases[] = {
        {{0.0f, 0.1f}, {1.0f, 0.1f}, 1}, // 0 against 0.01
        {{1.0f, 0.9f}, {1.0f, 0.9f}, 0}, // a quality of 1 is in range
        {{0.9f, 0.9f}, {1.0f, 0.8f}, 0}, // and so is a capability of 1
        {{NAN, 0.0f}, {0.5f, 0.0f}, 1},  // and 0, which beats an improper answer
        {{0.5f, 0.5f}, {0.5f, 0.5f}, 0}, // a tie keeps the first
        {{0.0f, 0.0f}, {0.0f, 0.0f}, 0}, // so does a tie at 0
        {{0.3f, 0.6f}, {0.5f, 0.5f}, 1},
    };
    // The scores are set before the roster is built, and each case gets a fresh roster, so no
    // earlier choice can influence a tie.
    for (const Case& c : cases) {
        for (int i = 0; i < 2; i++) {
            addOn.quality[i] = c.quality[i];
            addOn.capability[i] = c.capability[i];
        }
        int picked = -1;
        ASSERT_NO_FATAL_FAILURE(pick_for_anything(&picked));
        EXPECT_EQ(picked, c.winner) << c.quality[0] << " x " << c.capability[0] << " against "
                                    << c.quality[1] << " x " << c.capability[1];
    }
    for (int i = 0; i < 2; i++)
        addOn.quality[i] = addOn.capability[i] = 0.5f;
}
