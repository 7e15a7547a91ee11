// The translate command with every built add-on, as a user runs it on Windows programs: the
// roster picks the program translator by what the file holds, whatever its name, for a
// bitmap stream, a PNG (through the bitmap stream), an icon and a cursor; --image and
// --identify; a program without icons or a damaged one is refused in one line, and nothing
// is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "WinProgramFixtures.h"

using namespace test;

namespace {

ProcessResult translate(std::vector<std::string> args)
{
    args.insert(args.begin(), {TRANSLATE_COMMAND, "--addons", ADDON_DIR});
    return run_process(args, "", {"-TRANSLATOR_PATH", "-XDG_CONFIG_HOME"});
}

class WinProgramCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<PeResource> resources;
        icon = icon_file({bitmap_entry(large), bitmap_entry(patterned_bitmap(16, 16, 8, 2))});
        IconEntry arrow = bitmap_entry(patterned_bitmap(32, 32, 32, 3));
        arrow.planes = 4;
        arrow.bitsPerPixel = 6;
        cursor = icon_file({arrow}, 2);
        add_icon_group(resources, icon, "APP", 0, 1);
        add_cursor_group(resources, cursor, "", 3, 1);
        // By content, not by name: a screen saver, and a library named as data.
        write_file(dir.File("app.scr"), pe_file(resources).bytes);
        PeOptions exe;
        exe.wide = false;
        exe.library = false;
        write_file(dir.File("setup.dat"), pe_file(resources, exe).bytes);
        std::vector<PeResource> dialog = {{5, "", 102, 1033, Bytes(40, 1)}};
        write_file(dir.File("plain.exe"), pe_file(dialog).bytes);
        Bytes broken = pe_file(resources).bytes;
        put_u16(broken, 64 + 4 + 16, 0);
        write_file(dir.File("broken.dll"), broken);
    }

    TempDir dir;
    IconBitmap large = patterned_bitmap(48, 48, 32);
    Bytes icon, cursor;
};

} // namespace

