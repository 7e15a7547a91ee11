// What converting one file costs in resident memory, each conversion in a process of its own:
// convert_probe reads the input file into memory, translates it from a memory stream into a
// BMallocIO and reports its peak. A run of the same probe that converts nothing is the
// baseline. A conversion may take twice its input (the file in memory and the codec's copy)
// plus its output plus 1 MiB; an input whose header lies about its size, less than 1 MiB.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "IconFixtures.h"
#include "TestSupport.h"

using namespace test;

namespace {

const long kMiB = 1024; // in KiB, the unit of the probe's figures
// Each figure is the least of several runs, which drops what the system adds by chance.
const int kRuns = 3;

struct Probe {
    int exitStatus = -1;
    long status = 0;
    long peakKiB = -1;
};

Probe run_probe(const std::string& mode, const std::string& in, const std::string& out,
    const std::string& settings)
{
    Probe best;
    for (int run = 0; run < kRuns; run++) {
        ProcessResult result =
            run_process({CONVERT_PROBE, mode, in, out}, "", {"XDG_CONFIG_HOME=" + settings});
        Probe probe;
        probe.exitStatus = result.exitStatus;
        if (sscanf(result.out.c_str(), "status %ld peak-kib %ld", &probe.status, &probe.peakKiB) !=
            2)
            return probe;
        if (best.peakKiB < 0 || probe.peakKiB < best.peakKiB)
            best = probe;
    }
    return best;
}

class ConversionMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file(folder.File("empty"), Bytes());
        baseline = run_probe("none", folder.File("empty"), folder.File("none.out"), Settings());
        ASSERT_GT(baseline.peakKiB, 0) << "the probe reports no peak";
    }

    std::string Settings() const { return folder.File("settings"); }

    // The probe's run on the input, translated to type ("bits" or "ico") into Output().
    Probe Convert(const Bytes& input, const char* type)
    {
        write_file(folder.File("in"), input);
        return run_probe(type, folder.File("in"), Output(), Settings());
    }
    std::string Output() const { return folder.File("out"); }

    TempDir folder;
    Probe baseline;
};

// A side x side icon at the depth: every pixel its own value, a disc of opaque pixels.
Bytes full_icon(uint8 side, uint16 depth)
{
    IconBitmap image;
    image.width = side;
    image.height = side;
    image.depth = depth;
    image.palette = palette_of(depth, [](uint32 i) { return 0x00010203u * i; });
    int32 radius = side / 2;
    for (uint32 i = 0; i < (uint32)side * side; i++) {
        int32 dx = (int32)(i % side) - radius, dy = (int32)(i / side) - radius;
        bool inside = dx * dx + dy * dy < radius * radius;
        uint32 value = depth <= 8 ? i % (1u << depth) : i * 2654435761u;
        if (depth == 32)
            value = inside ? value | 0xFF000000u : value & 0x00FFFFFFu;
        image.pixels.push_back(value);
        image.transparent.push_back(!inside);
    }
    return icon_file(image);
}

// A side x side B_RGBA32 bitmap stream whose pixels all differ, so that it stays at 32 bits.
Bytes many_color_bitmap(int32 width, int32 height)
{
    std::vector<uint32> colors;
    for (int32 i = 0; i < width * height; i++)
        colors.push_back(0xFF000000u | ((uint32)i * 2654435761u >> 8));
    return bits_stream(bitmap32(width, height, B_RGBA32, colors));
}

