/*
 * Runs translate as a child process for single conversions and for its queries, and checks exit
 * status, messages and the files left behind. Most tests go through the local translate, which
 * adds the program's name and a clean environment but no add-on folder, so a test that depends on
 * particular add-ons names them itself. The fixture supplies a tiny valid bitmap stream, which
 * tests pass through, cut short or identify. The last test preloads a call log into the process
 * and counts from it how often the input was read to its end.
 */
#include <GraphicsDefs.h>

#include "CommandSupport.h"

#include <gtest/gtest.h>

using command::kCleanEnvironment;
using test::Bytes;
using test::contains;
using test::count_lines;
using test::folder_entries;
using test::ProcessResult;

namespace {

// Only chosen names are taken from the command namespace, because it has a translate and a
// bitmap_stream of its own that differ from the ones here. An environment passed in replaces the
// clean one as a whole.
ProcessResult translate(std::vector<std::string> args, const std::string& input = "",
    std::vector<std::string> environment = kCleanEnvironment)
{
    args.insert(args.begin(), TRANSLATE_COMMAND);
    return test::run_process(args, input, environment);
}

Bytes bitmap_stream()
{
    // The bounds 0, 0, 1, 1 include their last pixel, so this is a 2 x 2 bitmap: 2 pixels of 4
    // bytes make rows of 8, and two rows make the 16 bytes declared. The bytes run from 0x10 to
    // 0x1F, all different, so a swapped or lost one shows.
    Bytes stream = test::bits_header(0, 0, 1, 1, 8, B_RGBA32, 16);
    for (int i = 0; i < 16; i++)
        stream.push_back(uint8(0x10 + i));
    return stream;
}

class TranslateCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        bits = dir.File("in.bits");
        test::write_file(bits, bitmap_stream());
    }
    test::TempDir dir;
    std::string bits;
};

} // namespace