TEST_F(WinProgramCommand, IdentifyNamesTheProgramAndTheImageItGives)
{
    const struct {
        const char* file;
        const char* lines;
    } cases[] = {
        {"app.scr",
            "  type 'PEXE' group 'bits' quality 0.80 capability 0.80\n"
            "  name \"Windows library (PE32+), 1 icon group, 1 cursor group, 48 \u00d7 48 32 "
            "bit\"\n"
            "  MIME \"application/vnd.microsoft.portable-executable\"\n"
            "  images 3\n"
            "  converts image 0: 48 \u00d7 48, 32 bit\n"},
        {"setup.dat",
            "  name \"Windows program (PE32), 1 icon group, 1 cursor group, 48 \u00d7 48 32 "
            "bit\"\n"},
        {"plain.exe", "  name \"Windows library (PE32+), no icons\"\n  MIME"},
        {"broken.dll", "  name \"Windows program, damaged: the program has no optional header\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ProcessResult result = translate({"--identify", dir.File(c.file)});
        ASSERT_EQ(0, result.exitStatus) << result.err;
        EXPECT_TRUE(contains(result.out, dir.File(c.file) + ": Windows Programs\n")) << result.out;
        EXPECT_TRUE(contains(result.out, c.lines)) << result.out;
    }
    ProcessResult named = translate({"--identify", "--image", "2", dir.File("app.scr")});
    ASSERT_EQ(0, named.exitStatus) << named.err;
    EXPECT_TRUE(contains(named.out, "  converts image 2: 32 \u00d7 32, 32 bit\n")) << named.out;
}

TEST_F(WinProgramCommand, ConvertsToEachFormat)
{
    for (const char* program : {"app.scr", "setup.dat"}) {
        SCOPED_TRACE(program);
        std::string in = dir.File(program);
        ProcessResult result = translate({in, dir.File("out.ico")});
        ASSERT_EQ(0, result.exitStatus) << result.err;
        EXPECT_EQ(rebuilt_file(icon), read_file(dir.File("out.ico")));
        result = translate({in, dir.File("out.cur")});
        ASSERT_EQ(0, result.exitStatus) << result.err;
        EXPECT_EQ(rebuilt_file(cursor), read_file(dir.File("out.cur")));
        result = translate({in, dir.File("out.bits")});
        ASSERT_EQ(0, result.exitStatus) << result.err;
        Bitmap bitmap = read_bits(read_file(dir.File("out.bits")));
        ASSERT_TRUE(bitmap.valid);
        EXPECT_EQ(expected_colors(large), bitmap.colors);
        // A PNG through the bitmap stream, of the largest image or the one named.
        for (const char* image : {"", "1"}) {
            std::vector<std::string> args = {in, dir.File("out.png")};
            if (image[0] != '\0')
                args.insert(args.begin(), {"--image", image});
            result = translate(args);
            ASSERT_EQ(0, result.exitStatus) << result.err;
            PngHeader header = read_png_header(read_file(dir.File("out.png")));
            EXPECT_EQ(image[0] != '\0' ? 16u : 48u, header.width);
        }
    }
}

TEST_F(WinProgramCommand, RefusalsSayWhyAndWriteNothing)
{
    const struct {
        std::vector<std::string> args;
        const char* out;
        const char* line;
    } cases[] = {
        {{"plain.exe", "x.png"}, "x.png", ": has no icons (B_NO_TRANSLATOR)\n"},
        {{"plain.exe", "x.ico"}, "x.ico", ": has no icons (B_NO_TRANSLATOR)\n"},
        {{"broken.dll", "x.png"}, "x.png",
            ": damaged program: the program has no optional header (B_BAD_DATA)\n"},
        {{"--image", "9", "app.scr", "x.png"}, "x.png",
            ": there is no image 9: it holds 3 images, counted from 0 (B_BAD_INDEX)\n"},
        {{"--image", "2", "app.scr", "x.ico"}, "x.ico",
            ": image 2 is a cursor image, which converts to 'CUR ' (B_BAD_INDEX)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> args = c.args;
        args[args.size() - 2] = dir.File(args[args.size() - 2]);
        args.back() = dir.File(args.back());
        ProcessResult result = translate(args);
        EXPECT_EQ(1, result.exitStatus);
        EXPECT_EQ("translate: " + args[args.size() - 2] + c.line, result.err);
        EXPECT_FALSE(file_exists(dir.File(c.out)));
    }
}

// --sizes remakes the program's icon from its largest image, through the bitmap stream.
TEST_F(WinProgramCommand, SizesRemakeTheIcon)
{
    ProcessResult result =
        translate({"--sizes", "32,16", dir.File("app.scr"), dir.File("sizes.ico")});
    ASSERT_EQ(0, result.exitStatus) << result.err;
    EXPECT_EQ((std::vector<uint32>{32, 16}), sides_of(read_file(dir.File("sizes.ico"))));
}

// A run over many files treats programs as every other input: under a budget smaller than
// any file each still converts (one at a time), an output FIFO that nobody reads fails that
// file alone, and an output that is an input stops the run before anything is written.
TEST_F(WinProgramCommand, ARunOverManyProgramsKeepsTheRunsRules)
{
    std::string out = dir.File("out");
    mkdir(out.c_str(), 0755);
    ProcessResult alone = translate({"--to", "ico", dir.File("app.scr"), dir.File("alone.ico")});
    ASSERT_EQ(0, alone.exitStatus) << alone.err;
    ASSERT_EQ(0, mkfifo((out + "/setup.ico").c_str(), 0600));
    ProcessResult result = translate({"--to", "ico", "--memory", "1K", "-j", "3", "-o", out,
        dir.File("app.scr"), dir.File("setup.dat")});
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ("translate: " + out +
            "/setup.ico: no process reads this FIFO, so nothing can be written to it "
            "(B_BUSTED_PIPE)\n",
        result.err);
    EXPECT_EQ(read_file(dir.File("alone.ico")), read_file(out + "/app.ico"));

    // app.scr's icon would replace the icon given beside it.
    write_file(dir.File("app.ico"), icon);
    result = translate({"--to", "ico", "-o", dir.Path(), dir.File("app.scr"), dir.File("app.ico")});
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ("translate: " + dir.File("app.scr") + ": its output " + dir.File("app.ico") +
            " would replace the input " + dir.File("app.ico") +
            ", so nothing is translated (B_NOT_ALLOWED)\n",
        result.err);
    EXPECT_EQ(icon, read_file(dir.File("app.ico")));
}
