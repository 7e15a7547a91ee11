// The translate command with the icon and PNG add-ons, each run a separate process on
// real files in a temporary folder: icons to PNG and back through the bitmap stream, what
// --list and --identify show, and what damaged, truncated and oversized PNGs give.
#include <gtest/gtest.h>

#include <algorithm>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "PngFixtures.h"

using namespace test;

namespace {

// Puts the command in front of the arguments and takes TRANSLATOR_PATH out of its environment, so
// that a value set for the test run does not reach it.
ProcessResult translate(std::vector<std::string> args)
{
    args.insert(args.begin(), TRANSLATE_COMMAND);
    return run_process(args, "", {"-TRANSLATOR_PATH"});
}

// As a set, so the comparison does not depend on the order of the names.
std::set<std::string> files_in(const std::string& folder)
{
    std::vector<std::string> names = folder_entries(folder);
    return std::set<std::string>(names.begin(), names.end());
}

// The depth the icon translator chose, from the icon's first bitmap header.
int icon_depth(const Bytes& icon)
{
    // For an icon file with one entry, the file header takes 6 bytes and the entry 16, so the
    // bitmap header starts at 22; its bit count is 14 bytes in, at 36, low byte first. A file too
    // short to hold it gives -1, which matches no depth.
    return icon.size() >= 38 ? icon[36] | icon[37] << 8 : -1;
}

// A size x size picture: count colours, transparent pixels, and partly transparent ones
// when asked.
std::vector<uint32> picture(uint32 size, uint32 count, bool partial)
{
    std::vector<uint32> colors;
    for (uint32 i = 0; i < size * size; i++) {
        // 7919 is prime and divides none of the counts used, so c takes every value below count
        // before one repeats: with 12 it runs 0, 11, 10 and so on. The factor 37 is odd, so no two
        // values of c below 256 share a red byte.
        uint32 c = i * 7919 % count;
        // Full transparency is decided first: pixel 4 gets alpha 0. Pixel 5 gets 5 + 20 = 25 when
        // partial is set and 255 otherwise. Partial values run from 20 to 219, so they are never
        // mistaken for transparent or opaque.
        uint8 alpha = i % 9 == 4 ? 0 : partial && i % 13 == 5 ? (uint8)(i % 200 + 20) : 255;
        colors.push_back(argb(alpha, (uint8)(c * 37), (uint8)(c / 3), (uint8)(c * 11 + 5)));
    }
    return colors;
}

// A bitmap stream's pixels as the icon decoder gives them back: transparent pixels are the
// magic colour; and as a PNG holds them: transparent black.
std::vector<uint32> transparent_as(std::vector<uint32> colors, uint32 transparent)
{
    // Both spellings of a transparent pixel, alpha 0 with any colour and the magic colour, become
    // the one value given. Other pixels keep all their bits, partial alpha included.
    for (uint32& color : colors) {
        if (color >> 24 == 0 || color == B_TRANSPARENT_MAGIC_RGBA32)
            color = transparent;
    }
    return colors;
}

// gtest makes a new fixture for each test, so each one starts with a folder of its own.
class PngCommand : public ::testing::Test {
protected:
    std::string File(const std::string& name) { return dir.File(name); }
    TempDir dir;
};

} // namespace

TEST_F(PngCommand, ListAndIdentifyShowBothTranslators)
{
    ProcessResult list = translate({"--list"});
    ASSERT_EQ(list.exitStatus, 0) << list.err;
    EXPECT_TRUE(contains(list.out, "Windows Icon Images")) << list.out;
    EXPECT_TRUE(contains(list.out, "PNG Images")) << list.out;
    EXPECT_TRUE(contains(list.out,
        "'PNG ' group 'bits' quality 0.80 capability 0.80 MIME "
        "\"image/png\" name \"PNG image\""))
        << list.out;

    PngLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.bitDepth = 16;
    layout.colorType = 0;
    // Three grey pixels of 16 bits make a row of 6 bytes.
    layout.rows.assign(2, Bytes(6, 0x40));
    write_file(File("grey.png"), png_file(layout));
    write_file(File("grey.bits"), bits_stream(1, 1, 4, B_RGBA32, Bytes(4, 9)));
    ProcessResult identify = translate({"--identify", File("grey.png"), File("grey.bits")});
    ASSERT_EQ(identify.exitStatus, 0) << identify.err;
    EXPECT_TRUE(contains(identify.out,
        File("grey.png") +
            ": PNG Images\n"
            "  type 'PNG ' group 'bits' quality 0.80 capability 0.80\n"
            "  name \"PNG image, 3 \u00d7 2, grey, 16 bit\"\n"
            "  MIME \"image/png\"\n"))
        << identify.out;
    EXPECT_TRUE(contains(identify.out, File("grey.bits") + ": Windows Icon Images\n"))
        << "the icon translator describes bitmap streams, as before\n"
        << identify.out;
}

