// The error lines of translate: each names the file it is about, says what failed and why,
// and names the status, as "translate: FILE: what went wrong (STATUS_NAME)".
#include "CommandSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace command;

namespace {

// Describes one failing run of the command. The line must hold everything on standard error,
// closing newline included, because it is compared whole. The name is only a borrowed pointer, so
// the text behind it has to outlive the struct.
struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    std::string line; // the whole of standard error
};

// Because the whole of standard error is compared, an extra warning or a second line fails the
// case as surely as a wrong word. Status 1 sets a failed translation apart from a usage error,
// which exits with 2. The checks are non-fatal, so the remaining cases of a table still run.
void expect_error(const ErrorCase& c, const ProcessResult& result)
{
    // All the tables share these checks, so a failure would show the same source line for every
    // case. The trace adds which case it was.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, c.line);
    // Holds the expected text itself to the common form: a table entry and the command could
    // otherwise agree on a malformed line.
    EXPECT_TRUE(every_line_is_an_error_line(result.err)) << result.err;
    EXPECT_EQ(result.out, "");
}

} // namespace

TEST(TranslateErrors, EachFailureGetsOneLineThatNamesItsFileAndStatus)
{
    test::TempDir dir;
    std::string bits = dir.File("in.bits");
    test::write_file(bits, bitmap_stream(16, 16));
    // Wider or higher than any icon writer takes (the one-image translator's 16, 32 or 48
    // pixels, the icon set translator's 16384).
    std::string odd = dir.File("odd.bits"); // 16385 wide, 16 high
    // Each oversized bitmap breaks the limit on one side only, by a single pixel, so the width
    // check and the height check are each tested alone.
    test::write_file(odd, bitmap_stream(16385, 16));
    std::string tall = dir.File("tall.bits"); // 16 wide, 16385 high
    test::write_file(tall, bitmap_stream(16, 16385));
    std::string text = dir.File("notes.txt");
    test::write_file(text, {'h', 'e', 'l', 'l', 'o', '\n'});
    std::string cut = dir.File("cut.bits"); // data ends 10 bytes early
    Bytes shortened = bitmap_stream(16, 16);
    // 16 x 16 pixels of 4 bytes make 1024 bytes. Cutting 10 leaves the header and 1014 bytes of
    // pixels, while the header still declares 1024, hence "10 bytes short of the 1024 bytes".
    shortened.resize(shortened.size() - 10);
    test::write_file(cut, shortened);
    // Serves twice: as an input that cannot be opened and as an output that cannot be created.
    mkdir(dir.File("folder").c_str(), 0755);
    std::string out = dir.File("out.ico");

    // A failure to open or understand the input names the input, and a failure to create the
    // output names the output, so the cases differ in which path follows "translate: ". In the
    // last one a plain file stands where a folder is needed, which the system reports as "Not a
    // directory" and not as a missing entry.
    const ErrorCase cases[] = {
        {"a missing input", {"--to", "ico", dir.File("missing.bits"), out},
            "translate: " + dir.File("missing.bits") +
                ": cannot open: No such file or directory (B_ENTRY_NOT_FOUND)\n"},
        {"a folder as input", {"--to", "ico", dir.File("folder"), out},
            "translate: " + dir.File("folder") +
                ": cannot open: Is a directory (B_IS_A_DIRECTORY)\n"},
        {"an input no translator knows", {"--to", "ico", text, out},
            "translate: " + text +
                ": no loaded translator recognises this file (B_NO_TRANSLATOR)\n"},
        {"a bitmap too wide for an icon", {"--to", "ico", odd, out},
            "translate: " + odd +
                ": icons are made from bitmaps of at most 16384 pixels a "
                "side, this bitmap is 16385 x 16 (B_BAD_VALUE)\n"},
        {"a bitmap too high", {"--to", "ico", tall, out},
            "translate: " + tall +
                ": icons are made from bitmaps of at most 16384 pixels a "
                "side, this bitmap is 16 x 16385 (B_BAD_VALUE)\n"},
        {"a pass-through whose data ends early", {"--to", "bits", cut, dir.File("out.bits")},
            "translate: " + cut +
                ": the pixel data is 10 bytes "
                "short of the 1024 bytes its header declares (B_ERROR)\n"},
        {"an output folder that does not exist", {"--to", "ico", bits, dir.File("none/out.ico")},
            "translate: " + dir.File("none/out.ico") +
                ": cannot create: No such file or directory (B_ENTRY_NOT_FOUND)\n"},
        {"a folder as output", {"--to", "ico", bits, dir.File("folder")},
            "translate: " + dir.File("folder") +
                ": cannot create: Is a directory (B_IS_A_DIRECTORY)\n"},
        {"a file as the output's folder", {"--to", "ico", bits, bits + "/out.ico"},
            "translate: " + bits +
                "/out.ico: cannot create: Not a directory "
                "(B_NOT_A_DIRECTORY)\n"},
    };
    for (const ErrorCase& c : cases)
        expect_error(c, translate(c.args));
    // The first five cases all name this output, so the check waits until every one of them has
    // run.
    EXPECT_FALSE(test::file_exists(out));
    EXPECT_FALSE(test::file_exists(dir.File("out.bits")));
}

