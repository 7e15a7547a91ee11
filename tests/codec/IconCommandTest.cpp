// The translate command on icon files, each run a separate process that loads the add-on.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include "IconFixtures.h"

using namespace test;

namespace {

// Callers pass only the arguments; the program's path goes in front of them in this function's own
// copy.
ProcessResult translate(std::vector<std::string> args)
{
    args.insert(args.begin(), TRANSLATE_COMMAND);
    return run_process(args, "", {"-TRANSLATOR_PATH"});
}

// A 16 x 16 image whose first 16 pixels, one full row, are transparent. Up to 8 bits the pixels
// are palette indexes that wrap at the palette's size, so depth 4 repeats 0 to 15; above that they
// are opaque colours.
IconBitmap image_at(uint16 depth)
{
    IconBitmap image;
    image.width = image.height = 16;
    image.depth = depth;
    // i * 9 wraps at 256, but 9 is odd, so even 256 entries all get different reds.
    image.palette = palette_of(depth, [](uint32 i) { return argb(0, (uint8)(i * 9), 40, 200); });
    for (uint32 i = 0; i < 256; i++) {
        image.pixels.push_back(depth <= 8 ? i % (1u << depth) : argb(255, 10, (uint8)i, 30));
        image.transparent.push_back(i < 16);
    }
    // The 32-bit image is stored without mask rows.
    image.storeMask = depth != 32;
    return image;
}

class IconCommand : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so files of the same name in different tests
    // do not meet.
    TempDir dir;
};

TEST_F(IconCommand, IdentifyNamesTheIconsDepth)
{
    for (uint16 depth : {1, 4, 8, 16, 24, 32}) {
        std::string path = dir.File("app" + std::to_string(depth) + ".ico");
        write_file(path, icon_file(image_at(depth)));
        ProcessResult result = translate({"--identify", path});
        EXPECT_EQ(0, result.exitStatus) << result.err;
        EXPECT_TRUE(
            contains(result.out, "name \"Windows Icon " + std::to_string(depth) + " bit image\""))
            << result.out;
        EXPECT_TRUE(contains(result.out, "MIME \"image/x-ico\"")) << result.out;
        EXPECT_TRUE(contains(result.out, "Windows Icon Images")) << result.out;
    }
}

TEST_F(IconCommand, IconToBitsAndBitsToIcon)
{
    Bytes icon = icon_file(image_at(8));
    write_file(dir.File("app.ico"), icon);
    ProcessResult decoded = translate({dir.File("app.ico"), dir.File("app.bits")});
    ASSERT_EQ(0, decoded.exitStatus) << decoded.err;
    // The separate process must write the same bytes as the fixture helper gives for the same
    // icon.
    EXPECT_EQ(decode_icon(icon).raw, read_file(dir.File("app.bits")));

    SourceBitmap bitmap = bitmap32(32, 32, B_RGBA32, std::vector<uint32>(1024, argb(255, 5, 6, 7)));
    write_file(dir.File("square.bits"), bits_stream(bitmap));
    ProcessResult encoded = translate({dir.File("square.bits"), dir.File("square.ico")});
    ASSERT_EQ(0, encoded.exitStatus) << encoded.err;
    EXPECT_EQ(encode_bitmap(bitmap).icon, read_file(dir.File("square.ico")));
    // One opaque colour fits in 1 bit per pixel: 6 + 16 + 40 bytes of headers, 8 of palette, then
    // 32 rows of 4 bytes for the pixels and as many for the mask, 326 in all.
    EXPECT_EQ(326u, read_file(dir.File("square.ico")).size());
}

