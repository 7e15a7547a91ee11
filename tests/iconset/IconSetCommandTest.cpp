// The translate command with every built add-on, as a user runs it on icons of several
// images: --identify's count, --image, --sizes, and what is written without them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "IconSetFixtures.h"

using namespace test;

namespace {

// Puts the program and its add-on folder ahead of the test's own arguments, so
// translate({"--identify", file}) runs the command with --addons, ADDON_DIR, --identify and the
// file, in that order. The list is taken by value, so a table's const arguments can be passed and
// stay unchanged.
ProcessResult translate(std::vector<std::string> args)
{
    args.insert(args.begin(), {TRANSLATE_COMMAND, "--addons", ADDON_DIR});
    return run_process(args, "", {"-TRANSLATOR_PATH", "-XDG_CONFIG_HOME"});
}

// The pixel's index sets its colour: every seventh one, from 0 on, has alpha 0, red is the index's
// low eight bits, green the row and blue 99. With side 8, pixel 7 is transparent with red 7 and
// green 0, and pixel 9 is opaque with red 9 and green 1.
Bytes picture_png(uint32 side)
{
    std::vector<uint32> colors;
    for (uint32 i = 0; i < side * side; i++)
        colors.push_back(argb((uint8)(i % 7 == 0 ? 0 : 255), (uint8)i, (uint8)(i / side), 99));
    return rgba_png(side, side, colors);
}

class IconSetCommand : public ::testing::Test {
protected:
    // Runs before each test. The largest image of plain.ico lies in the middle, at index 1, so a
    // choice that took the first or the last image would fail the tests.
    void SetUp() override
    {
        // Three bitmap images, which the one-image translator reads, then a PNG one.
        plain = icon_file({bitmap_entry(patterned_bitmap(16, 16, 8)),
            bitmap_entry(patterned_bitmap(48, 48, 32)), bitmap_entry(patterned_bitmap(32, 32, 4))});
        write_file(dir.File("plain.ico"), plain);
        // The PNG image is the largest of this set and lies at index 1, so the tests that convert
        // without --image need it decoded from inside the icon.
        std::vector<IconEntry> withPng = {bitmap_entry(patterned_bitmap(16, 16, 8)),
            png_entry(64, 64, std::vector<uint32>(64 * 64, argb(200, 1, 2, 3)))};
        png = icon_file(withPng);
        write_file(dir.File("png.ico"), png);
        // The same picture as image 2 of plain.ico, hence 744 bytes in both listings: 40 of
        // header, 64 of palette, 512 of XOR rows and 128 of AND rows.
        write_file(dir.File("one.ico"), icon_file({bitmap_entry(patterned_bitmap(32, 32, 4))}));
    }

    TempDir dir;
    // The bytes of plain.ico and png.ico, kept so that tests can decode them in-process with
    // read_set and compare that with what the command wrote.
    Bytes plain, png;
};

} // namespace