TEST_F(PngCommand, IconsToPngAndBackKeepEveryPixel)
{
    struct Case {
        const char* name;
        uint32 colors;
        bool partial;
        color_space space;
        int depth;
    };
    // The colour counts steer the icon writer's choice of depth: 2, 12 and 150 fit palettes of 2,
    // 16 and 256 entries, and 900 fits none. Partial transparency needs 32 bits, because an icon's
    // mask can only say shown or not shown.
    const Case cases[] = {
        {"1 bit", 2, false, B_RGBA32, 1},
        {"4 bits", 12, false, B_RGBA32, 4},
        {"8 bits", 150, false, B_RGBA32, 8},
        {"24 bits", 900, false, B_RGB32, 24},
        {"32 bits", 900, true, B_RGBA32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32> colors = picture(32, c.colors, c.partial);
        if (c.space == B_RGB32) {
            // The fourth byte's top bit says opaque in B_RGB32.
            for (uint32& color : colors)
                color = color >> 24 == 0 ? color & 0x00FFFFFF : color | 0xFF000000;
        }
        // 32 pixels of four bytes give the 128 bytes per row.
        write_file(File("source.bits"), bits_stream(32, 32, 128, c.space, rgba32_data(colors)));
        ASSERT_EQ(translate({File("source.bits"), File("app.ico")}).exitStatus, 0);
        Bytes icon = read_file(File("app.ico"));
        ASSERT_EQ(icon_depth(icon), c.depth);
        // The icon's own decoding is the reference for the steps below, not the source picture,
        // because the decoder writes transparent pixels in the magic colour.
        ASSERT_EQ(translate({File("app.ico"), File("direct.bits")}).exitStatus, 0);
        Bitmap direct = read_bits(read_file(File("direct.bits")));
        ASSERT_TRUE(direct.valid);

        ProcessResult toPng = translate({File("app.ico"), File("app.png")});
        ASSERT_EQ(toPng.exitStatus, 0) << toPng.err;
        ASSERT_EQ(translate({File("app.png"), File("png.bits")}).exitStatus, 0);
        Bitmap viaPng = read_bits(read_file(File("png.bits")));
        // Only the transparent pixels are rewritten before comparing, since a PNG gives them back
        // as 0; all others must match bit for bit.
        EXPECT_EQ(viaPng.colors, transparent_as(direct.colors, 0))
            << "the icon's pixels, transparent ones fully transparent black";

        ProcessResult toIcon = translate({File("app.png"), File("again.ico")});
        ASSERT_EQ(toIcon.exitStatus, 0) << toIcon.err;
        ASSERT_EQ(translate({File("again.ico"), File("again.bits")}).exitStatus, 0);
        // Nothing is rewritten here: both sides come from the icon decoder and so spell
        // transparency the same way.
        EXPECT_EQ(read_bits(read_file(File("again.bits"))).colors, direct.colors)
            << "every pixel and its transparency back in the icon";
        // The decoded bitmap need not get the depth its source got, so the expected depth comes
        // from a second icon made from that bitmap rather than from the table.
        ASSERT_EQ(translate({File("direct.bits"), File("direct.ico")}).exitStatus, 0);
        EXPECT_EQ(icon_depth(read_file(File("again.ico"))),
            icon_depth(read_file(File("direct.ico"))))
            << "the depth the decoded icon gets without the PNG";
    }
}

TEST_F(PngCommand, PngsOfEveryIconSizeBecomeIcons)
{
    for (uint32 size : {16u, 32u, 48u}) {
        SCOPED_TRACE(size);
        // Five colours are too many for a palette of two and fit one of 16, hence the "4 bit" name
        // expected below.
        std::vector<uint32> colors = picture(size, 5, false);
        write_file(File("logo.bits"),
            bits_stream(size, size, size * 4, B_RGBA32, rgba32_data(colors)));
        ASSERT_EQ(translate({File("logo.bits"), File("logo.png")}).exitStatus, 0);
        ProcessResult result = translate({File("logo.png"), File("logo.ico")});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
        ProcessResult identify = translate({"--identify", File("logo.ico")});
        EXPECT_TRUE(contains(identify.out, "name \"Windows Icon 4 bit image\"")) << identify.out;
        // Writes over the source stream; the comparison uses the colours still held in memory.
        ASSERT_EQ(translate({File("logo.ico"), File("logo.bits")}).exitStatus, 0);
        EXPECT_EQ(read_bits(read_file(File("logo.bits"))).colors,
            transparent_as(colors, B_TRANSPARENT_MAGIC_RGBA32));
    }
}

// Wider than the one-image translator takes: the icon set translator writes it, fitted to
// 256 pixels first in the directory (its width stored as 0) and six square sizes below.
TEST_F(PngCommand, AWidePngBecomesAnIconOfSeveralSizes)
{
    write_file(File("wide.bits"),
        bits_stream(1100, 24, 4400, B_RGBA32,
            rgba32_data(std::vector<uint32>(1100 * 24, argb(255, 1, 2, 3)))));
    ASSERT_EQ(translate({File("wide.bits"), File("wide.png")}).exitStatus, 0);
    ProcessResult result = translate({File("wide.png"), File("wide.ico")});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    Bytes icon = read_file(File("wide.ico"));
    ASSERT_GE(icon.size(), 6u + 16 * 7);
    EXPECT_EQ(7, icon[4] | icon[5] << 8); // entry_count
    EXPECT_EQ(0, icon[6]);                // the first entry's width: 256
    EXPECT_EQ(6, icon[7]);                // its height: 24 x 256 / 1100, rounded
    EXPECT_EQ(128, icon[6 + 16]);         // the second entry's width and height
    EXPECT_EQ(128, icon[6 + 16 + 1]);
}

TEST_F(PngCommand, DamagedTruncatedAndOversizedPngsLeaveNoOutput)
{
    PngLayout layout;
    layout.width = 4;
    layout.height = 4;
    layout.colorType = 2;
    // Colour type 2 holds three bytes a pixel, so four pixels fill 12.
    layout.rows.assign(4, Bytes(12, 0x33));
    Bytes good = png_file(layout);
    // The offsets are those of IHDR, IDAT and IEND in turn; the damaged byte and both cuts are
    // placed by them.
    std::vector<size_t> chunks = chunk_offsets(good);
    Bytes badCrc = good;
    badCrc[chunks[2] - 1] ^= 0xFF; // the last byte of IDAT's CRC
    // Put together by hand with valid chunks but only ten bytes of pixel data, far too few for
    // 20000 x 2. B_BAD_VALUE therefore means that the width was refused first; judging the data
    // first would give B_BAD_DATA.
    Bytes oversized = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& chunk : {png_chunk("IHDR", ihdr_data(20000, 2, 8, 6)),
             png_chunk("IDAT", zlib_compressed(Bytes(10, 0))), png_chunk("IEND", {})})
        oversized.insert(oversized.end(), chunk.begin(), chunk.end());

    struct Case {
        const char* name;
        Bytes png;
        const char* status;
    };
    // The first cut keeps 20 bytes of the IDAT chunk, which is past the 8 of its length and type.
    // The second ends exactly on a chunk boundary, so each chunk present is whole and only the
    // missing IEND tells.
    const Case cases[] = {
        {"cut short inside IDAT", Bytes(good.begin(), good.begin() + chunks[1] + 20), "B_BAD_DATA"},
        {"cut short before IEND", Bytes(good.begin(), good.begin() + chunks[2]), "B_BAD_DATA"},
        {"a damaged IDAT", badCrc, "B_BAD_DATA"},
        {"20000 pixels wide", oversized, "B_BAD_VALUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(File("in.png"), c.png);
        // One output is the bitmap stream itself, the other an icon that has to be made by way of
        // it.
        for (const char* out : {"out.bits", "out.ico"}) {
            ProcessResult result = translate({File("in.png"), File(out)});
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_TRUE(contains(result.err, c.status)) << result.err;
            // The folder is not emptied between runs, so a file left by one run would also fail
            // the checks after it.
            EXPECT_EQ(files_in(dir.Path()), std::set<std::string>{"in.png"})
                << "no output and no temporary file";
        }
    }
}

TEST_F(PngCommand, TheColourMapIsTheIconEncodersMap)
{
    // Each of the 256 indices appears once in a 16 x 16 picture of one byte a pixel, so the pixel
    // at position i shows the colour of index i.
    Bytes indices;
    for (uint32 i = 0; i < 256; i++)
        indices.push_back((uint8)i);
    write_file(File("map.bits"), bits_stream(16, 16, 16, B_CMAP8, indices));
    ASSERT_EQ(translate({File("map.bits"), File("map.ico")}).exitStatus, 0);
    ASSERT_EQ(translate({File("map.bits"), File("map.png")}).exitStatus, 0);
    ASSERT_EQ(translate({File("map.ico"), File("ico.bits")}).exitStatus, 0);
    ASSERT_EQ(translate({File("map.png"), File("png.bits")}).exitStatus, 0);
    std::vector<uint32> fromIcon = read_bits(read_file(File("ico.bits"))).colors;
    std::vector<uint32> fromPng = read_bits(read_file(File("png.bits"))).colors;
    ASSERT_EQ(fromIcon.size(), 256u);
    EXPECT_EQ(transparent_as(fromIcon, 0), fromPng);
    EXPECT_EQ(fromPng[255], 0u) << "the transparent index";
    // Opaque black is 0xFF000000 and does not count as 0, so this proves that index 255 is the
    // only transparent one.
    EXPECT_EQ(std::count(fromPng.begin(), fromPng.end(), 0u), 1);
}

TEST_F(PngCommand, APngToPngOrAnIconToAnIconIsCopiedUnchanged)
{
    PngLayout layout;
    layout.width = layout.height = 16;
    layout.colorType = 0;
    layout.rows.assign(16, Bytes(16, 0x80));
    write_file(File("in.png"), png_file(layout));
    write_file(File("in.bits"),
        bits_stream(16, 16, 64, B_RGBA32, rgba32_data(picture(16, 3, false))));
    ASSERT_EQ(translate({File("in.bits"), File("in.ico")}).exitStatus, 0);
    for (const char* name : {"in.png", "in.ico"}) {
        SCOPED_TRACE(name);
        std::string out = std::string("out") + strrchr(name, '.');
        ProcessResult result = translate({File(name), File(out)});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(read_file(File(out)), read_file(File(name)));
    }
}

// libspng and libdeflate are opened by the conversion that needs one: a library that
// cannot be loaded fails that conversion in words and leaves every other one alone.
TEST_F(PngCommand, ALibraryThatCannotBeLoadedFailsOnlyTheConversionsThatNeedIt)
{
    std::vector<uint32> colors = picture(16, 12, false);
    write_file(File("in.bits"), bits_stream(16, 16, 64, B_RGBA32, rgba32_data(colors)));
    ASSERT_EQ(translate({File("in.bits"), File("in.png")}).exitStatus, 0);
    ASSERT_EQ(translate({File("in.bits"), File("in.ico")}).exitStatus, 0);

    struct Case {
        const char* library;
        const char* source; // what needs the library
        const char* words;
        const char* other; // what does not
    };
    const Case cases[] = {
        {"libspng.so.0", "in.png", "libspng cannot be loaded: ", "in.ico"},
        {"libdeflate.so.0", "in.ico", "libdeflate cannot be loaded: ", "in.png"},
    };
    TempDir libraries;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // Not an ELF file: the loader finds it first on the path and refuses it.
        write_file(libraries.File(c.library), Bytes{'n', 'o', ' ', 'E', 'L', 'F'});
        std::vector<std::string> environment = {"-TRANSLATOR_PATH",
            "LD_LIBRARY_PATH=" + libraries.Path()};
        std::string out = std::string(c.source) == "in.png" ? "out.bits" : "out.png";
        ProcessResult failed =
            run_process({TRANSLATE_COMMAND, File(c.source), File(out)}, "", environment);
        EXPECT_EQ(failed.exitStatus, 1) << failed.err;
        EXPECT_TRUE(contains(failed.err, c.words)) << failed.err;
        EXPECT_FALSE(file_exists(File(out)));
        std::string otherOut = std::string(c.other) == "in.png" ? "other.bits" : "other.png";
        ProcessResult other =
            run_process({TRANSLATE_COMMAND, File(c.other), File(otherOut)}, "", environment);
        EXPECT_EQ(other.exitStatus, 0) << other.err;
        ASSERT_EQ(unlink(libraries.File(c.library).c_str()), 0);
    }
}

