// The translate command with every built add-on, as a user runs it on Windows programs: the
// roster picks the program translator by what the file holds, whatever its name, for a
// bitmap stream, a PNG (through the bitmap stream), an icon and a cursor; --image and
// --identify; a program without icons or a damaged one is refused in one line, and nothing
// is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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
            "  images 3, * is the one a conversion gives\n"
            "  group 0: icon, named \"APP\", language 1033, 2 images\n"
            "    * 0: 48x48, 32 bit, bitmap, 9,640 bytes\n"
            "      1: 16x16, 8 bit, bitmap, 1,384 bytes\n"
            "  group 1: cursor, id 3, language 1033, 1 image\n"
            "      2: 32x32, 32 bit, bitmap, 4,264 bytes, hotspot 4,6\n"},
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
    EXPECT_TRUE(contains(named.out, "    * 2: 32x32, 32 bit, bitmap, 4,264 bytes, hotspot 4,6\n"))
        << named.out;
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
        // An image of a file of none is refused in its translator's words.
        {{"--image", "1", "plain.exe", "x.png"}, "x.png", ": has no icons (B_NO_TRANSLATOR)\n"},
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

// --group names a group; --image all writes every image as a PNG, or with an icon output
// every group as the file it was made from (a cursor group as .cur), named after the
// program, the group and its name or id.
TEST_F(WinProgramCommand, GroupsAndEveryImage)
{
    std::string in = dir.File("app.scr");
    std::string out = dir.File("out");
    mkdir(out.c_str(), 0755);
    const struct {
        std::vector<std::string> args;
        int exitStatus;
        std::string err; // after "translate: " and IN when it starts with ':', else all of it
        std::vector<std::pair<std::string, Bytes>> files; // in out/, each with its bytes
        std::vector<std::string> pngs;                    // in out/, PNGs of each size
    } cases[] = {
        {{"--group", "1", in, out + "/one.cur"}, 0, "", {{"one.cur", rebuilt_file(cursor)}}, {}},
        {{"--group", "1", in, out + "/one.png"}, 0, "", {}, {"one.png 32"}},
        {{"--group", "0", in, out + "/x.cur"}, 1,
            ": group 0 is an icon group, which converts to 'ICO ' (B_BAD_INDEX)\n", {}, {}},
        {{"--group", "2", in, out + "/x.png"}, 1,
            ": there is no group 2: it holds 2 groups, counted from 0 (B_BAD_INDEX)\n", {}, {}},
        {{"--image", "all", "-o", out, in}, 0, "", {},
            {"app-0-48x48.png 48", "app-1-16x16.png 16", "app-2-32x32.png 32"}},
        {{"--image", "all", "--group", "1", "-o", out, in}, 0, "", {}, {"app-2-32x32.png 32"}},
        // A program without icons writes nothing and says why.
        {{"--image", "all", "-o", out, dir.File("plain.exe")}, 1,
            "translate: " + dir.File("plain.exe") + ": has no icons (B_NO_TRANSLATOR)\n", {}, {}},
        {{"--image", "all", "--to", "ico", "-o", out, in}, 0, "",
            {{"app-0-APP.ico", rebuilt_file(icon)}, {"app-1-3.cur", rebuilt_file(cursor)}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        ProcessResult result = translate(c.args);
        EXPECT_EQ(c.exitStatus, result.exitStatus);
        EXPECT_EQ(c.err.empty() || c.err[0] != ':' ? c.err : "translate: " + in + c.err,
            result.err);
        std::vector<std::string> expected;
        for (const auto& file : c.files) {
            expected.push_back(file.first);
            EXPECT_EQ(file.second, read_file(out + "/" + file.first)) << file.first;
        }
        for (const std::string& png : c.pngs) {
            std::string name = png.substr(0, png.find(' '));
            expected.push_back(name);
            EXPECT_EQ((uint32)std::stoul(png.substr(png.find(' ') + 1)),
                read_png_header(read_file(out + "/" + name)).width)
                << name;
        }
        std::vector<std::string> written = folder_entries(out);
        std::sort(written.begin(), written.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, written);
        for (const std::string& name : written)
            unlink((out + "/" + name).c_str());
    }
}

TEST_F(WinProgramCommand, TheListingAsJsonNamesEveryGroup)
{
    ProcessResult result = translate({"--identify", "--json", dir.File("app.scr")});
    ASSERT_EQ(0, result.exitStatus) << result.err;
    EXPECT_TRUE(contains(result.out,
        "\"image_count\":3,\"default_image\":0,\"images\":[{\"index\":0,\"width\":48,"
        "\"height\":48,\"depth\":32,\"storage\":\"bitmap\",\"bytes\":9640,\"hotspot\":null,"
        "\"group\":0},{\"index\":1,\"width\":16,\"height\":16,\"depth\":8,\"storage\":"
        "\"bitmap\",\"bytes\":1384,\"hotspot\":null,\"group\":0},{\"index\":2,\"width\":32,"
        "\"height\":32,\"depth\":32,\"storage\":\"bitmap\",\"bytes\":4264,\"hotspot\":{\"x\":4,"
        "\"y\":6},\"group\":1}],\"groups\":[{\"index\":0,\"kind\":\"icon\",\"id\":null,"
        "\"name\":\"APP\",\"language\":1033,\"images\":[0,1]},{\"index\":1,\"kind\":\"cursor\","
        "\"id\":3,\"name\":null,\"language\":1033,\"images\":[2]}]}\n]\n"))
        << result.out;
    // With --group, the group's largest image is the one a conversion gives.
    ProcessResult group = translate({"--identify", "--group", "1", dir.File("app.scr")});
    ASSERT_EQ(0, group.exitStatus) << group.err;
    EXPECT_TRUE(contains(group.out, "    * 2: 32x32, 32 bit, bitmap, 4,264 bytes, hotspot 4,6\n"))
        << group.out;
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
