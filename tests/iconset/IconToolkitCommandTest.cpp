// translate as an icon tool, with every built add-on: cursors written with a hotspot, every
// image listed (plain and as JSON), images chosen by size and extracted into a folder, and
// the usage errors of those options. Each row is a command, its exit status, what it prints
// and what it leaves in the output folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "IconSetFixtures.h"

using namespace test;

namespace {

ProcessResult translate(std::vector<std::string> args)
{
    args.insert(args.begin(), {TRANSLATE_COMMAND, "--addons", ADDON_DIR});
    return run_process(args, "", {"-TRANSLATOR_PATH", "-XDG_CONFIG_HOME"});
}

uint16 u16_at(const Bytes& bytes, size_t at)
{
    return (uint16)(bytes.at(at) | bytes.at(at + 1) << 8);
}

// "cursor 32x32@4,6 16x16@2,3", "icon 16x16", "PNG 32x32", "bits 32x32": what a file is, from
// its bytes.
std::string describe_file(const Bytes& file)
{
    if (file.size() >= 6 && u16_at(file, 0) == 0 &&
        (u16_at(file, 2) == 1 || u16_at(file, 2) == 2)) {
        bool cursor = u16_at(file, 2) == 2;
        std::string text = cursor ? "cursor" : "icon";
        for (uint16 i = 0; i < u16_at(file, 4); i++) {
            size_t at = 6 + 16 * i;
            text += " " + std::to_string(file.at(at) == 0 ? 256 : file.at(at)) + "x" +
                std::to_string(file.at(at + 1) == 0 ? 256 : file.at(at + 1));
            if (cursor)
                text += "@" + std::to_string(u16_at(file, at + 4)) + "," +
                    std::to_string(u16_at(file, at + 6));
        }
        return text;
    }
    if (file.size() > 8 && file[1] == 'P' && file[2] == 'N' && file[3] == 'G') {
        PngHeader header = read_png_header(file);
        return "PNG " + std::to_string(header.width) + "x" + std::to_string(header.height);
    }
    Bitmap bitmap = read_bits(file);
    if (bitmap.valid)
        return "bits " + std::to_string(bitmap.width) + "x" + std::to_string(bitmap.height);
    return "?";
}

class IconToolkitCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two images of 32 pixels, the deeper one second, and one of 16 and 48.
        app = icon_file(
            {bitmap_entry(patterned_bitmap(16, 16, 8)), bitmap_entry(patterned_bitmap(32, 32, 4)),
                bitmap_entry(patterned_bitmap(32, 32, 32, 2)),
                bitmap_entry(patterned_bitmap(48, 48, 32, 3))});
        write_file(dir.File("app.ico"), app);
        IconEntry large = bitmap_entry(patterned_bitmap(32, 32, 32, 4));
        large.planes = 4;       // hotspot x
        large.bitsPerPixel = 6; // hotspot y
        IconEntry small = bitmap_entry(patterned_bitmap(16, 16, 8, 5));
        small.planes = 2;
        small.bitsPerPixel = 3;
        arrow = icon_file({large, small}, 2);
        write_file(dir.File("arrow.cur"), arrow);
        std::vector<uint32> colors;
        for (uint32 i = 0; i < 64 * 64; i++)
            colors.push_back(argb(255, (uint8)(i * 3), (uint8)(i / 64 * 4), (uint8)(i % 64 * 4)));
        write_file(dir.File("logo.png"), rgba_png(64, 64, colors));
        mkdir(dir.File("out").c_str(), 0755);
    }

    // The text with every "@" that starts a name made the path of that file in the folder.
    std::string Placed(const std::string& text) const
    {
        std::string placed;
        for (char c : text)
            placed += c == '@' ? dir.Path() + "/" : std::string(1, c);
        return placed;
    }

    // "name: what it is" for every file in out/, in name order, one a line.
    std::string OutputFolder() const
    {
        std::vector<std::string> names = folder_entries(dir.File("out"));
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& name : names) {
            text += name + ": " + describe_file(read_file(dir.File("out/" + name))) + "\n";
            unlink(dir.File("out/" + name).c_str());
        }
        return text;
    }

    TempDir dir;
    Bytes app, arrow;
};

