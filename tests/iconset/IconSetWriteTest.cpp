// Writing icon sets: the sizes chosen, largest first, the smaller images square, the depth
// each bitmap image gets (the one-image encoder's rules, byte for byte), 8-bit RGBA PNG at
// 256 pixels, the downscaling, the directory, and every refusal before the first byte.
#include <gtest/gtest.h>

#include <ICO.h>
#include <IconSet.h>
#include <PNG.h>

#include <ByteOrder.h>

#include <math.h>

#include "FaultStream.h"
#include "IconSetFixtures.h"

using namespace test;

namespace {

// Feeds generated bitmaps to ICO::convert_bits_to_icon_set and checks the icon bytes it writes. A
// Source is turned into a header and a pixel stream by write_set, which returns the status
// together with whatever was written. The result is then judged in three ways: entries_of takes
// the directory apart by hand, read_set decodes an image, and one_image_icon gives the other
// encoder's bytes for the same bitmap. The last two tests put a FaultStream on either side and
// move the fault one call further each round, until a conversion finishes without reaching it.
struct Source {
    uint32 width;
    uint32 height;
    color_space space;
    uint32 rowBytes;
    Bytes data;
};

Source rgba_source(uint32 width, uint32 height, const std::vector<uint32>& colors)
{
    return Source{width, height, B_RGBA32, width * 4, rgba32_data(colors)};
}

TranslatorBitmap header_of(const Source& source)
{
    TranslatorBitmap header;
    header.magic = B_TRANSLATOR_BITMAP;
    header.bounds.Set(0, 0, (float)source.width - 1, (float)source.height - 1);
    header.rowBytes = source.rowBytes;
    header.colorSpace = source.space;
    // Taken from the stated rows and not from data.size(), so a Source with cut data still
    // promises the full amount.
    header.dataSize = source.rowBytes * source.height;
    return header;
}

struct Written {
    status_t status = B_ERROR;
    Bytes icon;
};

Written write_set(const Source& source, const std::vector<uint16>& sizes = {},
    const ICO::CursorHotspot* hotspot = NULL, std::string* words = NULL)
{
    BMemoryIO in(source.data.data(), source.data.size());
    BMallocIO out;
    TranslatorBitmap header = header_of(source);
    Written written;
    Codec::Result<> result =
        ICO::convert_bits_to_icon_set(in, header, sizes.data(), (int32)sizes.size(), out, hotspot);
    written.status = result.Status();
    if (words != NULL)
        *words = result.Reason();
    const uint8* bytes = static_cast<const uint8*>(out.Buffer());
    written.icon.assign(bytes, bytes + out.BufferLength());
    return written;
}

// What Quorven's encoder writes for the same bitmap.
Bytes one_image_icon(const Source& source)
{
    BMemoryIO in(source.data.data(), source.data.size());
    BMallocIO out;
    TranslatorBitmap header = header_of(source);
    EXPECT_EQ(B_OK, ICO::convert_bits_to_ico(in, header, out));
    const uint8* bytes = static_cast<const uint8*>(out.Buffer());
    return Bytes(bytes, bytes + out.BufferLength());
}

uint16 u16_at(const Bytes& bytes, size_t offset)
{
    // Low byte first. at() throws past the end, so a short icon fails the test instead of reading
    // beyond the buffer.
    return (uint16)(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

uint32 u32_at(const Bytes& bytes, size_t offset)
{
    return (uint32)u16_at(bytes, offset) | (uint32)u16_at(bytes, offset + 2) << 16;
}

// One directory entry of a written icon.
struct Entry {
    uint8 width, height, colorCount, reserved;
    uint16 planes, depth;
    uint32 size, offset;
    Bytes data;
    bool png;
};

std::vector<Entry> entries_of(const Bytes& icon)
{
    std::vector<Entry> entries;
    if (icon.size() < 6 || u16_at(icon, 0) != 0 || (u16_at(icon, 2) != 1 && u16_at(icon, 2) != 2))
        return entries;
    for (uint16 i = 0; i < u16_at(icon, 4); i++) {
        size_t at = 6 + 16 * i;
        Entry entry = {icon.at(at), icon.at(at + 1), icon.at(at + 2), icon.at(at + 3),
            u16_at(icon, at + 4), u16_at(icon, at + 6), u32_at(icon, at + 8), u32_at(icon, at + 12),
            {}, false};
        entry.data.assign(icon.begin() + entry.offset, icon.begin() + entry.offset + entry.size);
        entry.png = entry.data.size() > 8 && entry.data[1] == 'P' && entry.data[2] == 'N';
        entries.push_back(entry);
    }
    return entries;
}

// A picture of the given size with a transparent border and `colors` colours inside.
std::vector<uint32> picture(uint32 width, uint32 height, uint32 colors, bool partialAlpha = false)
{
    std::vector<uint32> out;
    for (uint32 y = 0; y < height; y++) {
        for (uint32 x = 0; x < width; x++) {
            // Stepping by 7919 modulo colors scatters the indices over the picture. With 12
            // colours the first pixels get 0, 11, 10, 9, since 7919 % 12 is 11. The picture has to
            // have enough pixels for the asked number of colours to occur.
            uint32 i = (y * width + x) * 7919 % colors;
            // The top row and the left column are transparent. With partialAlpha, a pixel
            // elsewhere gets alpha 100 when x + y is a multiple of 5, as at (1, 4).
            uint8 alpha = x == 0 || y == 0 ? 0 : partialAlpha && (x + y) % 5 == 0 ? 100 : 255;
            // Distinct colours for up to 65536 indices.
            out.push_back(argb(alpha, (uint8)i, (uint8)(i >> 8), (uint8)(i * 13)));
        }
    }
    return out;
}

std::string size_list(const std::vector<Entry>& entries)
{
    std::string list;
    for (const Entry& entry : entries) {
        if (!list.empty())
            list += ",";
        list += std::to_string(entry.width == 0 ? 256 : entry.width) + "x" +
            std::to_string(entry.height == 0 ? 256 : entry.height);
    }
    return list;
}

} // namespace

struct SizesCase {
    uint32 width, height;
    std::vector<uint16> asked;
    status_t status;
    const char* written;
};

TEST(IconSetWrite, TheSizesWritten)
{
    const SizesCase cases[] = {
        {256, 256, {}, B_OK, "256x256,128x128,64x64,48x48,32x32,24x24,16x16"},
        {1024, 1024, {}, B_OK, "256x256,128x128,64x64,48x48,32x32,24x24,16x16"},
        {100, 100, {}, B_OK, "100x100,64x64,48x48,32x32,24x24,16x16"},
        {64, 64, {}, B_OK, "64x64,48x48,32x32,24x24,16x16"},
        {16, 16, {}, B_OK, "16x16"},
        {10, 10, {}, B_OK, "10x10"},
        {1, 1, {}, B_OK, "1x1"},
        // Larger than 256: fitted to 256, the shape kept; the other sizes square.
        {300, 150, {}, B_OK, "256x128,128x128,64x64,48x48,32x32,24x24,16x16"},
        {1000, 30, {}, B_OK, "256x8,128x128,64x64,48x48,32x32,24x24,16x16"},
        {1025, 16, {}, B_OK, "256x4,128x128,64x64,48x48,32x32,24x24,16x16"},
        {20, 60, {}, B_OK, "20x60,48x48,32x32,24x24,16x16"},
        {64, 64, {48, 16, 16, 64, 20}, B_OK, "64x64,48x48,20x20,16x16"},
        {64, 64, {16, 256}, B_OK, "16x16"},
        {20, 60, {60, 20}, B_OK, "20x60,20x20"},
        {1000, 30, {256, 1}, B_OK, "256x8,1x1"},
        {16, 1025, {16}, B_OK, "16x16"},
        {64, 64, {256}, B_BAD_VALUE, ""},
        {300, 150, {257}, B_BAD_VALUE, ""},
        {64, 64, {0}, B_BAD_VALUE, ""},
        {64, 64, {257}, B_BAD_VALUE, ""},
    };
    for (const SizesCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Written written =
            write_set(rgba_source(c.width, c.height,
                          std::vector<uint32>((size_t)c.width * c.height, argb(255, 9, 8, 7))),
                c.asked);
        ASSERT_EQ(c.status, written.status);
        if (c.status != B_OK) {
            EXPECT_TRUE(written.icon.empty());
            continue;
        }
        EXPECT_EQ(c.written, size_list(entries_of(written.icon)));
    }
}

// At the bitmap's own size, an image up to 48 pixels is the one the one-image encoder
// writes, byte for byte: the same depth, palette, rows and mask.
TEST(IconSetWrite, ImagesAtTheirOwnSizeAreTheOneImageEncodersImage)
{
    // The depth follows the colours: 2 fit 1 bit, 12 and 5 need 4, 200 need 8. With 900 colours it
    // is 32 bits with an alpha channel and 24 without. Partial alpha forces 32 bits even for 3
    // colours, since a mask can only say opaque or transparent.
    const struct {
        const char* name;
        uint32 side;
        color_space space;
        uint32 colors;
        bool partialAlpha;
        uint16 depth;
    } cases[] = {
        {"2 colours", 16, B_RGBA32, 2, false, 1},
        {"12 colours", 32, B_RGBA32, 12, false, 4},
        {"200 colours", 48, B_RGBA32, 200, false, 8},
        {"900 colours", 48, B_RGBA32, 900, false, 32},
        {"partial alpha", 16, B_RGBA32, 3, true, 32},
        {"B_RGB32, 900 colours", 48, B_RGB32, 900, false, 24},
        {"B_RGB32, 5 colours", 32, B_RGB32, 5, false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Source source =
            rgba_source(c.side, c.side, picture(c.side, c.side, c.colors, c.partialAlpha));
        // Only the label changes. Both spaces take four bytes per pixel, so the rows stay valid,
        // but the same 900 colours then need no alpha and come out at 24 bits.
        source.space = c.space;
        Written written = write_set(source, {(uint16)c.side});
        ASSERT_EQ(B_OK, written.status);
        std::vector<Entry> entries = entries_of(written.icon);
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(c.depth, entries[0].depth);
        Bytes quorven = one_image_icon(source);
        EXPECT_EQ(Bytes(quorven.begin() + 22, quorven.end()), entries[0].data);
        // The first 12 bytes of the entry, from the width up to the size; the offset at byte 18 is
        // left out.
        EXPECT_EQ(Bytes(quorven.begin() + 6, quorven.begin() + 18),
            Bytes(written.icon.begin() + 6, written.icon.begin() + 18));
    }
}

// Readers that rank an icon's images by the directory's colour count before their size
// (gdk-pixbuf) must still show the largest: a few-colour picture whose smaller images blend
// into many colours keeps its exact colours at its own size in a palette as deep as theirs.
TEST(IconSetWrite, NoBitmapImageHasASmallerPaletteThanASmallerOne)
{
    const struct {
        const char* name;
        uint32 side;
        uint32 colors;
        std::vector<uint16> depths; // largest first
    } cases[] = {
        {"3 colours, the smaller ones blended", 24, 3, {8, 32}},
        {"2 colours, the smaller ones blended", 64, 2, {8, 32, 32, 32, 32}},
        {"many colours", 24, 900, {32, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32> colors = picture(c.side, c.side, c.colors);
        Written written = write_set(rgba_source(c.side, c.side, colors));
        ASSERT_EQ(B_OK, written.status);
        std::vector<Entry> entries = entries_of(written.icon);
        std::vector<uint16> depths;
        for (const Entry& entry : entries)
            depths.push_back(entry.depth);
        EXPECT_EQ(c.depths, depths);
        if (depths[0] == 8) {
            EXPECT_EQ(0, entries[0].colorCount) << "a palette of 256 is counted as 0";
        }
        // The own-size image still reads back exactly.
        EXPECT_EQ(keyed(colors), read_set(written.icon, 0).bitmap.colors);
    }
}

TEST(IconSetWrite, SixteenBitColourStartsAtSixteenBits)
{
    Source source{32, 32, B_RGB16, 64, {}};
    // The odd factor gives 1024 different 16-bit values, more than a palette of 256 can hold, so
    // no palette depth can be chosen.
    for (uint32 i = 0; i < 1024; i++)
        append_u16le(source.data, (uint16)(i * 40503u));
    Written written = write_set(source, {32});
    ASSERT_EQ(B_OK, written.status);
    std::vector<Entry> entries = entries_of(written.icon);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(16, entries[0].depth);
    Bytes quorven = one_image_icon(source);
    EXPECT_EQ(Bytes(quorven.begin() + 22, quorven.end()), entries[0].data);
}

// Every image reads back; at the bitmap's own size exactly, smaller ones as downscaled.
// Below 256 pixels each is a bitmap image, here at 32 bits for the partial alpha.
TEST(IconSetWrite, EveryImageReadsBack)
{
    std::vector<uint32> colors = picture(96, 96, 5000, true);
    Written written = write_set(rgba_source(96, 96, colors), {16, 48, 64, 96});
    ASSERT_EQ(B_OK, written.status);
    std::vector<Entry> entries = entries_of(written.icon);
    ASSERT_EQ(4u, entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(entries[i].png);
        EXPECT_EQ(32, entries[i].depth);
        EXPECT_EQ(0, entries[i].colorCount);
        EXPECT_EQ(1, entries[i].planes);
        SetResult read = read_set(written.icon, (int32)i);
        ASSERT_EQ(B_OK, read.decodeStatus);
        EXPECT_EQ(entries[i].width, read.bitmap.width);
    }
    EXPECT_EQ(keyed(colors), read_set(written.icon, 0).bitmap.colors);
    EXPECT_EQ(0, read_set(written.icon).preferred);
}

TEST(IconSetWrite, TheDirectoryAccountsForEveryByte)
{
    // One flat colour, which downscaling keeps: 1 bit below 256 pixels.
    Written written =
        write_set(rgba_source(256, 256, std::vector<uint32>(256 * 256, argb(255, 1, 2, 3))));
    ASSERT_EQ(B_OK, written.status);
    std::vector<Entry> entries = entries_of(written.icon);
    ASSERT_EQ(7u, entries.size());
    size_t offset = 6 + 16 * 7;
    for (const Entry& entry : entries) {
        EXPECT_EQ(offset, entry.offset);
        EXPECT_EQ(0, entry.reserved);
        offset += entry.size;
    }
    EXPECT_EQ(written.icon.size(), offset);
    // The 256-pixel image comes first, its side stored as 0, as a PNG of 8-bit RGBA even
    // for one colour, as the directory's 32 bits say.
    EXPECT_EQ(0, entries[0].width);
    EXPECT_EQ(0, entries[0].height);
    EXPECT_EQ(32, entries[0].depth);
    ASSERT_TRUE(entries[0].png);
    EXPECT_EQ(8, entries[0].data.at(24)); // IHDR bit depth
    EXPECT_EQ(6, entries[0].data.at(25)); // IHDR colour type: RGBA
    for (int i = 1; i < 7; i++) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(entries[i].png);
        EXPECT_EQ(1, entries[i].depth);
        EXPECT_EQ(2, entries[i].colorCount);
        EXPECT_EQ(2u, u32_at(entries[i].data, 32));                    // colors_used
        EXPECT_EQ(2u * entries[i].height, u32_at(entries[i].data, 8)); // colour and mask rows
        EXPECT_EQ(argb(0, 1, 2, 3), u32_at(entries[i].data, 40));      // palette entry 0
    }
}

// A flat colour stays that colour when downscaled; transparent parts stay transparent and
// lend their neighbours no colour.
TEST(IconSetWrite, DownscalingKeepsColoursAndTransparency)
{
    std::vector<uint32> colors;
    for (uint32 y = 0; y < 200; y++) {
        // The colour edge lies at half the width, and it falls on a pixel boundary in all three
        // sizes: at side 16 a column covers 200 / 16 = 12.5 source pixels, which puts the edge at
        // column 8.
        for (uint32 x = 0; x < 200; x++)
            colors.push_back(x < 100 ? kMagic : argb(255, 200, 30, 60));
    }
    Written written = write_set(rgba_source(200, 200, colors), {16, 48, 100});
    ASSERT_EQ(B_OK, written.status);
    for (int32 index = 0; index < 3; index++) {
        SetResult read = read_set(written.icon, index);
        ASSERT_EQ(B_OK, read.decodeStatus);
        uint32 side = read.bitmap.width;
        for (uint32 y = 0; y < side; y++) {
            for (uint32 x = 0; x < side; x++) {
                uint32 color = read.bitmap.colors[y * side + x];
                // Columns side / 2 - 1 and side / 2 may be blended; at side 16 those are 7 and 8.
                // Everything left of them has to be fully transparent, everything right of them
                // the plain colour.
                if (x < side / 2 - 1) {
                    EXPECT_EQ(kMagic, color) << index << ": " << x << "," << y;
                } else if (x > side / 2) {
                    EXPECT_EQ(argb(255, 200, 30, 60), color) << index << ": " << x << "," << y;
                } else if (color != kMagic) {
                    // The edge: part covered, never another hue, within what rounding at
                    // low alpha allows.
                    uint32 alpha = color >> 24, slack = 255 / alpha + 1;
                    // The slack grows as alpha falls: 255 / 255 + 1 = 2 for an opaque pixel, 255 /
                    // 51 + 1 = 6 at alpha 51.
                    EXPECT_NEAR(200, (int)(color >> 16 & 0xFF), slack) << x << "," << y;
                    EXPECT_NEAR(30, (int)(color >> 8 & 0xFF), slack) << x << "," << y;
                    EXPECT_NEAR(60, (int)(color & 0xFF), slack) << x << "," << y;
                }
            }
        }
    }
}

// Below the own-size image every image is square: the picture fitted to the size, the
// other side rounded, centred (offset rounded down) on a transparent square.
TEST(IconSetWrite, SmallerImagesAreSquareWithThePictureCentred)
{
    const uint32 color = argb(255, 200, 30, 60);
    const struct {
        uint32 width, height;
        uint16 size;
        uint32 left, top, right, bottom; // the picture's pixels, right and bottom excluded
    } cases[] = {
        {60, 20, 48, 0, 16, 48, 32},     // 48 x 16
        {60, 20, 16, 0, 5, 16, 10},      // 16 x 5.33, rounded to 5
        {60, 20, 5, 0, 1, 5, 3},         // 5 x 1.67, rounded to 2
        {20, 60, 16, 5, 0, 10, 16},      // 5 x 16 standing
        {1000, 30, 16, 0, 7, 16, 8},     // 16 x 0.48, at least 1
        {1000, 30, 128, 0, 62, 128, 66}, // 128 x 3.84, rounded to 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
            std::to_string(c.size));
        Written written = write_set(rgba_source(c.width, c.height,
                                        std::vector<uint32>(c.width * c.height, color)),
            {c.size});
        ASSERT_EQ(B_OK, written.status);
        SetResult read = read_set(written.icon);
        ASSERT_EQ(B_OK, read.decodeStatus);
        ASSERT_EQ(c.size, read.bitmap.width);
        ASSERT_EQ(c.size, read.bitmap.height);
        std::string differences;
        for (uint32 y = 0; y < c.size; y++) {
            for (uint32 x = 0; x < c.size; x++) {
                bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                uint32 got = read.bitmap.colors[y * c.size + x];
                if (got != (inside ? color : kMagic))
                    differences += " " + std::to_string(x) + "," + std::to_string(y);
            }
        }
        EXPECT_EQ("", differences) << "pixels that differ";
    }
}

// A large bitmap keeps its colour at every size, the smallest included: downscaled by
// steps, since a single step of pixman's box filter from 3000 to 16 pixels would make this
// colour 15 levels lighter, and to 5 pixels black.
TEST(IconSetWrite, LargeBitmapsKeepTheirColourAtEverySize)
{
    const uint32 color = argb(255, 200, 55, 200);
    const uint32 side = 3000;
    Written written =
        write_set(rgba_source(side, side, std::vector<uint32>(side * side, color)), {256, 16, 5});
    ASSERT_EQ(B_OK, written.status);
    EXPECT_EQ((std::vector<uint32>{256, 16, 5}), sides_of(written.icon));
    for (int32 index = 0; index < 3; index++) {
        SCOPED_TRACE(index);
        SetResult read = read_set(written.icon, index);
        ASSERT_EQ(B_OK, read.decodeStatus);
        EXPECT_EQ(std::vector<uint32>(read.bitmap.colors.size(), color), read.bitmap.colors);
    }
}

// Downscaled, a bitmap without an alpha channel of its own is opaque where the box average
// of its alpha is 128 or more, transparent below; one with alpha keeps the average. Here 255
// pixels in a row become one, of which 128 or 127 are opaque.
TEST(IconSetWrite, TheAlphaThresholdOfBitmapsWithoutAlpha)
{
    const struct {
        const char* name;
        color_space space;
        uint32 opaque;
        uint32 alpha; // of the image, 0 for kMagic
    } cases[] = {
        {"B_RGB32, an average of 128", B_RGB32, 128, 255},
        {"B_RGB32, an average of 127", B_RGB32, 127, 0},
        {"B_RGBA32, an average of 128", B_RGBA32, 128, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32> colors;
        for (uint32 x = 0; x < 255; x++) {
            // The transparent pixels' colour lends nothing.
            colors.push_back(x < c.opaque ? argb(255, 200, 30, 60) : argb(0, 0, 255, 0));
        }
        Source source = rgba_source(255, 1, colors);
        source.space = c.space;
        Written written = write_set(source, {1});
        ASSERT_EQ(B_OK, written.status);
        SetResult read = read_set(written.icon);
        ASSERT_EQ(B_OK, read.decodeStatus);
        ASSERT_EQ(1u, read.bitmap.colors.size());
        uint32 got = read.bitmap.colors[0];
        if (c.alpha == 0) {
            EXPECT_EQ(kMagic, got) << std::hex << got;
            continue;
        }
        EXPECT_EQ(c.alpha, got >> 24) << std::hex << got;
        EXPECT_NEAR(200, (int)(got >> 16 & 0xFF), 1) << std::hex << got;
        EXPECT_NEAR(30, (int)(got >> 8 & 0xFF), 1) << std::hex << got;
        EXPECT_NEAR(60, (int)(got & 0xFF), 1) << std::hex << got;
    }
}

// A bitmap without an alpha channel of its own gives images that are opaque or
// transparent, never in between.
TEST(IconSetWrite, WithoutAnAlphaChannelImagesStayOpaqueOrTransparent)
{
    Source source{100, 100, B_CMAP8, 100, {}};
    for (uint32 i = 0; i < 10000; i++)
        source.data.push_back((uint8)(i % 3 == 0 ? 255 : i % 216)); // 255: transparent
    Written written = write_set(source, {64, 32});
    ASSERT_EQ(B_OK, written.status);
    for (int32 index = 0; index < 2; index++) {
        SetResult read = read_set(written.icon, index);
        ASSERT_EQ(B_OK, read.decodeStatus);
        for (uint32 color : read.bitmap.colors)
            EXPECT_TRUE(color == kMagic || color >> 24 == 255) << std::hex << color;
    }
    // Entry 0 is the 32-pixel image, since sizes are written in ascending order whatever order
    // they were asked in. It has 24 bits, not 32, as no pixel is partly transparent.
    EXPECT_EQ(24, entries_of(written.icon)[0].depth);
}

// One bitmap stream gives the same transparency in every output format: a B_RGB32 pixel is
// opaque when its fourth byte's top bit is set and transparent when it is clear, in the
// one-image icon, the icon set's own-size image and the PNG, each decoded again.
TEST(IconSetWrite, ARgb32BitmapIsAsTransparentInEveryFormat)
{
    const uint8 fourths[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFF};
    Source source{48, 48, B_RGB32, 48 * 4, {}};
    std::vector<bool> transparent;
    for (uint32 i = 0; i < 48 * 48; i++) {
        uint8 fourth = fourths[i % 6];
        // Three colours, so that every format keeps each pixel's own.
        append_u32le(source.data,
            (uint32)fourth << 24 | (i % 3 == 0 ? 0x102030 : 0x405060 + i % 3));
        transparent.push_back(fourth < 0x80);
    }

    Bytes oneImage = one_image_icon(source);
    BMemoryIO iconSource(oneImage.data(), oneImage.size());
    BMallocIO iconBits;
    ASSERT_EQ(B_OK, ICO::convert_ico_to_bits(iconSource, iconBits));
    Written set = write_set(source, {48});
    ASSERT_EQ(B_OK, set.status);
    BMemoryIO pngSource(source.data.data(), source.data.size());
    BMallocIO png;
    TranslatorBitmap header = header_of(source);
    ASSERT_EQ(B_OK, PNG::convert_bits_to_png(pngSource, header, png).Status());
    PNG::Image decodedPng;
    ASSERT_EQ(B_OK, PNG::decode_png_buffer(png.Buffer(), png.BufferLength(), decodedPng).Status());

    const struct {
        const char* format;
        std::vector<uint32> colors;
    } outputs[] = {
        {"the one-image icon", read_bits(bytes_of(iconBits)).colors},
        {"the icon set", read_set(set.icon).bitmap.colors},
        {"the PNG",
            std::vector<uint32>(reinterpret_cast<const uint32*>(decodedPng.pixels.get()),
                reinterpret_cast<const uint32*>(decodedPng.pixels.get()) + 48 * 48)},
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.format);
        ASSERT_EQ(transparent.size(), output.colors.size());
        for (size_t i = 0; i < transparent.size(); i++) {
            uint32 color = output.colors[i];
            bool seen = color == kMagic || color >> 24 == 0;
            ASSERT_EQ(transparent[i], seen) << "pixel " << i << ": " << std::hex << color;
        }
    }
}

TEST(IconSetWrite, RefusalsComeBeforeAnyByte)
{
    Source rgb24{16, 16, B_RGB24, 48, Bytes(48 * 16, 1)};
    Source narrow = rgba_source(64, 64, std::vector<uint32>(64 * 64, 1));
    narrow.rowBytes = 64 * 4 - 1;
    Source cut = rgba_source(64, 64, std::vector<uint32>(64 * 64, 1));
    cut.data.resize(cut.data.size() - 1);
    Source none = rgba_source(64, 64, {});
    // The PNG codec's limits, from the header alone: a header past them is refused before
    // the source is read, one at them is read (and found empty).
    const char* kTooLarge = "icons are made from bitmaps of at most 16384 pixels a side, ";
    const struct {
        const char* name;
        Source source;
        status_t status;
        std::string problem; // what the refusal says
    } cases[] = {
        {"a colour space it does not read", rgb24, B_BAD_VALUE,
            "icons are not made from bitmaps of colour space 0x3"},
        {"rows narrower than the width", narrow, B_BAD_VALUE,
            "the bitmap's rows of 255 bytes cannot hold 64 pixels"},
        {"pixel data one byte short", cut, B_BAD_DATA,
            "the pixel data is 1 bytes short of the 16384 bytes its header declares"},
        {"no pixel data", none, B_BAD_DATA,
            "the pixel data is 16384 bytes short of the 16384 bytes its header declares"},
        {"16385 pixels wide", {16385, 1, B_RGBA32, 16385 * 4, {}}, B_BAD_VALUE,
            std::string(kTooLarge) + "this bitmap is 16385 x 1"},
        {"16385 pixels high", {1, 16385, B_GRAY8, 4, {}}, B_BAD_VALUE,
            std::string(kTooLarge) + "this bitmap is 1 x 16385"},
        {"16384 pixels wide", {16384, 1, B_RGBA32, 16384 * 4, {}}, B_BAD_DATA,
            "the pixel data is 65536 bytes short of the 65536 bytes its header declares"},
        {"256 MiB of pixels and one row more", {8192, 8193, B_GRAY1, 1024, {}}, B_BAD_VALUE,
            "icons are made from bitmaps of at most 256 MiB of pixels, this 8192 x 8193 bitmap "
            "takes more"},
        {"256 MiB of pixels", {16384, 4096, B_GRAY1, 2048, {}}, B_BAD_DATA,
            "the pixel data is 8388608 bytes short of the 8388608 bytes its header declares"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BMemoryIO in(c.source.data.data(), c.source.data.size());
        BMallocIO out;
        TranslatorBitmap header = header_of(c.source);
        Codec::Result<> written = ICO::convert_bits_to_icon_set(in, header, NULL, 0, out);
        EXPECT_EQ(c.status, written.Status());
        EXPECT_EQ(c.problem, written.Reason());
        EXPECT_EQ(0u, out.BufferLength());
    }
    // Sizes asked for that do not fit.
    Source small = rgba_source(32, 32, picture(32, 32, 5));
    BMemoryIO in32(small.data.data(), small.data.size());
    BMallocIO out32;
    const uint16 large[] = {64, 128};
    Codec::Result<> refused =
        ICO::convert_bits_to_icon_set(in32, header_of(small), large, 2, out32);
    EXPECT_EQ(B_BAD_VALUE, refused.Status());
    EXPECT_STREQ("every size asked for is larger than this 32 x 32 bitmap", refused.Reason());
    // Bounds that give no size.
    Source nan = rgba_source(16, 16, std::vector<uint32>(256, 1));
    BMemoryIO in(nan.data.data(), nan.data.size());
    BMallocIO out;
    TranslatorBitmap header = header_of(nan);
    header.bounds.right = NAN;
    EXPECT_EQ(B_BAD_VALUE, ICO::convert_bits_to_icon_set(in, header, NULL, 0, out).Status());
    EXPECT_EQ(0u, out.BufferLength());
}

TEST(IconSetWrite, ATargetThatFailsOrTakesPart)
{
    Source source = rgba_source(64, 64, picture(64, 64, 30));
    Bytes whole = write_set(source).icon;
    for (int call = 0; call < 10; call++) {
        SCOPED_TRACE(call);
        BMemoryIO in(source.data.data(), source.data.size());
        TranslatorBitmap header = header_of(source);
        FaultStream failing;
        failing.InjectAt(call, FaultStream::kFail, B_DEVICE_FULL);
        status_t status = ICO::convert_bits_to_icon_set(in, header, NULL, 0, failing).Status();
        if (failing.Calls() <= call) {
            EXPECT_EQ(B_OK, status);
            break;
        }
        EXPECT_EQ(B_DEVICE_FULL, status);
        Bytes written = failing.Contents();
        EXPECT_EQ(Bytes(whole.begin(), whole.begin() + written.size()), written);

        FaultStream partial;
        partial.InjectAt(call, FaultStream::kShort);
        EXPECT_EQ(B_IO_ERROR, ICO::convert_bits_to_icon_set(in, header, NULL, 0, partial).Status());
    }
}

// The source is read row by row where each lies, so a source whose reads fail gives their
// status and one whose reads move part gives the same icon.
TEST(IconSetWrite, SourceReadsThatFailOrMovePart)
{
    Source source = rgba_source(20, 20, picture(20, 20, 30));
    Bytes whole = write_set(source).icon;
    for (int call = 0; call < 25; call++) {
        SCOPED_TRACE(call);
        TranslatorBitmap header = header_of(source);
        FaultStream failing(source.data);
        failing.InjectAt(call, FaultStream::kFail, B_IO_ERROR);
        BMallocIO out;
        status_t status = ICO::convert_bits_to_icon_set(failing, header, NULL, 0, out).Status();
        if (failing.Calls() <= call) {
            EXPECT_EQ(B_OK, status);
            break;
        }
        EXPECT_EQ(B_IO_ERROR, status);
        EXPECT_EQ(0u, out.BufferLength());
        FaultStream shortened(source.data);
        shortened.InjectAt(call, FaultStream::kShort);
        BMallocIO again;
        ASSERT_EQ(B_OK, ICO::convert_bits_to_icon_set(shortened, header, NULL, 0, again).Status());
        EXPECT_EQ(whole,
            Bytes(static_cast<const uint8*>(again.Buffer()),
                static_cast<const uint8*>(again.Buffer()) + again.BufferLength()));
    }
}

// A cursor is the icon of the same sizes with type 2 and each image's hotspot in its entry's
// planes and bit-count fields: the pixel of that image that covers the source's hotspot
// pixel, the own-size image fitted (300 x 150 to 256 x 128), the smaller ones centred on
// their squares (at 48, a 48 x 24 picture 12 rows down).
TEST(IconSetWrite, ACursorCarriesTheHotspotScaledWithEachImage)
{
    const struct {
        uint32 width, height;
        ICO::CursorHotspot hotspot;
        std::vector<uint16> sizes;
        const char* written; // each image's size and hotspot
    } cases[] = {
        {32, 32, {5, 9}, {}, "32x32@5,9 24x24@3,6 16x16@2,4"},
        {32, 32, {31, 31}, {}, "32x32@31,31 24x24@23,23 16x16@15,15"},
        {300, 150, {150, 75}, {},
            "256x128@128,64 128x128@64,64 64x64@32,32 48x48@24,24 32x32@16,16 24x24@12,12 "
            "16x16@8,8"},
        {20, 60, {19, 59}, {60, 20}, "20x60@19,59 20x20@12,19"},
        {1, 1, {0, 0}, {}, "1x1@0,0"},
        {256, 256, {255, 0}, {256, 16}, "256x256@255,0 16x16@15,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Source source = rgba_source(c.width, c.height, picture(c.width, c.height, 40));
        Written cursor = write_set(source, c.sizes, &c.hotspot);
        ASSERT_EQ(B_OK, cursor.status);
        Written icon = write_set(source, c.sizes);
        ASSERT_EQ(B_OK, icon.status);
        EXPECT_EQ(2, u16_at(cursor.icon, 2)) << "type: a cursor";
        std::vector<Entry> cursorEntries = entries_of(cursor.icon);
        std::vector<Entry> iconEntries = entries_of(icon.icon);
        ASSERT_EQ(iconEntries.size(), cursorEntries.size());
        std::string written;
        for (size_t i = 0; i < cursorEntries.size(); i++) {
            const Entry& entry = cursorEntries[i];
            written += std::string(i == 0 ? "" : " ") +
                std::to_string(entry.width == 0 ? 256 : entry.width) + "x" +
                std::to_string(entry.height == 0 ? 256 : entry.height) + "@" +
                std::to_string(entry.planes) + "," + std::to_string(entry.depth);
            EXPECT_EQ(iconEntries[i].data, entry.data) << "image " << i << " is the icon's";
            EXPECT_EQ(iconEntries[i].colorCount, entry.colorCount);
        }
        EXPECT_EQ(c.written, written);
    }
}

TEST(IconSetWrite, AHotspotOutsideTheBitmapIsRefusedBeforeAnyByte)
{
    const struct {
        uint32 width, height;
        ICO::CursorHotspot hotspot;
        const char* words;
    } cases[] = {
        {32, 32, {32, 0}, "the hotspot 32,0 lies outside this 32 x 32 bitmap"},
        {16, 8, {0, 8}, "the hotspot 0,8 lies outside this 16 x 8 bitmap"},
        {16, 16, {70000, 70000}, "the hotspot 70000,70000 lies outside this 16 x 16 bitmap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        std::string words;
        Written written = write_set(rgba_source(c.width, c.height, picture(c.width, c.height, 3)),
            {}, &c.hotspot, &words);
        EXPECT_EQ(B_MISMATCHED_VALUES, written.status);
        EXPECT_EQ(c.words, words);
        EXPECT_TRUE(written.icon.empty());
    }
}