// With the one-image translator alone; the icon set translator writes these sizes.
TEST_F(IconCommand, ARefusedSizeSaysWhichSizesAnIconTakes)
{
    // Too large, not square, and too small.
    const int32 sizes[][2] = {{64, 64}, {16, 24}, {1, 1}};
    for (const auto& size : sizes) {
        SourceBitmap bitmap =
            bitmap32(size[0], size[1], B_RGBA32, std::vector<uint32>((size_t)size[0] * size[1], 0));
        write_file(dir.File("big.bits"), bits_stream(bitmap));
        ProcessResult result =
            translate({"--addons", QUORVEN_ADDON, dir.File("big.bits"), dir.File("big.ico")});
        EXPECT_EQ(1, result.exitStatus);
        // The refusal must fit on one line that names both the accepted sizes and the size given,
        // and no output file may remain.
        EXPECT_EQ(1, count_lines(result.err)) << result.err;
        EXPECT_TRUE(contains(result.err, "16, 32 or 48 pixels")) << result.err;
        EXPECT_TRUE(contains(result.err, std::to_string(size[0]) + " x " + std::to_string(size[1])))
            << result.err;
        EXPECT_FALSE(file_exists(dir.File("big.ico")));
    }
}

TEST_F(IconCommand, AnUnsupportedColourSpaceIsNoSizeProblem)
{
    // 16 x 16 is an accepted size, so only the colour space can be the reason for refusal.
    SourceBitmap bitmap = bitmap32(16, 16, B_CMYK32, std::vector<uint32>(256, 0));
    write_file(dir.File("cmyk.bits"), bits_stream(bitmap));
    ProcessResult result = translate({dir.File("cmyk.bits"), dir.File("cmyk.ico")});
    EXPECT_EQ(1, result.exitStatus);
    // The newline is part of the match: the message must end there, with no advice on sizes after
    // it.
    EXPECT_TRUE(contains(result.err, "unsupported color space.\n")) << result.err;
    EXPECT_FALSE(contains(result.err, "16, 32 or 48")) << result.err;
}

// A 32-byte stream whose header declares almost 4 GiB of pixel data (32 rows of 128 MiB)
// converts without taking memory for the data that is not there.
TEST_F(IconCommand, DeclaredButAbsentPixelDataCostsNoMemory)
{
    if (access("/usr/bin/time", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/time is not installed";
    // One byte under 128 MiB, so that 32 rows come to 4294967264 bytes, which still fits in 32
    // bits. One byte more per row would wrap the total to 0.
    const uint32 rowBytes = 0x7FFFFFF;
    // The bounds are inclusive, so 0 to 31 makes 32 pixels each way.
    write_file(dir.File("huge.bits"), bits_header(0, 0, 31, 31, rowBytes, B_RGBA32, 32 * rowBytes));
    ProcessResult result = run_process({"/usr/bin/time", "-v", TRANSLATE_COMMAND,
                                           dir.File("huge.bits"), dir.File("huge.ico")},
        "", {"-TRANSLATOR_PATH"});
    // time passes on the exit status of the command it runs, so this checks the conversion itself.
    ASSERT_EQ(0, result.exitStatus) << result.err;
    size_t at = result.err.find("Maximum resident set size (kbytes): ");
    ASSERT_NE(std::string::npos, at) << result.err;
    // The label searched for is 36 characters long, so the number starts right after it.
    long kilobytes = atol(result.err.c_str() + at + 36);
    // atol gives 0 when it finds no number, which would otherwise slip under the limit below.
    EXPECT_GT(kilobytes, 0);
    // The limit is 64 MiB, far below the declared size but with room for the process and its
    // add-ons.
    EXPECT_LT(kilobytes, 64 * 1024);

    // Nothing was there, so every pixel is transparent.
    ParsedIcon icon = parse_icon(read_file(dir.File("huge.ico")));
    ASSERT_TRUE(icon.complete);
    EXPECT_EQ(32, icon.width);
    EXPECT_EQ(1, icon.depth);
    // A set mask bit means transparent; 32 pixels fill exactly 4 bytes per row.
    for (const Bytes& row : icon.maskRows)
        EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF}), row);
}

} // namespace