// The libraries the codec opens late are the system's: files of their names in the folders
// of the add-on's own run path (which finds the platform libraries) are not looked at, so
// looking there costs no lookups either.
TEST_F(PngCommand, LateLibrariesAreNotLookedForBesideTheAddOn)
{
    std::vector<uint32> colors = picture(16, 12, false);
    write_file(File("in.bits"), bits_stream(16, 16, 64, B_RGBA32, rgba32_data(colors)));
    ASSERT_EQ(translate({File("in.bits"), File("in.png")}).exitStatus, 0);
    // translators/ and lib/ side by side, as in the build tree: the add-on's run path names
    // the lib/ beside its own folder.
    TempDir tree;
    ASSERT_EQ(mkdir(tree.File("translators").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(tree.File("lib").c_str(), 0755), 0);
    std::string addOn = tree.File("translators/PNGTranslator.so");
    write_file(addOn, read_file(PNG_ADDON));
    for (const char* library : {"libspng.so.0", "libdeflate.so.0"})
        write_file(tree.File(std::string("lib/") + library), Bytes{'n', 'o', ' ', 'E', 'L', 'F'});
    for (const char* source : {"in.bits", "in.png"}) {
        SCOPED_TRACE(source);
        std::string out = std::string(source) == "in.png" ? "out.bits" : "out.png";
        ProcessResult result =
            run_process({TRANSLATE_COMMAND, "--addons", addOn, File(source), File(out)}, "", {});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_TRUE(file_exists(File(out)));
    }
}