// Every image, one line each, the one a conversion gives marked; bitmap images take their
// header, palette, XOR and AND rows (16 x 16 at 8 bits: 40 + 1,024 + 256 + 64 bytes).
TEST_F(IconSetCommand, IdentifyListsEveryImage)
{
    // The 48 x 48 image at 32 bits takes 40 + 9,216 + 384 = 9,640 bytes, as each AND row of 48
    // bits is padded from 6 to 8 bytes. The expected PNG line stops before its byte count, so the
    // test does not depend on how well the data compresses.
    const struct {
        const char* file;
        const char* translator;
        const char* name;
        const char* images; // the count, and each image
    } cases[] = {
        {"plain.ico", "Windows Icon Sets", "Windows icon, 3 images, 48 \u00d7 48 32 bit",
            "  images 3, * is the one a conversion gives\n"
            "      0: 16x16, 8 bit, bitmap, 1,384 bytes\n"
            "    * 1: 48x48, 32 bit, bitmap, 9,640 bytes\n"
            "      2: 32x32, 4 bit, bitmap, 744 bytes\n"},
        // The one-image translator converts it; the icon set translator reports its image.
        {"one.ico", "Windows Icon Images", "Windows Icon 4 bit image",
            "  images 1, * is the one a conversion gives\n"
            "    * 0: 32x32, 4 bit, bitmap, 744 bytes\n"},
        {"png.ico", "Windows Icon Sets", "Windows icon, 2 images, 64 \u00d7 64 32 bit",
            "  images 2, * is the one a conversion gives\n"
            "      0: 16x16, 8 bit, bitmap, 1,384 bytes\n"
            "    * 1: 64x64, 32 bit, PNG, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ProcessResult result = translate({"--identify", dir.File(c.file)});
        ASSERT_EQ(0, result.exitStatus) << result.err;
        EXPECT_TRUE(contains(result.out, c.translator)) << result.out;
        // The quotes make the whole name match, not just a part of a longer one.
        EXPECT_TRUE(contains(result.out, std::string("name \"") + c.name + "\"")) << result.out;
        EXPECT_TRUE(contains(result.out, c.images)) << result.out;
    }
    // Image 1 is the one a conversion gives anyway, so asking for it leaves the mark where it was.
    // Asking for image 2 below moves the mark and leaves the list the same.
    ProcessResult named = translate({"--identify", "--image", "1", dir.File("plain.ico")});
    ASSERT_EQ(0, named.exitStatus) << named.err;
    EXPECT_TRUE(contains(named.out, "Windows Icon Sets")) << named.out;
    EXPECT_TRUE(contains(named.out, "name \"Windows icon, 3 images, 48 \u00d7 48 32 bit\""))
        << named.out;
    EXPECT_TRUE(contains(named.out, "    * 1: 48x48, 32 bit, bitmap, 9,640 bytes\n")) << named.out;
    ProcessResult third = translate({"--identify", "--image", "2", dir.File("plain.ico")});
    EXPECT_TRUE(contains(third.out,
        "      1: 48x48, 32 bit, bitmap, 9,640 bytes\n"
        "    * 2: 32x32, 4 bit, bitmap, 744 bytes\n"))
        << third.out;
}

TEST_F(IconSetCommand, ImageTakesThatImage)
{
    for (const char* file : {"plain.ico", "png.ico"}) {
        Bytes icon = read_file(dir.File(file));
        // The count comes from the reader, so the loop covers indices 0 to 2 of plain.ico and 0 to
        // 1 of png.ico.
        int32 count = read_set(icon).count;
        for (int32 index = 0; index < count; index++) {
            SCOPED_TRACE(std::string(file) + " " + std::to_string(index));
            std::string out = dir.File("out.bits");
            ProcessResult result =
                translate({"--image", std::to_string(index), dir.File(file), out});
            ASSERT_EQ(0, result.exitStatus) << result.err;
            // The stream must match the in-process decoder byte for byte. Images taken one after
            // the other differ in size, so a file left by the pass before could not match.
            EXPECT_EQ(read_set(icon, index).raw, read_file(out));
        }
    }
    // Through the bitmap stream into a PNG as well.
    ProcessResult result = translate({"--image", "2", dir.File("plain.ico"), dir.File("two.png")});
    ASSERT_EQ(0, result.exitStatus) << result.err;
    // Converts the PNG back to a bitmap stream, the form that read_bits takes apart into colour
    // words.
    ProcessResult back = translate({dir.File("two.png"), dir.File("two.bits")});
    ASSERT_EQ(0, back.exitStatus) << back.err;
    // The PNG keeps transparent pixels as transparent black.
    std::vector<uint32> expected = read_set(plain, 2).bitmap.colors;
    // The decoder gives transparent pixels as 0x00FF00FF, which becomes 0 here to match the PNG.
    // Words with any alpha stay as they are.
    for (uint32& color : expected)
        color = color >> 24 == 0 ? 0 : color;
    EXPECT_EQ(expected, read_bits(read_file(dir.File("two.bits"))).colors);
}

TEST_F(IconSetCommand, WithoutImageEachTranslatorChooses)
{
    std::string out = dir.File("out.bits");
    ASSERT_EQ(0, translate({dir.File("one.ico"), out}).exitStatus);
    EXPECT_EQ(read_set(read_file(dir.File("one.ico")), 0).raw, read_file(out))
        << "the one-image translator: its one image";
    // Image 1 is 48 x 48, between a 16 x 16 and a 32 x 32 image, so neither the first nor the last
    // would pass.
    ASSERT_EQ(0, translate({dir.File("plain.ico"), out}).exitStatus);
    EXPECT_EQ(read_set(plain, 1).raw, read_file(out)) << "the icon set translator: the largest";
    ASSERT_EQ(0, translate({dir.File("png.ico"), out}).exitStatus);
    EXPECT_EQ(read_set(png, 1).raw, read_file(out)) << "the icon set translator: the largest";
}

TEST_F(IconSetCommand, AnImageTheFileLacksIsAnError)
{
    // A PNG holds one image, numbered 0, so 1 is the first number out of range.
    write_file(dir.File("one.png"), picture_png(8));
    write_file(dir.File("notes.txt"), {'h', 'i', '\n'});
    // Each line is the whole of the expected error output, compared for equality, so an additional
    // message would fail the case as well.
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--image", "3", dir.File("plain.ico"), dir.File("x.bits")},
            "translate: " + dir.File("plain.ico") +
                ": there is no image 3: it holds 3 images, counted from 0 (B_BAD_INDEX)\n"},
        {{"--image", "1", dir.File("one.png"), dir.File("x.bits")},
            "translate: " + dir.File("one.png") +
                ": there is no image 1: it holds 1 image, counted from 0 (B_BAD_INDEX)\n"},
        // A file that no translator reads holds no images to count: it is not recognised.
        {{"--image", "1", dir.File("notes.txt"), dir.File("x.bits")},
            "translate: " + dir.File("notes.txt") +
                ": no loaded translator recognises this file (B_NO_TRANSLATOR)\n"},
    };
    for (const auto& c : cases) {
        ProcessResult result = translate(c.args);
        // Status 1 stands for a well-formed request that the file cannot meet; SizesErrors expects
        // 2 where the options themselves are wrong.
        EXPECT_EQ(1, result.exitStatus);
        EXPECT_EQ(c.line, result.err);
        EXPECT_FALSE(file_exists(dir.File("x.bits")));
    }
}