// One run gets three inputs that fail at different stages: recognising the content, opening the
// path, and accepting the kind of file. A failure must not end the run, so three lines are
// expected, in the order of the arguments. /dev/zero has no end, so it has to be refused and not
// read.
TEST(TranslateErrors, IdentifyFailuresHaveTheSameForm)
{
    test::TempDir dir;
    std::string text = dir.File("notes.txt");
    test::write_file(text, {'h', 'i'});
    ProcessResult result = translate({"--identify", text, dir.File("missing"), "/dev/zero"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
        "translate: " + text +
            ": no loaded translator recognises this file (B_NO_TRANSLATOR)\n"
            "translate: " +
            dir.File("missing") +
            ": cannot open: No such file or directory "
            "(B_ENTRY_NOT_FOUND)\n"
            "translate: /dev/zero: cannot read from a character device: Operation not supported "
            "(B_UNSUPPORTED)\n");
    EXPECT_TRUE(every_line_is_an_error_line(result.err));
}

// Two kinds of complaint are expected. A folder that cannot be read gets its own line. The search
// as a whole, which found nothing, gets a second line naming all the folders joined by a colon.
// The temporary folder exists but is empty, so it appears only in that second line.
TEST(TranslateErrors, AddOnFoldersThatGiveNoTranslatorsAreNamed)
{
    test::TempDir dir;
    std::string missing = dir.File("missing");
    // The command is started directly so that the test alone decides which add-on folders are
    // named.
    ProcessResult result = test::run_process({TRANSLATE_COMMAND, "--addons", missing, "--addons",
                                                 dir.Path(), "--list"},
        "", kCleanEnvironment);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
        "translate: " + missing +
            ": cannot be read: No such file or directory "
            "(B_ENTRY_NOT_FOUND)\n"
            "translate: " +
            missing + ":" + dir.Path() +
            ": no translators found "
            "(B_NO_TRANSLATOR)\n");
    EXPECT_TRUE(every_line_is_an_error_line(result.err));
}