struct Row {
    std::vector<std::string> args; // "@name" is the file of that name in the test's folder
    int exitStatus;
    std::string out;    // all of standard output
    std::string err;    // all of standard error
    std::string folder; // what out/ holds afterwards
};

const char kUsageTail[] = "Try 'translate --help' for more information.\n";

} // namespace

TEST_F(IconToolkitCommand, CommandsAndWhatTheyGive)
{
    const Row rows[] = {
        // Cursors from a PNG: the hotspot scaled with each image, 0,0 when none is given.
        {{"--hotspot", "5,9", "@logo.png", "@out/logo.cur"}, 0, "", "",
            "logo.cur: cursor 64x64@5,9 48x48@3,6 32x32@2,4 24x24@1,3 16x16@1,2\n"},
        {{"--to", "cur", "--sizes", "32,16", "@logo.png", "@out/a"}, 0, "", "",
            "a: cursor 32x32@0,0 16x16@0,0\n"},
        // A cursor as a cursor is copied; remade at sizes, or with another hotspot, it keeps
        // or takes the hotspot.
        {{"@arrow.cur", "@out/copy.cur"}, 0, "", "", "copy.cur: cursor 32x32@4,6 16x16@2,3\n"},
        {{"--sizes", "16", "@arrow.cur", "@out/small.cur"}, 0, "", "",
            "small.cur: cursor 16x16@2,3\n"},
        {{"--hotspot", "31,0", "@arrow.cur", "@out/moved.cur"}, 0, "", "",
            "moved.cur: cursor 32x32@31,0 24x24@23,0 16x16@15,0\n"},
        // Images by size: the deepest of that size.
        {{"--image", "32x32", "@app.ico", "@out/x.png"}, 0, "", "", "x.png: PNG 32x32\n"},
        {{"--image", "24x24", "@app.ico", "@out/x.png"}, 1, "",
            "translate: @app.ico: has no 24x24 image: its sizes are 16x16, 32x32 and 48x48 "
            "(B_BAD_INDEX)\n",
            ""},
        // Every image into a folder, named after the input, the index and the size.
        {{"--image", "all", "-o", "@out", "@app.ico", "@arrow.cur"}, 0, "", "",
            "app-0-16x16.png: PNG 16x16\napp-1-32x32.png: PNG 32x32\napp-2-32x32.png: PNG 32x32\n"
            "app-3-48x48.png: PNG 48x48\narrow-0-32x32.png: PNG 32x32\n"
            "arrow-1-16x16.png: PNG 16x16\n"},
        {{"--image", "all", "--to", "cur", "-o", "@out", "@arrow.cur"}, 0, "", "",
            "arrow-0-32x32.cur: cursor 32x32@4,6\narrow-1-16x16.cur: cursor 16x16@2,3\n"},
        {{"--image", "all", "--to", "bits", "-o", "@out", "@logo.png"}, 0, "", "",
            "logo-0.bits: bits 64x64\n"},
        // A file that reports no images is one, copied when it is of the output type already.
        {{"--image", "all", "-o", "@out", "@logo.png"}, 0, "", "", "logo-0.png: PNG 64x64\n"},
        // What cannot be.
        {{"--hotspot", "64,0", "@logo.png", "@out/x.cur"}, 2, "",
            "translate: @logo.png: the hotspot 64,0 lies outside this 64 x 64 bitmap "
            "(B_MISMATCHED_VALUES)\n",
            ""},
        {{"--group", "0", "@app.ico", "@out/x.png"}, 1, "",
            "translate: @app.ico: has no groups of images: --group is for Windows programs "
            "(B_BAD_INDEX)\n",
            ""},
        {{"--hotspot", "1,1", "@logo.png", "@out/x.png"}, 2, "",
            std::string("translate: --hotspot is only for cursors: name them with --to cur or an "
                        "OUT ending in .cur\n") +
                kUsageTail,
            ""},
        {{"--hotspot", "1", "@logo.png", "@out/x.cur"}, 2, "",
            std::string("translate: --hotspot takes a pixel as X,Y, two whole numbers from 0 to "
                        "65535\n") +
                kUsageTail,
            ""},
        {{"--image", "all", "@app.ico", "@out/x.png"}, 2, "",
            std::string("translate: --image all writes every image into the folder that -o "
                        "names\n") +
                kUsageTail,
            ""},
        {{"--image", "0x4", "@app.ico", "@out/x.png"}, 2, "",
            std::string("translate: --image takes the number of an image counted from 0, a size "
                        "such as 32x32, or all\n") +
                kUsageTail,
            ""},
        {{"--to", "gif", "@logo.png", "@out/x.gif"}, 2, "",
            std::string("translate: --to gif: no loaded translator writes 'gif '; the types that "
                        "can be written: bits, cur, ico, png\n") +
                kUsageTail,
            ""},
        {{"--json", "@app.ico", "@out/x.png"}, 2, "",
            std::string("translate: --json is only for --identify\n") + kUsageTail, ""},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args;
        for (const std::string& arg : row.args)
            args.push_back(Placed(arg));
        SCOPED_TRACE(testing::PrintToString(args));
        ProcessResult result = translate(args);
        EXPECT_EQ(row.exitStatus, result.exitStatus) << result.err;
        EXPECT_EQ(Placed(row.out), result.out);
        EXPECT_EQ(Placed(row.err), result.err);
        EXPECT_EQ(row.folder, OutputFolder());
    }
}