TEST_F(IconSetCommand, SizesAndTheDefaults)
{
    write_file(dir.File("p32.png"), picture_png(32));
    write_file(dir.File("p100.png"), picture_png(100));
    write_file(dir.File("p300.png"), picture_png(300));
    // 100 x 40: a size between its sides fits its longer side.
    write_file(dir.File("wide.png"),
        rgba_png(100, 40, std::vector<uint32>(4000, argb(255, 9, 8, 7))));
    // Without --sizes, a 32 pixel source gives itself alone, a 100 pixel one its own size and the
    // smaller sizes from 64 down, and a 300 pixel one starts at 256. Sizes asked for come out
    // largest first whatever their order, with duplicates dropped, and 200 is left out for a
    // source of 100.
    const struct {
        const char* in;
        std::vector<std::string> options;
        std::vector<uint32> sides;
    } cases[] = {
        {"p32.png", {}, {32}},
        {"p100.png", {}, {100, 64, 48, 32, 24, 16}},
        {"p300.png", {}, {256, 128, 64, 48, 32, 24, 16}},
        {"p32.png", {"--sizes", "16,32"}, {32, 16}},
        {"p32.png", {"--sizes", "32"}, {32}},
        {"p300.png", {"--sizes", "256,24,128,16,16"}, {256, 128, 24, 16}},
        {"p100.png", {"--sizes=20,200"}, {20}},
        {"wide.png", {"--sizes", "64"}, {64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in) + (c.options.empty() ? "" : " " + c.options.back()));
        std::vector<std::string> args = c.options;
        args.push_back(dir.File(c.in));
        args.push_back(dir.File("out.ico"));
        ProcessResult result = translate(args);
        // Stops the test on a failure, since out.ico would otherwise still hold the icon of the
        // case before.
        ASSERT_EQ(0, result.exitStatus) << result.err;
        Bytes icon = read_file(dir.File("out.ico"));
        EXPECT_EQ(c.sides, sides_of(icon));
        // sides_of reads the directory's raw bytes, while read_set counts the images the reader
        // accepts. Equal numbers show that each listed entry can be read.
        EXPECT_EQ((int32)c.sides.size(), read_set(icon).count);
    }
}