// Root is not held back by permission bits, so these cases must run as another user. Where that is
// impossible the test is skipped with the reason, since the expected errors could not occur.
TEST(TranslateErrors, PermissionsAreNamedForAnUnprivilegedUser)
{
    std::string why;
    if (!can_run_as_nobody(why))
        GTEST_SKIP() << why;
    test::TempDir dir;
    // Others need the search permission to reach the files inside. Without it open.bits could not
    // be opened either, and the second case would name its input instead of its output.
    chmod(dir.Path().c_str(), 0755); // nobody may look but not write
    std::string secret = dir.File("secret.bits");
    test::write_file(secret, bitmap_stream(16, 16));
    chmod(secret.c_str(), 0600);
    std::string open = dir.File("open.bits");
    test::write_file(open, bitmap_stream(16, 16));
    // Set explicitly so that the umask of whoever runs the tests cannot make this file unreadable
    // and turn the second case into an input error.
    chmod(open.c_str(), 0644);

    const ErrorCase cases[] = {
        {"an input only root may read", {secret, "/dev/null"},
            "translate: " + secret + ": cannot open: Permission denied (B_PERMISSION_DENIED)\n"},
        {"a folder only root may write", {open, dir.File("out.ico")},
            "translate: " + dir.File("out.ico") +
                ": cannot create: Permission denied (B_PERMISSION_DENIED)\n"},
    };
    for (const ErrorCase& c : cases) {
        std::vector<std::string> args = c.args;
        // The format is given by name because /dev/null has no extension to tell it from. The
        // options go into a copy, as the table is const.
        args.insert(args.begin(), {"--to", "ico"});
        expect_error(c, translate_as_nobody(args));
    }
    // The two entries are secret.bits and open.bits. An output or a temporary file left behind
    // would make it three.
    EXPECT_EQ(folder_entries(dir.Path()).size(), 2u) << "nothing written beside the inputs";
}

// Each cut stream is given once as a file and once on standard input, and the message must differ
// only in the name, "-" for the pipe. Writers that decode the pixels report B_BAD_DATA, while the
// pass-through reports B_ERROR. The size matters: a 16 x 16 bitmap cut short still becomes an
// icon, with only a warning.
TEST(TranslateErrors, ABitmapWhoseDataEndsEarlySaysSoWhereItCannotBeWritten)
{
    test::TempDir dir;
    // 100 pixels a side: the one-image icon translator refuses the size before reading
    // the pixels, and the icon set translator takes it.
    Bytes whole = bitmap_stream(100, 100); // 40000 bytes of pixel data
    struct Case {
        const char* name;
        // Bytes cut from the end of the stream. It may not exceed the stream's length; the largest
        // value used, 40000, removes all the pixels and leaves the header.
        size_t missing;
        std::vector<std::string> options;
        // A file name inside the temporary folder. Its extension picks the format, as no case
        // passes --to.
        const char* out;
        std::string line; // after "translate: IN: "
    };
    const Case cases[] = {
        {"the PNG writer", 10, {}, "out.png",
            "the pixel data is 10 bytes short of the 40000 bytes its header declares "
            "(B_BAD_DATA)\n"},
        {"the icon set writer", 4000, {}, "out.ico",
            "the pixel data is 4000 bytes short of the 40000 bytes its header declares "
            "(B_BAD_DATA)\n"},
        {"the icon set writer, with --sizes", 1, {"--sizes", "16,32"}, "out.ico",
            "the pixel data is 1 bytes short of the 40000 bytes its header declares "
            "(B_BAD_DATA)\n"},
        // One size of the list is larger than the bitmap, one fits: the cause is the data.
        {"the icon set writer, with a size beyond the bitmap among --sizes", 1,
            {"--sizes", "16,200"}, "out.ico",
            "the pixel data is 1 bytes short of the 40000 bytes its header declares "
            "(B_BAD_DATA)\n"},
        {"the pass-through, the header alone", 40000, {}, "out.bits",
            "the pixel data is 40000 bytes short of the 40000 "
            "bytes its header declares (B_ERROR)\n"},
    };
    for (const Case& c : cases) {
        // With 4000 missing, for example, 36000 of the 40000 pixel bytes remain behind an
        // unchanged header.
        Bytes cut(whole.begin(), whole.end() - c.missing);
        std::string in = dir.File("cut.bits");
        test::write_file(in, cut);
        // From the file, and from a pipe, whose size is only known once it is read.
        for (const std::string& from : {in, std::string("-")}) {
            // Kept in a variable because ErrorCase stores only the pointer. A temporary string
            // would be gone before expect_error reads it.
            std::string name = std::string(c.name) + " from " + from;
            std::vector<std::string> args = c.options;
            args.insert(args.end(), {from, dir.File(c.out)});
            ErrorCase expected{name.c_str(), args, "translate: " + from + ": " + c.line};
            // The string is built from iterators because the stream contains zero bytes, at which
            // a conversion from a C string would stop. When the input is the file, standard input
            // is empty.
            expect_error(expected,
                translate(args, from == "-" ? std::string(cut.begin(), cut.end()) : ""));
            EXPECT_FALSE(test::file_exists(dir.File(c.out)));
        }
    }
}