// --image WxH is the deepest image of the size: image 2 of app.ico, not image 1.
TEST_F(IconToolkitCommand, AnImageBySizeIsTheDeepestOfThatSize)
{
    ProcessResult result = translate({"--image", "32x32", dir.File("app.ico"), dir.File("x.bits")});
    ASSERT_EQ(0, result.exitStatus) << result.err;
    EXPECT_EQ(read_set(app, 2).raw, read_file(dir.File("x.bits")));
    ProcessResult listed = translate({"--identify", "--image", "32x32", dir.File("app.ico")});
    EXPECT_TRUE(contains(listed.out,
        "      1: 32x32, 4 bit, bitmap, 744 bytes\n"
        "    * 2: 32x32, 32 bit, bitmap, 4,264 bytes\n"))
        << listed.out;
}

// Every image one line, the one a conversion gives marked, a cursor's hotspots; as JSON, one
// object a file, a file that cannot be identified with its error.
TEST_F(IconToolkitCommand, TheListingPlainAndAsJson)
{
    ProcessResult plain = translate({"--identify", dir.File("arrow.cur")});
    ASSERT_EQ(0, plain.exitStatus) << plain.err;
    EXPECT_EQ(dir.File("arrow.cur") +
            ": Windows Icon Sets\n"
            "  type 'CUR ' group 'bits' quality 0.60 capability 0.60\n"
            "  name \"Windows cursor, 2 images, 32 \u00d7 32 32 bit\"\n"
            "  MIME \"image/x-win-bitmap\"\n"
            "  images 2, * is the one a conversion gives\n"
            "    * 0: 32x32, 32 bit, bitmap, 4,264 bytes, hotspot 4,6\n"
            "      1: 16x16, 8 bit, bitmap, 1,384 bytes, hotspot 2,3\n",
        plain.out);

    ProcessResult json =
        translate({"--identify", "--json", dir.File("arrow.cur"), dir.File("missing.ico")});
    EXPECT_EQ(1, json.exitStatus);
    EXPECT_EQ("[\n{\"file\":\"" + dir.File("arrow.cur") +
            "\",\"translator\":\"Windows Icon Sets\",\"type\":\"CUR \",\"group\":\"bits\","
            "\"quality\":0.6,\"capability\":0.6,\"name\":\"Windows cursor, 2 images, 32 \u00d7 "
            "32 32 bit\",\"mime\":\"image/x-win-bitmap\",\"image_count\":2,\"default_image\":0,"
            "\"images\":[{\"index\":0,\"width\":32,\"height\":32,\"depth\":32,\"storage\":"
            "\"bitmap\",\"bytes\":4264,\"hotspot\":{\"x\":4,\"y\":6}},{\"index\":1,\"width\":16,"
            "\"height\":16,\"depth\":8,\"storage\":\"bitmap\",\"bytes\":1384,\"hotspot\":{\"x\":2,"
            "\"y\":3}}]},\n{\"file\":\"" +
            dir.File("missing.ico") +
            "\",\"error\":\"cannot open: No such file or "
            "directory\",\"status\":\"B_ENTRY_NOT_FOUND\"}\n]\n",
        json.out);
    EXPECT_EQ("translate: " + dir.File("missing.ico") +
            ": cannot open: No such file or directory (B_ENTRY_NOT_FOUND)\n",
        json.err);

    // A PNG reports no images: its object has none, and no count.
    ProcessResult png = translate({"--identify", "--json", dir.File("logo.png")});
    ASSERT_EQ(0, png.exitStatus) << png.err;
    EXPECT_TRUE(contains(png.out, "\"image_count\":null,\"default_image\":null,\"images\":[]}"))
        << png.out;
}