TEST_F(IconSetCommand, SizesErrors)
{
    write_file(dir.File("p32.png"), picture_png(32));
    std::string out = dir.File("out.ico");
    // Both sizes exceed 32, so nothing is left to write and the run fails, unlike 20,200 on a 100
    // pixel source, which keeps the 20.
    ProcessResult tooLarge = translate({"--sizes", "64,128", dir.File("p32.png"), out});
    EXPECT_EQ(1, tooLarge.exitStatus);
    EXPECT_EQ("translate: " + dir.File("p32.png") +
            ": every size asked for is larger than this 32 x 32 bitmap (B_BAD_VALUE)\n",
        tooLarge.err);
    EXPECT_FALSE(file_exists(out));
    // Even a single size is refused for PNG output, and as a usage error with status 2.
    ProcessResult toPng = translate({"--sizes", "16", dir.File("p32.png"), dir.File("o.png")});
    EXPECT_EQ(2, toPng.exitStatus);
    EXPECT_TRUE(contains(toPng.err,
        "translate: --sizes: no translator writes 'PNG ' at several "
        "sizes\n"))
        << toPng.err;
    EXPECT_FALSE(file_exists(dir.File("o.png")));
    // An empty list, values just outside 1 to 256, an empty item in the middle or at the end, a
    // letter and a sign. 256 itself is accepted in SizesAndTheDefaults.
    for (const char* list : {"", "0", "257", "16,,32", "16,x", "-16", "16,"}) {
        SCOPED_TRACE(list);
        ProcessResult result = translate({"--sizes", list, dir.File("p32.png"), out});
        EXPECT_EQ(2, result.exitStatus);
        EXPECT_TRUE(contains(result.err, "--sizes takes sizes of 1 to 256 pixels")) << result.err;
    }
    // Text that is no whole number from 0 up is a usage error. A well-formed number that the file
    // lacks, such as 3 for plain.ico, gives status 1 instead.
    for (const char* image : {"", "-1", "x", "1.5"}) {
        SCOPED_TRACE(image);
        ProcessResult result = translate({"--image", image, dir.File("plain.ico"), out});
        EXPECT_EQ(2, result.exitStatus);
        EXPECT_TRUE(contains(result.err, "--image takes the number of an image")) << result.err;
    }
    // --sizes does not go with --identify, nor --image with --list, though --image with --identify
    // is accepted.
    EXPECT_EQ(2, translate({"--identify", "--sizes", "16", dir.File("p32.png")}).exitStatus);
    EXPECT_EQ(2, translate({"--list", "--image", "1"}).exitStatus);
}

// A run over many files gives every file the same request.
TEST_F(IconSetCommand, ARunOverManyFilesTakesTheOptions)
{
    mkdir(dir.File("out").c_str(), 0755);
    write_file(dir.File("a.png"), picture_png(64));
    // At 40 pixels this source is too small for the 48 asked for, so b.ico gets 16 alone while
    // a.ico gets both. The sizes are fitted to each file separately.
    write_file(dir.File("b.png"), picture_png(40));
    ProcessResult result = translate({"--sizes", "16,48", "--to", "ico", "-j", "2", "-o",
        dir.File("out"), dir.File("a.png"), dir.File("b.png")});
    ASSERT_EQ(0, result.exitStatus) << result.err;
    EXPECT_EQ((std::vector<uint32>{48, 16}), sides_of(read_file(dir.File("out/a.ico"))));
    EXPECT_EQ((std::vector<uint32>{16}), sides_of(read_file(dir.File("out/b.ico"))));
    // Output names keep the input's base name and take the extension of the format: plain.ico
    // becomes plain.bits.
    ProcessResult images = translate({"--image", "1", "--to", "bits", "-o", dir.File("out"),
        dir.File("plain.ico"), dir.File("png.ico")});
    ASSERT_EQ(0, images.exitStatus) << images.err;
    EXPECT_EQ(read_set(plain, 1).raw, read_file(dir.File("out/plain.bits")));
    EXPECT_EQ(read_set(png, 1).raw, read_file(dir.File("out/png.bits")));
}