// A file asked for in its own format is copied as it is; one image of it asked for in its
// own format is refused, and the line says why.
TEST(TranslateErrors, AFileOfTheOutputTypeIsCopiedAndOneImageOfItIsNotMadeOver)
{
    test::TempDir dir;
    std::string bits = dir.File("in.bits");
    test::write_file(bits, bitmap_stream(16, 16));
    std::string icon = dir.File("in.ico");
    std::string png = dir.File("in.png");
    std::string pngNamedIcon = dir.File("favicon.ico"); // a PNG under an icon's name
    std::string several = dir.File("several.ico");      // two images, which only the icon set reads
    ASSERT_EQ(translate({bits, icon}).exitStatus, 0);
    ASSERT_EQ(translate({bits, png}).exitStatus, 0);
    ASSERT_EQ(translate({"--to", "png", bits, pngNamedIcon}).exitStatus, 0);
    ASSERT_EQ(translate({"--sizes", "8,16", bits, several}).exitStatus, 0);
    // With -v the command reports the copy on standard error, and that report shows it took the
    // copying path. The paths are repeated outside args so that the files and the message can be
    // checked.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string in, out;
    } copies[] = {
        {"an icon", {"-v", icon, dir.File("out.ico")}, icon, dir.File("out.ico")},
        {"an icon of several images", {"-v", several, dir.File("copy.ico")}, several,
            dir.File("copy.ico")},
        {"a PNG", {"-v", png, dir.File("out.png")}, png, dir.File("out.png")},
        {"a PNG named .ico", {"-v", pngNamedIcon, dir.File("favicon.png")}, pngNamedIcon,
            dir.File("favicon.png")},
        {"named by --to", {"-v", "--to", "image/png", png, dir.File("out")}, png, dir.File("out")},
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(c.name);
        ProcessResult result = translate(c.args);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(test::read_file(c.out), test::read_file(c.in));
        // Derives the expected type from the last four characters of the output path. "out.ico"
        // gives 'ICO '; "favicon.png" and the bare "out" give 'PNG ', which also fits the PNG
        // named favicon.ico, as its content counts and not its name.
        std::string type = c.out.substr(c.out.size() - 4) == ".ico" ? "'ICO '" : "'PNG '";
        EXPECT_EQ(result.err,
            "translate: " + c.in + " -> " + c.out + ": copied unchanged, it is " + type +
                " already\n");
    }
    const std::string why = " and is not made over into its own format: nothing would be "
                            "gained and images could be lost (B_NO_TRANSLATOR)\n";
    // Images are counted from 0, so 1 is the second of the two and does exist. The refusal is
    // therefore about the format and not about a missing image.
    const ErrorCase refused = {"an icon of several images, one of them asked for",
        {"--image", "1", several, dir.File("one.ico")},
        "translate: " + several + ": is 'ICO ' already" + why};
    expect_error(refused, translate(refused.args));
    EXPECT_FALSE(test::file_exists(dir.File("one.ico")));
    // A bitmap stream is passed through as it is.
    EXPECT_EQ(translate({bits, dir.File("out.bits")}).exitStatus, 0);
    EXPECT_EQ(test::read_file(dir.File("out.bits")), test::read_file(bits));
}

