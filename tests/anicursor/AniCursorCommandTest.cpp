// The translate command with every built add-on, as a user runs it on animated cursors: the
// roster picks the animated cursor translator by what the file holds, for a PNG of the first
// frame or the one --image names and for a frame's cursor; --identify; a damaged file and a
// frame beyond are refused in one line, and nothing is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AniCursorFixtures.h"

using namespace test;

namespace {

ProcessResult translate(std::vector<std::string> args)
{
    args.insert(args.begin(), {TRANSLATE_COMMAND, "--addons", ADDON_DIR});
    return run_process(args, "", {"-TRANSLATOR_PATH", "-XDG_CONFIG_HOME"});
}

class AniCursorCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        frames = {cursor_of(first, 1, 2), cursor_of(patterned_bitmap(48, 48, 8, 2), 3, 4)};
        AniOptions options;
        options.sequence = {1, 0};
        write_file(dir.File("busy.cursor"), ani_file(frames, options).bytes);
        write_file(dir.File("empty.ani"), ani_file({}).bytes);
    }

    TempDir dir;
    IconBitmap first = patterned_bitmap(32, 32, 32);
    std::vector<Bytes> frames;
};

} // namespace

TEST_F(AniCursorCommand, IdentifyNamesTheFramesAndTheOneItGives)
{
    ProcessResult result = translate({"--identify", dir.File("busy.cursor")});
    ASSERT_EQ(0, result.exitStatus) << result.err;
    EXPECT_EQ(dir.File("busy.cursor") +
            ": Animated Cursors\n"
            "  type 'ANI ' group 'bits' quality 0.80 capability 0.80\n"
            "  name \"Windows animated cursor, 2 frames, 2 steps, 32 \u00d7 32 32 bit\"\n"
            "  MIME \"application/x-navi-animation\"\n"
            "  frames 2, * is the one a conversion gives, at its largest image\n"
            "    * frame 0: 1 image\n"
            "        32x32, 32 bit, hotspot 1,2\n"
            "      frame 1: 1 image\n"
            "        48x48, 8 bit, hotspot 3,4\n"
            "  steps 2\n"
            "      step 0: frame 1 for 10 jiffies (167 ms)\n"
            "      step 1: frame 0 for 10 jiffies (167 ms)\n",
        result.out);
    result = translate({"--identify", "--image", "1", dir.File("busy.cursor")});
    ASSERT_EQ(0, result.exitStatus) << result.err;
    EXPECT_TRUE(contains(result.out, "    * frame 1: 1 image\n")) << result.out;
}

TEST_F(AniCursorCommand, ConvertsAFrame)
{
    ProcessResult result = translate({dir.File("busy.cursor"), dir.File("first.bits")});
    ASSERT_EQ(0, result.exitStatus) << result.err;
    Bitmap bitmap = read_bits(read_file(dir.File("first.bits")));
    ASSERT_TRUE(bitmap.valid);
    EXPECT_EQ(expected_colors(first), bitmap.colors);
    result = translate({"--image", "1", dir.File("busy.cursor"), dir.File("second.png")});
    ASSERT_EQ(0, result.exitStatus) << result.err;
    EXPECT_EQ(48u, read_png_header(read_file(dir.File("second.png"))).width);
    result = translate({"--image", "1", dir.File("busy.cursor"), dir.File("second.cur")});
    ASSERT_EQ(0, result.exitStatus) << result.err;
    EXPECT_EQ(frames[1], read_file(dir.File("second.cur")));
}