// Every translator's tables name a type by one MIME string, the one identification reports;
// the one-image icon translator keeps its own strings.
TEST_F(IconToolkitCommand, EveryTableNamesEachTypeByOneMimeString)
{
    const struct {
        bool oneImage; // the rows of the one-image icon translator, "Windows Icon Images"
        const char* type;
        const char* mime;
    } cases[] = {
        {false, "'ICO '", "image/x-icon"},
        {false, "'CUR '", "image/x-win-bitmap"},
        {false, "'bits'", "image/x-be-bitmap"},
        {false, "'PNG '", "image/png"},
        {false, "'ANI '", "application/x-navi-animation"},
        {false, "'PEXE'", "application/vnd.microsoft.portable-executable"},
        {true, "'ICO '", "image/x-icon"},
        {true, "'bits'", "x-be-bitmap"},
    };
    ProcessResult listed = translate({"--list"});
    ASSERT_EQ(0, listed.exitStatus) << listed.err;
    std::string translator;
    std::vector<std::string> lines = lines_of(listed.out);
    bool sawOneImage = false;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] != ' ')
            translator = line;
        size_t mime = line.find("MIME \"");
        if (line.compare(0, 4, "    ") != 0 || mime == std::string::npos)
            continue;
        bool oneImage = translator == "Windows Icon Images";
        sawOneImage = sawOneImage || oneImage;
        std::string type = line.substr(4, 6);
        std::string told = line.substr(mime + 6, line.find('"', mime + 6) - mime - 6);
        std::string expected = "(a type of no row)";
        for (const auto& c : cases) {
            if (c.oneImage == oneImage && type == c.type)
                expected = c.mime;
        }
        EXPECT_EQ(expected, told) << translator << ": " << line;
    }
    EXPECT_TRUE(sawOneImage) << listed.out;
    // Identification says the same of each kind of file.
    const struct {
        const char* file;
        const char* mime;
    } files[] = {
        {"app.ico", "image/x-icon"},
        {"arrow.cur", "image/x-win-bitmap"},
        {"logo.png", "image/png"},
    };
    for (const auto& f : files) {
        ProcessResult result = translate({"--identify", dir.File(f.file)});
        EXPECT_TRUE(contains(result.out, std::string("  MIME \"") + f.mime + "\"\n")) << result.out;
    }
}

// An image whose file would replace an input of the run: that input writes none of its
// images, the input it would replace is kept as it was, and the other inputs are extracted.
TEST_F(IconToolkitCommand, EveryImageNeverReplacesAnInput)
{
    Bytes logo = read_file(dir.File("logo.png"));
    write_file(dir.File("app-3-48x48.png"), logo);
    ProcessResult result = translate({"--image", "all", "-o", dir.Path(), dir.File("app.ico"),
        dir.File("app-3-48x48.png"), dir.File("arrow.cur")});
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ("translate: " + dir.File("app.ico") + ": its output " + dir.File("app-3-48x48.png") +
            " would replace the input " + dir.File("app-3-48x48.png") +
            ", so none of its images is written (B_NOT_ALLOWED)\n",
        result.err);
    EXPECT_EQ(logo, read_file(dir.File("app-3-48x48.png")));
    EXPECT_FALSE(file_exists(dir.File("app-0-16x16.png")));
    EXPECT_EQ("PNG 64x64", describe_file(read_file(dir.File("app-3-48x48-0.png"))));
    EXPECT_EQ("PNG 32x32", describe_file(read_file(dir.File("arrow-0-32x32.png"))));
}