// Asking for an image that is not there must give the same line from --identify as from a
// translation, so each case is run both ways against one expected text.
TEST(TranslateErrors, IdentifyOfAnImageTheFileLacksFailsAsTheTranslationDoes)
{
    test::TempDir dir;
    std::string bits = dir.File("in.bits");
    test::write_file(bits, bitmap_stream(32, 32));
    std::string two = dir.File("two.ico");
    std::string one = dir.File("one.ico");
    std::string png = dir.File("one.png");
    ASSERT_EQ(translate({"--sizes", "16,32", bits, two}).exitStatus, 0);
    ASSERT_EQ(translate({bits, one}).exitStatus, 0);
    ASSERT_EQ(translate({bits, png}).exitStatus, 0);
    // Builds the expected line. The caller passes the count as words so that "1 image" and "2
    // images" are both checked.
    auto lacking = [](const std::string& file, int image, const char* holds) {
        return "translate: " + file + ": there is no image " + std::to_string(image) +
            ": it holds " + holds + ", counted from 0 (B_BAD_INDEX)\n";
    };
    struct Case {
        std::string file;
        int image;
        std::string line;
    };
    // Two images have the indexes 0 and 1, so 2 is the first one missing. 2147483647 is the
    // largest 32-bit int, where adding one to the index would overflow. A PNG counts as a file of
    // one image, so its index 1 is missing too.
    const Case cases[] = {
        {two, 2, lacking(two, 2, "2 images")},
        {two, 9, lacking(two, 9, "2 images")},
        {two, 2147483647, lacking(two, 2147483647, "2 images")},
        {one, 1, lacking(one, 1, "1 image")},
        {png, 1, lacking(png, 1, "1 image")},
    };
    for (const Case& c : cases) {
        std::string image = std::to_string(c.image);
        // expect_error also requires empty standard output, so identification may not print a
        // description before it finds that the image is missing.
        ErrorCase identify{"--identify", {"--identify", "--image", image, c.file}, c.line};
        expect_error(identify, translate(identify.args));
        ErrorCase translation{"the translation", {"--image", image, c.file, dir.File("out.bits")},
            c.line};
        expect_error(translation, translate(translation.args));
    }
    // The files that hold the image are described, the others fail, and so does the run.
    ProcessResult mixed = translate({"--identify", "--image", "1", two, one, png});
    EXPECT_EQ(mixed.exitStatus, 1);
    EXPECT_EQ(mixed.err, lacking(one, 1, "1 image") + lacking(png, 1, "1 image"));
    EXPECT_TRUE(test::contains(mixed.out, two + ": ")) << mixed.out;
    // Image 1 is the 16-pixel one although --sizes listed 16 first. Its 1,384 bytes are a 40-byte
    // bitmap header, a palette of 256 x 4 bytes, 256 pixels of one byte and a 64-byte mask.
    EXPECT_TRUE(test::contains(mixed.out, "    * 1: 16x16, 8 bit, bitmap, 1,384 bytes\n"))
        << mixed.out;
    EXPECT_FALSE(test::contains(mixed.out, one + ": ")) << mixed.out;
    // Every file holds an image 0, so the same kind of run succeeds as a whole.
    ProcessResult first = translate({"--identify", "--image", "0", one, png});
    EXPECT_EQ(first.exitStatus, 0) << first.err;
}