TEST_F(ConversionMemory, PeakStaysWithinTwiceTheInputPlusTheOutputPlusOneMebibyte)
{
    struct Case {
        const char* name;
        Bytes input;
        const char* type;
        size_t outputBytes;
    } const cases[] = {
        {"255 x 255 icon at 32 bits", full_icon(255, 32), "bits", 32 + 255 * 255 * 4},
        {"255 x 255 icon at 8 bits", full_icon(255, 8), "bits", 32 + 255 * 255 * 4},
        {"255 x 255 icon at 1 bit", full_icon(255, 1), "bits", 32 + 255 * 255 * 4},
        {"48 x 48 bitmap of many colours", many_color_bitmap(48, 48), "ico",
            22 + 40 + 48 * (192 + 8)},
        {"1 MiB bitmap passed through", many_color_bitmap(512, 512), "bits", 32 + 512 * 512 * 4},
    };
    for (const Case& c : cases) {
        Probe probe = Convert(c.input, c.type);
        ASSERT_EQ(0, probe.exitStatus) << c.name;
        ASSERT_EQ(c.outputBytes, read_file(Output()).size()) << c.name;
        long limit = (long)(2 * c.input.size() + c.outputBytes) / 1024 + kMiB;
        printf("%s: %ld KiB above the baseline, limit %ld KiB\n", c.name,
            probe.peakKiB - baseline.peakKiB, limit);
        EXPECT_LE(probe.peakKiB - baseline.peakKiB, limit)
            << c.name << ": peak " << probe.peakKiB << " KiB, baseline " << baseline.peakKiB;
    }
}

// An icon whose one directory entry says side x side at the depth, with a valid bitmap
// header and then only the given bytes of image data.
Bytes icon_cut_after(uint8 side, uint16 depth, size_t dataBytes)
{
    IconBitmap image;
    image.width = side;
    image.height = side;
    image.depth = depth;
    image.headerWidth = 0x7FFFFFFF;  // width, which the decoder does not read
    image.headerHeight = 0x7FFFFFFF; // height, likewise
    image.pixels.assign((size_t)side * side, 0);
    IconEntry entry = bitmap_entry(image);
    entry.colorCount = 0;
    entry.overrideSize = true;
    entry.dataSize = 0xFFFFFFF0; // data size: far more than there is
    entry.data.resize(40);       // the bitmap header alone, then the bytes given
    entry.data.resize(40 + dataBytes, 0x5A);
    return icon_file({entry});
}

TEST_F(ConversionMemory, AHeaderThatLiesAboutItsSizeCostsLessThanOneMebibyte)
{
    Bytes hundredBytes(100, 0xFF);
    Bytes lyingRows = bits_header(0, 0, 31, 31, 0x7FFFFFF, B_RGBA32, 32 * 0x7FFFFFFu);
    lyingRows.insert(lyingRows.end(), hundredBytes.begin(), hundredBytes.end());
    Bytes lyingData = bits_header(0, 0, 0x3FFF, 0xFFFF, 0xFFFF, B_RGBA32, 0xFFFF0000u);
    lyingData.insert(lyingData.end(), hundredBytes.begin(), hundredBytes.end());
    struct Case {
        const char* name;
        Bytes input;
        const char* type;
        int exitStatus;
    } const cases[] = {
        // 32 rows of 128 MiB declared, 100 bytes there: the encoder keeps what arrived.
        {"bitmap declaring 4 GiB of rows, to an icon", lyingRows, "ico", 0},
        // Nearly 4 GiB declared for the pass-through, which ends when the data does.
        {"bitmap declaring 4 GiB of data, passed through", lyingData, "bits", 1},
        // The entry's size is the decoder's; the XOR data it asks for is not there.
        {"icon entry of 255 x 255 at 32 bits without its rows", icon_cut_after(255, 32, 100),
            "bits", 1},
        // The bitmap header's own width and height are not read at all.
        {"icon whose bitmap header says 2^31 x 2^31", icon_cut_after(16, 32, 16 * 16 * 4 + 64),
            "bits", 0},
    };
    for (const Case& c : cases) {
        Probe probe = Convert(c.input, c.type);
        ASSERT_EQ(c.exitStatus, probe.exitStatus) << c.name << " (status " << probe.status << ")";
        printf("%s: %ld KiB above the baseline, limit %ld KiB\n", c.name,
            probe.peakKiB - baseline.peakKiB, kMiB);
        EXPECT_LT(probe.peakKiB - baseline.peakKiB, kMiB)
            << c.name << ": peak " << probe.peakKiB << " KiB, baseline " << baseline.peakKiB;
    }
}

} // namespace