TEST_F(TranslateCommand, HelpAndUsageErrors)
{
    ProcessResult help = translate({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(contains(help.out, "--identify"));
    EXPECT_TRUE(contains(help.out, "TRANSLATOR_PATH"));

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The messages are searched for and not compared whole, so some are only a part of the line.
    // The last two cases have a good input and fail on the output type: one has an extension that
    // names no format, the other an unknown name after --to.
    const Case cases[] = {
        {{}, "expected IN and OUT"},
        {{"only-one"}, "expected IN and OUT"},
        {{"a", "b", "c"}, "expected IN and OUT"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--to"}, "--to needs an argument"},
        {{"--identify"}, "--identify needs at least one file"},
        {{"--list", "x"}, "--list takes no files"},
        {{"--to", "bits", "--list"}, "--to is only for translating"},
        {{bits, dir.File("out.unknown")}, "name it with --to"},
        {{"--to", "no-such-format", bits, dir.File("out")}, "unknown output type"},
    };
    for (const Case& c : cases) {
        ProcessResult result = translate(c.args);
        EXPECT_EQ(result.exitStatus, 2) << c.message;
        EXPECT_TRUE(contains(result.err, c.message)) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
}

TEST_F(TranslateCommand, ListShowsTheLoadedTranslatorAndItsFormats)
{
    ProcessResult result = translate({"--list"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "Windows Icon Images\n"));
    EXPECT_TRUE(contains(result.out, "info: Windows Icon Translator v0.1.0 "));
    EXPECT_TRUE(contains(result.out, "version: 0.1.0 (16, 0x10)"));
    EXPECT_TRUE(contains(result.out,
        "'ICO ' group 'bits' quality 0.50 capability 0.50 MIME "
        "\"image/x-icon\" name \"Windows Icon image\""));
    EXPECT_TRUE(contains(result.out,
        "'bits' group 'bits' quality 1.00 capability 0.90 MIME "
        "\"x-be-bitmap\" name \"Be Bitmap image\""));
}

TEST_F(TranslateCommand, AddOnsComeFromOptionsThenTheEnvironment)
{
    test::TempDir empty;
    ProcessResult none = translate({"--addons", empty.Path(), "--list"});
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_EQ(none.err,
        "translate: " + empty.Path() + ": no translators found (B_NO_TRANSLATOR)\n");

    // The colon at the end adds an empty entry to the path, and the run must still find no
    // translator.
    ProcessResult fromEnvironment =
        translate({"--list"}, "", {"TRANSLATOR_PATH=" + empty.Path() + ":"});
    EXPECT_EQ(fromEnvironment.exitStatus, 1);

    // A folder without translators is no error as long as another one supplies them; the run with
    // both folders in TRANSLATOR_PATH checks the same for the environment.
    ProcessResult both = translate({"--addons", empty.Path(), "--addons", ADDON_DIR, "--list"});
    EXPECT_EQ(both.exitStatus, 0) << both.err;
    ProcessResult environmentDir =
        translate({"--list"}, "", {"TRANSLATOR_PATH=" + empty.Path() + ":" + ADDON_DIR});
    EXPECT_EQ(environmentDir.exitStatus, 0) << environmentDir.err;
}

TEST_F(TranslateCommand, IdentifyDescribesEachFileOrSaysWhyNot)
{
    std::string emptyFile = dir.File("empty");
    test::write_file(emptyFile, {});
    // One good file and three bad ones: the good one is still described on standard output, each
    // bad one gets a line of its own, and any failure makes the status 1.
    ProcessResult result =
        translate({"--identify", bits, dir.File("missing"), dir.Path(), emptyFile});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(contains(result.out, bits + ": Windows Icon Images\n"));
    // The capability and the MIME type are those reported for this file. They differ from the 0.90
    // and x-be-bitmap that the --list test expects for the format.
    EXPECT_TRUE(contains(result.out, "type 'bits' group 'bits' quality 1.00 capability 1.00"));
    EXPECT_TRUE(contains(result.out, "name \"Be Bitmap image\""));
    EXPECT_TRUE(contains(result.out, "MIME \"image/x-be-bitmap\""));
    EXPECT_EQ(count_lines(result.err), 3) << result.err;
    EXPECT_TRUE(contains(result.err,
        "translate: " + dir.File("missing") +
            ": cannot open: No such file or directory (B_ENTRY_NOT_FOUND)\n"));
    EXPECT_TRUE(contains(result.err,
        "translate: " + dir.Path() + ": cannot open: Is a directory (B_IS_A_DIRECTORY)\n"));
    EXPECT_TRUE(contains(result.err,
        "translate: " + emptyFile +
            ": no loaded translator recognises this file (B_NO_TRANSLATOR)\n"));

    EXPECT_EQ(translate({"--identify", bits}).exitStatus, 0);
}

TEST_F(TranslateCommand, PassesABitmapStreamThroughByEveryNameOfTheFormat)
{
    // The empty entry leaves the type to the extension of OUT. The others name it by its code, its
    // MIME type and its full name, and once with the value attached by an equals sign.
    const std::vector<std::vector<std::string>> namings = {
        {},
        {"--to", "bits"},
        {"--to", "x-be-bitmap"},
        {"--to", "Be Bitmap image"},
        {"--to=bits"},
    };
    for (const auto& naming : namings) {
        std::string out = dir.File("out.bits");
        std::vector<std::string> args = naming;
        args.push_back(bits);
        args.push_back(out);
        ProcessResult result = translate(args);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(test::read_file(out), bitmap_stream());
    }
}

TEST_F(TranslateCommand, ReadsStandardInputAndWritesStandardOutput)
{
    Bytes stream = bitmap_stream();
    // Building the string from iterators keeps its zero bytes, which the header contains; a
    // conversion from a C string would stop at the first one.
    std::string input(stream.begin(), stream.end());
    // A dash has no extension to take the type from, so --to is needed here.
    ProcessResult result = translate({"--to", "bits", "-", "-"}, input);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, input);
}

TEST_F(TranslateCommand, AFailedTranslationLeavesNoOutputBehindAndKeepsAnOldOne)
{
    Bytes broken = bitmap_stream();
    broken.resize(broken.size() - 3); // the data ends early: the copy fails
    std::string in = dir.File("broken.bits");
    test::write_file(in, broken);
    std::string out = dir.File("out.bits");

    ProcessResult fresh = translate({in, out});
    command::expect_failed(fresh,
        "translate: " + in +
            ": the pixel data is 3 bytes short "
            "of the 16 bytes its header declares (B_ERROR)\n",
        out);
    EXPECT_EQ(count_lines(fresh.err), 1);

    // The same failing run again, now with a file already at the output: its old content must
    // survive, which a run that emptied the file before translating would destroy.
    test::write_file(out, {'o', 'l', 'd'});
    ProcessResult again = translate({in, out});
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_EQ(test::read_file(out), (Bytes{'o', 'l', 'd'}));

    // Here the input cannot even be opened. The old output still counts among the three entries
    // below.
    ProcessResult missing = translate({dir.File("nope.bits"), out});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_TRUE(contains(missing.err, "B_ENTRY_NOT_FOUND"));

    std::vector<std::string> entries = folder_entries(dir.Path());
    EXPECT_EQ(entries.size(), 3u) << "no temporary files left: in.bits, broken.bits, out.bits";
}

TEST_F(TranslateCommand, RefusesAnOutputFolderThatDoesNotExist)
{
    ProcessResult result = translate({bits, dir.File("no/such/folder/out.bits")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(contains(result.err, "cannot create"));
}

namespace {

// How many times the run read the input to its last byte, as the call log saw its reads:
// identification reads a file's first bytes, a decoding all of it.
int whole_reads(const std::vector<std::string>& calls, off_t size)
{
    int whole = 0;
    for (const std::string& call : calls) {
        long long offset = 0, got = 0;
        // Lines of other calls do not match the format. A read at the end of the file returns 0
        // bytes, and its offset alone equals the size, so got > 0 keeps it out. With a size of
        // 300, "pread 0 64" does not count, "pread 0 300" does, and a decoding in pieces counts
        // once, at its last piece, as in "pread 256 44".
        if (sscanf(call.c_str(), "pread %lld %lld", &offset, &got) == 2 && got > 0 &&
            offset + got == size)
            whole++;
    }
    return whole;
}

} // namespace

// A conversion decodes its input once, also when it fails: a PNG of a few hundred bytes may
// decode to 256 MiB of pixels, and a second decoding only for the words of the error line
// doubled the time and the memory of a refusal.
TEST_F(TranslateCommand, EachConversionDecodesItsInputOnce)
{
    std::string png = dir.File("in.png");
    test::write_file(dir.File("64.bits"), command::bitmap_stream(64, 64));
    ProcessResult made = translate({"--addons", ADDON_DIR, dir.File("64.bits"), png});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    // The size is taken from the finished PNG, since whole_reads recognises a complete reading by
    // the offset at which it ends.
    off_t size = (off_t)test::read_file(png).size();
    // These are paths of single add-on files, so that a case can load exactly these two and not
    // the rest of the folder.
    const std::string quorven = std::string(ADDON_DIR) + "/Quorven.so";
    const std::string pngAddOn = std::string(ADDON_DIR) + "/PNGTranslator.so";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitStatus;
    };
    const Case cases[] = {
        {"to an icon of several sizes", {"--addons", ADDON_DIR, png, dir.File("out.ico")}, 0},
        // 64 pixels is no size of the one-image icon, which alone writes icons here.
        {"refused by the one-image icon writer",
            {"--addons", quorven, "--addons", pngAddOn, png, dir.File("refused.ico")}, 1},
        {"to a bitmap stream", {"--addons", ADDON_DIR, png, dir.File("out.bits")}, 0},
    };
    std::string log = dir.File("calls.log");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log of the case before is removed, so that the count covers one run.
        unlink(log.c_str());
        ProcessResult result = translate(c.args, "",
            command::call_log_environment(
                {"QUORVEN_CALL_LOG=" + log, "QUORVEN_CALL_WATCH=" + png}));
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
        // A count of 2 would mean that the input was decoded again, for instance to word the error
        // of the refused case.
        EXPECT_EQ(whole_reads(command::call_log_lines(log), size), 1);
    }
}