// An icon whose header and directory are sound but whose images are cut off is a damaged
// icon: the line says which image is cut and by how much, and nothing is written.
TEST_F(IconSetCommand, ADamagedIconSaysWhatIsCut)
{
    // plain.ico: three images of 16 (8 bit), 48 (32 bit) and 32 (4 bit) pixels.
    size_t firstImage = 6 + 3 * 16;
    // Cutting at byte 54 keeps the header and three directory entries but no image data, so image
    // 0, which starts there, ends its full 1,384 bytes too late. An empty line marks a case that
    // converts.
    const struct {
        const char* name;
        size_t length;
        std::string line;
    } cases[] = {
        {"every image past the end", firstImage,
            "damaged icon: image 0 ends 1,384 bytes past the end of the file (and 2 more images "
            "are cut)"},
        {"the last image cut by a byte", plain.size() - 1,
            ""}, // the other images are whole: the largest of them converts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.File("cut.ico"), Bytes(plain.begin(), plain.begin() + c.length));
        // Both cases write to cut.png, so the one that converts has to come last; ahead of the
        // other, its output would break the check that nothing was written.
        std::string out = dir.File("cut.png");
        ProcessResult result = translate({dir.File("cut.ico"), out});
        if (c.line.empty()) {
            EXPECT_EQ(0, result.exitStatus) << result.err;
            continue;
        }
        EXPECT_EQ(1, result.exitStatus);
        EXPECT_EQ("translate: " + dir.File("cut.ico") + ": " + c.line + " (B_BAD_DATA)\n",
            result.err);
        EXPECT_FALSE(file_exists(out));
        // Identifying the damaged icon succeeds with status 0, although converting it fails with
        // 1.
        ProcessResult identify = translate({"--identify", dir.File("cut.ico")});
        EXPECT_EQ(0, identify.exitStatus) << identify.err;
        EXPECT_TRUE(contains(identify.out, "Windows icon, damaged: image 0 ends")) << identify.out;
    }
}

// Through the command as in the codec: a bitmap without alpha of its own, brought down to one
// pixel from 255 of which 128 are opaque, is opaque; from 127 of them, transparent.
TEST_F(IconSetCommand, ABitmapWithoutAlphaDownscaledIsOpaqueFromAnAverageOf128)
{
    const uint32 kOpaqueWord = 0xFFC81E3C; // red 200, green 30, blue 60, the fourth byte set
    const uint32 kMagicWord = B_TRANSPARENT_MAGIC_RGBA32;
    // Opaque pixels count 255 and the others 0, so the average alpha over 255 pixels equals the
    // number of opaque ones: 128 x 255 / 255 = 128, just enough, and 127 just too little.
    for (uint32 opaque : {128u, 127u}) {
        SCOPED_TRACE(opaque);
        // The bounds are inclusive: right 254 and bottom 0 give one row of 255 pixels, four bytes
        // each, so the row length and the data size are both 1,020.
        Bytes stream = bits_header(0, 0, 254, 0, 255 * 4, B_RGB32, 255 * 4);
        for (uint32 x = 0; x < 255; x++)
            append_u32le(stream, x < opaque ? kOpaqueWord : kMagicWord);
        write_file(dir.File("in.bits"), stream);
        // The longer side is fitted to the size asked for, so the 255 x 1 row becomes a single
        // pixel.
        ProcessResult written = translate({"--sizes", "1", dir.File("in.bits"), dir.File("1.ico")});
        ASSERT_EQ(0, written.exitStatus) << written.err;
        ProcessResult read = translate({dir.File("1.ico"), dir.File("1.bits")});
        ASSERT_EQ(0, read.exitStatus) << read.err;
        Bytes pixel = read_file(dir.File("1.bits"));
        // 32 bytes of header and 4 of pixel. Stopping here on another size keeps the index 35
        // below inside the buffer.
        ASSERT_EQ(36u, pixel.size()) << "one B_RGBA32 pixel behind the header";
        // The pixel is stored as blue, green, red, alpha, so its alpha is the last byte.
        EXPECT_EQ(opaque == 128 ? 255 : 0, pixel[35]) << "alpha";
    }
}