TEST_F(AniCursorCommand, RefusalsSayWhyAndWriteNothing)
{
    const struct {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {{"empty.ani", "x.png"},
            ": damaged animated cursor: the animated cursor's frame list holds no frames "
            "(B_BAD_DATA)\n"},
        {{"--image", "2", "busy.cursor", "x.png"},
            ": there is no image 2: it holds 2 images, counted from 0 (B_BAD_INDEX)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> args = c.args;
        args[args.size() - 2] = dir.File(args[args.size() - 2]);
        args.back() = dir.File(args.back());
        ProcessResult result = translate(args);
        EXPECT_EQ(1, result.exitStatus);
        EXPECT_EQ("translate: " + args[args.size() - 2] + c.line, result.err);
        EXPECT_FALSE(file_exists(dir.File("x.png")));
    }
}

// --image all writes every frame at its largest image, as a PNG or as the cursor file it is;
// the JSON listing gives the frames' images and the steps.
TEST_F(AniCursorCommand, EveryFrameAndTheListingAsJson)
{
    std::string in = dir.File("busy.cursor");
    std::string out = dir.File("out");
    mkdir(out.c_str(), 0755);
    ProcessResult result = translate({"--image", "all", "-o", out, in});
    ASSERT_EQ(0, result.exitStatus) << result.err;
    EXPECT_EQ(32u, read_png_header(read_file(out + "/busy-0-32x32.png")).width);
    EXPECT_EQ(48u, read_png_header(read_file(out + "/busy-1-48x48.png")).width);
    EXPECT_EQ(2u, folder_entries(out).size());
    result = translate({"--image", "all", "--to", "cur", "-o", out, in});
    ASSERT_EQ(0, result.exitStatus) << result.err;
    EXPECT_EQ(frames[0], read_file(out + "/busy-0-32x32.cur"));
    EXPECT_EQ(frames[1], read_file(out + "/busy-1-48x48.cur"));

    result = translate({"--identify", "--json", in});
    ASSERT_EQ(0, result.exitStatus) << result.err;
    EXPECT_TRUE(contains(result.out,
        "\"frames\":[{\"index\":0,\"images\":[{\"width\":32,\"height\":32,\"depth\":32,"
        "\"hotspot\":{\"x\":1,\"y\":2}}]},{\"index\":1,\"images\":[{\"width\":48,\"height\":48,"
        "\"depth\":8,\"hotspot\":{\"x\":3,\"y\":4}}]}],\"steps\":[{\"frame\":1,\"jiffies\":10,"
        "\"milliseconds\":166.667},{\"frame\":0,\"jiffies\":10,\"milliseconds\":166.667}]}\n]\n"))
        << result.out;
}

// A run over many files treats animated cursors as every other input: under a budget smaller
// than any file each still converts, an output FIFO that nobody reads fails that file alone,
// and an output that is an input stops the run before anything is written.
TEST_F(AniCursorCommand, ARunOverManyCursorsKeepsTheRunsRules)
{
    std::string out = dir.File("out");
    mkdir(out.c_str(), 0755);
    write_file(dir.File("again.ani"), read_file(dir.File("busy.cursor")));
    ProcessResult alone = translate({dir.File("busy.cursor"), dir.File("alone.png")});
    ASSERT_EQ(0, alone.exitStatus) << alone.err;
    ASSERT_EQ(0, mkfifo((out + "/again.png").c_str(), 0600));
    ProcessResult result = translate(
        {"--memory", "1K", "-j", "2", "-o", out, dir.File("busy.cursor"), dir.File("again.ani")});
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ("translate: " + out +
            "/again.png: no process reads this FIFO, so nothing can be written to it "
            "(B_BUSTED_PIPE)\n",
        result.err);
    EXPECT_EQ(read_file(dir.File("alone.png")), read_file(out + "/busy.png"));

    // The cursor's PNG would replace the PNG given beside it.
    write_file(dir.File("busy.png"), read_file(dir.File("alone.png")));
    result =
        translate({"--to", "png", "-o", dir.Path(), dir.File("busy.cursor"), dir.File("busy.png")});
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ("translate: " + dir.File("busy.cursor") + ": its output " + dir.File("busy.png") +
            " would replace the input " + dir.File("busy.png") +
            ", so nothing is translated (B_NOT_ALLOWED)\n",
        result.err);
}