// The request itself is impossible whatever the input holds, so it ends with status 2 and the hint
// about --help, and nothing may be written.
TEST(TranslateErrors, SizesForAFormatThatNoWriterMakesAtSizesIsAUsageError)
{
    test::TempDir dir;
    std::string bits = dir.File("in.bits");
    test::write_file(bits, bitmap_stream(32, 32));
    std::string icon = dir.File("in.ico");
    ASSERT_EQ(translate({bits, icon}).exitStatus, 0);
    std::string folder = dir.File("out");
    mkdir(folder.c_str(), 0755);
    struct Case {
        std::vector<std::string> args;
        const char* code;
    };
    // The cases mix icon and bitmap inputs, and outputs named by extension or by --to with a
    // folder, because each route must reach the same refusal.
    const Case cases[] = {
        {{"--sizes", "16", icon, dir.File("out.bits")}, "'bits'"},
        {{"--sizes", "16", bits, dir.File("out.bits")}, "'bits'"},
        {{"--sizes", "16", bits, dir.File("out.png")}, "'PNG '"},
        {{"--sizes", "16", "--to", "bits", "-o", folder, icon}, "'bits'"},
        {{"--sizes", "16", "--to", "png", "-o", folder, icon}, "'PNG '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        ProcessResult result = translate(c.args);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(lines_of(result.err),
            (std::vector<std::string>{std::string("translate: --sizes: no translator writes ") +
                    c.code + " at several sizes",
                "Try 'translate --help' for more information."}));
        EXPECT_EQ(result.out, "");
    }
    // The one-image icon translator alone reads no sizes either.
    ProcessResult alone = test::run_process({TRANSLATE_COMMAND, "--addons", ADDON_DIR "/Quorven.so",
                                                "--sizes", "16", bits, dir.File("out.ico")},
        "", kCleanEnvironment);
    EXPECT_EQ(alone.exitStatus, 2);
    EXPECT_TRUE(test::contains(alone.err,
        "--sizes: no translator writes 'ICO ' at several "
        "sizes"))
        << alone.err;
    // Comparing the full listing also catches temporary files, which a check for each output name
    // would miss.
    EXPECT_EQ(folder_entries(dir.Path()), (std::vector<std::string>{"in.bits", "in.ico", "out"}));
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>());
}

// An icon header that lists no images is an icon to the one-image translator, which reads its
// first directory entry all the same: a file of the header alone, or with bytes that are no
// entry, is recognised and then cannot be read. The line says so in words, not by the status
// alone.
TEST(TranslateErrors, AnIconThatListsNoImagesSaysWhyItCannotBeRead)
{
    test::TempDir dir;
    // reserved 0, type 1 (an icon), 0 images
    const Bytes header = {0, 0, 1, 0, 0, 0};
    Bytes withJunk = header;
    // An icon directory entry takes 16 bytes, so these 40 supply a complete one. Its size and
    // offset both read as 0xA5A5A5A5, far beyond the 46 bytes of the file, so this case fails on
    // the entry's values and not for want of an entry.
    withJunk.insert(withJunk.end(), 40, 0xA5); // no directory entry of any image
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> options;
        const char* out;
    };
    const Case cases[] = {
        {"the header alone, to a PNG", header, {}, "out.png"},
        {"the header alone, to a bitmap stream", header, {}, "out.bits"},
        {"the header alone, remade at sizes", header, {"--sizes", "16"}, "out.ico"},
        {"the header and junk, to a PNG", withJunk, {}, "out.png"},
    };
    std::string in = dir.File("none.ico");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(in, c.file);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {in, dir.File(c.out)});
        // The exact wording is left open here, so expect_error does not fit. The checks pin one
        // line, its start, its status and the presence of an explanation.
        ProcessResult result = translate(args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(test::count_lines(result.err), 1) << result.err;
        EXPECT_TRUE(every_line_is_an_error_line(result.err)) << result.err;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(result.err.rfind("translate: " + in + ": ", 0), 0u) << result.err;
        EXPECT_TRUE(contains(result.err, " (B_BAD_VALUE)\n")) << result.err;
        EXPECT_FALSE(contains(result.err, "Bad value ("))
            << "words, not the status alone: " << result.err;
        EXPECT_FALSE(test::file_exists(dir.File(c.out)));
    }
    // What identification says of it stays as it was.
    test::write_file(in, header);
    // The header is written again first because the last case left the junk in the file.
    // Identification succeeds on the same bytes that cannot be translated.
    ProcessResult identified = translate({"--identify", in});
    EXPECT_EQ(identified.exitStatus, 0) << identified.err;
    EXPECT_TRUE(contains(identified.out, "  name \"Windows Icon 0 bit image\"\n"))
        << identified.out;
}
