// Encoding a translator bitmap as a one-image icon.
#include <gtest/gtest.h>

#include <math.h>

#include <ICO.h>

#include "FaultStream.h"
#include "IconFixtures.h"

using namespace test;

namespace {

// n distinct opaque colours spread over a width x height image, colour i % n at pixel i.
std::vector<uint32> colors_of(int32 width, int32 height, uint32 n, uint8 alpha = 255)
{
    std::vector<uint32> colors;
    for (int32 i = 0; i < width * height; i++) {
        uint32 k = (uint32)i % n;
        // The low byte of k goes to blue and the next to green, so colours differ for any k below
        // 65536. Colour 0 is black, and colour 1 has red 37 and blue 1.
        colors.push_back(argb(alpha, (uint8)(k * 37), (uint8)(k >> 8), (uint8)k));
    }
    return colors;
}

// The colour a palette entry or 24-bit value carries, without its top byte.
uint32 rgb_of(uint32 color)
{
    return color & 0x00FFFFFF;
}

// The size adds up as 6 + 16 + 40 bytes of records, 2 palette entries of 4 bytes, and 32 rows of 4
// colour bytes and 4 mask bytes: 62 + 8 + 256 = 326.
TEST(IcoEncode, OneOpaqueColourGivesThe326ByteOneBitIcon)
{
    SourceBitmap bitmap = bitmap32(32, 32, B_RGBA32, colors_of(32, 32, 1));
    // The bytes lie blue, green, red, alpha; alpha is left out because palette entries carry 0
    // there.
    uint32 color = bitmap.data[0] | bitmap.data[1] << 8 | bitmap.data[2] << 16;
    EncodedIcon encoded = encode_bitmap(bitmap);
    ASSERT_EQ(B_OK, encoded.status);
    ASSERT_EQ(326u, encoded.icon.size());
    ParsedIcon icon = parse_icon(encoded.icon);
    ASSERT_TRUE(icon.complete);
    EXPECT_EQ(0u, icon.trailing);
    EXPECT_EQ(0, icon.reserved);
    EXPECT_EQ(1, icon.type);
    EXPECT_EQ(1, icon.entryCount);
    EXPECT_EQ(32, icon.width);
    EXPECT_EQ(32, icon.height);
    EXPECT_EQ(2, icon.colorCount);
    EXPECT_EQ(0, icon.entryReserved);
    EXPECT_EQ(1, icon.planes);
    EXPECT_EQ(1, icon.entryDepth);
    // Counts what follows the 22 bytes of file header and directory entry: 326 - 22.
    EXPECT_EQ(304u, icon.dataSize);
    EXPECT_EQ(22u, icon.dataOffset);
    EXPECT_EQ(40u, icon.headerSize);
    EXPECT_EQ(32, icon.headerWidth);
    // Twice the image height, because the bitmap header counts the colour rows and the mask rows
    // together.
    EXPECT_EQ(64, icon.headerHeight);
    EXPECT_EQ(1, icon.headerPlanes);
    EXPECT_EQ(1, icon.depth);
    EXPECT_EQ(0u, icon.compression);
    EXPECT_EQ(0u, icon.imageSize);
    EXPECT_EQ(0, icon.xPixelsPerMeter);
    EXPECT_EQ(0, icon.yPixelsPerMeter);
    EXPECT_EQ(2u, icon.colorsUsed);
    EXPECT_EQ(0u, icon.colorsImportant);
    // One colour still gets a palette of two entries, the full number for 1 bit, and the spare
    // entry is zero.
    EXPECT_EQ((std::vector<uint32>{color, 0}), icon.palette);
    for (int32 y = 0; y < 32; y++) {
        EXPECT_EQ(Bytes(4, 0), icon.xorRows[y]);
        EXPECT_EQ(Bytes(4, 0), icon.maskRows[y]);
    }
}

TEST(IcoEncode, DepthFollowsTheColourCount)
{
    // Up to 256 colours the smallest palette depth that holds them is chosen, whatever the space.
    // Beyond that B_RGB32 goes to 24 bits, while B_RGBA32 goes to 32 and so keeps its alpha.
    struct Case {
        uint32 colors;
        uint16 rgb32Depth, rgba32Depth;
    } const cases[] = {
        {1, 1, 1},
        {2, 1, 1},
        {3, 4, 4},
        {16, 4, 4},
        {17, 8, 8},
        {200, 8, 8},
        {256, 8, 8},
        {257, 24, 32},
        {1024, 24, 32},
    };
    // Every side: the colours are counted a number of whole rows at a time, which 16 and 32
    // rows fill exactly and 48 do not.
    for (const Case& c : cases) {
        for (int32 side : {16, 32, 48}) {
            // A side of 16 has only 256 pixels, so the cases of 257 and 1024 colours run at 32 and
            // 48 alone; 1024 fills 32 x 32 exactly.
            if (c.colors > (uint32)(side * side))
                continue; // more colours than pixels
            for (color_space space : {B_RGB32, B_RGBA32}) {
                SourceBitmap bitmap = bitmap32(side, side, space, colors_of(side, side, c.colors));
                EncodedIcon encoded = encode_bitmap(bitmap);
                ASSERT_EQ(B_OK, encoded.status);
                ParsedIcon icon = parse_icon(encoded.icon);
                uint16 depth = space == B_RGB32 ? c.rgb32Depth : c.rgba32Depth;
                SCOPED_TRACE(std::to_string(c.colors) + " colours, depth " + std::to_string(depth) +
                    ", " + std::to_string(side) + " px");
                ASSERT_TRUE(icon.complete);
                EXPECT_EQ(0u, icon.trailing);
                EXPECT_EQ(depth, icon.depth);
                EXPECT_EQ(depth, icon.entryDepth);
                // The palette has its full length for the depth even when fewer colours are used:
                // 3 colours at 4 bits still store 16 entries.
                uint32 paletteCount = depth <= 8 ? 1u << depth : 0;
                // The directory entry has one byte for this count, so 256 is stored as 0, while
                // colorsUsed in the bitmap header holds the full number.
                EXPECT_EQ((uint8)paletteCount, icon.colorCount);
                EXPECT_EQ(paletteCount, icon.colorsUsed);
                EXPECT_EQ(2 * side, icon.headerHeight);
                // For 3 colours at 16 x 16 this is 40 + 64 + 16 * (8 + 4) = 296.
                EXPECT_EQ(40 + 4 * paletteCount +
                        (uint32)side * (xor_row_size(depth, side) + mask_row_size(side)),
                    icon.dataSize);
                EXPECT_EQ(encoded.icon.size() - 22, icon.dataSize);
                // Every pixel keeps its colour: through the palette or stored directly.
                for (int32 y = 0; y < side; y++) {
                    for (int32 x = 0; x < side; x++) {
                        uint32 source = rgb_of(read_u32le(bitmap.data, 4 * (side * y + x)));
                        uint32 value = icon_value(icon, x, y);
                        // Using at() makes an index beyond the palette an error at this point
                        // instead of a stray read.
                        uint32 stored = depth <= 8 ? rgb_of(icon.palette.at(value)) : rgb_of(value);
                        ASSERT_EQ(source, stored) << x << "," << y;
                        ASSERT_FALSE(icon_mask_bit(icon, x, y));
                    }
                }
            }
        }
    }
}

TEST(IcoEncode, PartialAlphaGivesThirtyTwoBitsWithAMask)
{
    std::vector<uint32> colors = colors_of(32, 32, 2);
    // Two colours would fit 1 bit, but an alpha strictly between 0 and 255 cannot be told by a
    // mask bit, so this single pixel takes the whole icon to 32 bits.
    colors[5] = argb(128, 1, 2, 3);
    colors[6] = argb(0, 9, 9, 9); // transparent by alpha
    colors[7] = kMagic;           // transparent by colour
    EncodedIcon encoded = encode_bitmap(bitmap32(32, 32, B_RGBA32, colors));
    ASSERT_EQ(B_OK, encoded.status);
    ParsedIcon icon = parse_icon(encoded.icon);
    ASSERT_TRUE(icon.complete);
    EXPECT_EQ(0u, icon.trailing);
    EXPECT_EQ(32, icon.depth);
    EXPECT_EQ(0, icon.colorCount);
    EXPECT_EQ(0u, icon.colorsUsed);
    EXPECT_EQ(64, icon.headerHeight);
    // Each of the 32 rows has 128 bytes of pixels and 4 of mask; there is no palette between them
    // and the 40-byte header.
    EXPECT_EQ(40u + (128 + 4) * 32, icon.dataSize);
    EXPECT_TRUE(icon.palette.empty());
    for (int32 i = 0; i < 32 * 32; i++) {
        // At 32 bits the pixels are stored as they came, the two transparent ones with their
        // colour included.
        ASSERT_EQ(colors[i], icon_value(icon, i % 32, i / 32)) << i;
        // The mask is set for alpha 0 and for kMagic alone; pixel 5, half transparent, stays
        // unmasked and relies on its alpha.
        ASSERT_EQ(i == 6 || i == 7, icon_mask_bit(icon, i % 32, i / 32)) << i;
    }
}

TEST(IcoEncode, AlphaIsNoPartOfAColourAndTransparentPixelsKeepTheirOwn)
{
    // 16 x 16: four colours, one of them also seen with alpha 0 and with alpha 255.
    std::vector<uint32> colors(256, argb(255, 10, 10, 10));
    colors[1] = argb(0, 10, 10, 10); // same colour, transparent
    colors[2] = argb(255, 20, 20, 20);
    colors[3] = argb(0, 30, 30, 30); // a colour seen only transparent
    colors[4] = argb(255, 40, 40, 40);
    EncodedIcon encoded = encode_bitmap(bitmap32(16, 16, B_RGBA32, colors));
    ASSERT_EQ(B_OK, encoded.status);
    ParsedIcon icon = parse_icon(encoded.icon);
    // Four colours exceed the two that 1 bit can hold, so 4 bits are used. Alpha 0 does not call
    // for 32 bits, because the mask can express it.
    ASSERT_EQ(4, icon.depth);
    // Takes the four used entries and the first spare one. They stand in the order in which the
    // colours first appear from the top left, so 10, 20, 30 and 40 get indices 0 to 3.
    std::vector<uint32> palette(icon.palette.begin(), icon.palette.begin() + 5);
    EXPECT_EQ((std::vector<uint32>{0x0A0A0A, 0x141414, 0x1E1E1E, 0x282828, 0}), palette);
    // Pixels 0 and 1 share index 0, as they differ only in alpha; the difference between them
    // survives in the mask.
    const uint32 indices[] = {0, 0, 1, 2, 3};
    for (int32 x = 0; x < 5; x++) {
        EXPECT_EQ(indices[x], icon_value(icon, x, 0)) << x;
        EXPECT_EQ(x == 1 || x == 3, icon_mask_bit(icon, x, 0)) << x;
    }

    // At 24 bits a transparent pixel keeps its own blue, green and red.
    std::vector<uint32> many = colors_of(32, 32, 1024);
    // One replaced pixel leaves far more than 256 colours, so the icon stays at 24 bits.
    many[9] = argb(0, 0x12, 0x34, 0x56);
    encoded = encode_bitmap(bitmap32(32, 32, B_RGB32, many));
    icon = parse_icon(encoded.icon);
    ASSERT_EQ(24, icon.depth);
    EXPECT_EQ(0x123456u, icon_value(icon, 9, 0));
    EXPECT_TRUE(icon_mask_bit(icon, 9, 0));
}

TEST(IcoEncode, Rgb32FourthByteCountsByItsTopBit)
{
    std::vector<uint32> colors(256, argb(0xFF, 1, 1, 1));
    // 0x7F has its top bit clear and makes the pixel transparent, while 0x80 on the same colour
    // makes it opaque. In a B_RGBA32 source both would count as partial alpha.
    colors[0] = argb(0x7F, 1, 2, 3);
    colors[1] = argb(0x80, 1, 2, 3);
    // A match with kMagic takes in the fourth byte as well, so the same red, green and blue under
    // 0x80 remain an ordinary opaque pixel.
    colors[2] = argb(0x80, 0xFF, 0x00, 0xFF); // the magic colour's red, green and blue
    colors[3] = kMagic;
    EncodedIcon encoded = encode_bitmap(bitmap32(16, 16, B_RGB32, colors));
    ParsedIcon icon = parse_icon(encoded.icon);
    ASSERT_TRUE(icon.complete);
    EXPECT_TRUE(icon_mask_bit(icon, 0, 0));
    EXPECT_FALSE(icon_mask_bit(icon, 1, 0));
    EXPECT_FALSE(icon_mask_bit(icon, 2, 0));
    EXPECT_TRUE(icon_mask_bit(icon, 3, 0));
    EXPECT_FALSE(icon_mask_bit(icon, 4, 0));
}

TEST(IcoEncode, RowsWithPaddingGiveTheIconOfTheSameRowsWithout)
{
    // A B_RGBA32 bitmap whose rows lie end to end is read where it lies, one with padding
    // through a copy; both must count, mask and judge alpha alike.
    std::vector<uint32> lastPartial = colors_of(48, 48, 256);
    // The one partial alpha sits in the very last pixel, so an encoder that stopped looking before
    // the end would settle for a palette.
    lastPartial.back() = argb(254, 1, 2, 3);
    std::vector<uint32> clear = colors_of(48, 48, 200); // and two more
    for (size_t i = 0; i < clear.size(); i += 5)
        clear[i] = i % 2 == 0 ? kMagic : argb(0, 1, 2, 3);
    struct Case {
        const char* what;
        std::vector<uint32> colors;
        uint16 depth;
    } const cases[] = {
        {"exactly 256 colours", colors_of(48, 48, 256), 8},
        {"257 colours", colors_of(48, 48, 257), 32},
        {"partial alpha in the last pixel", lastPartial, 32},
        {"transparent by alpha and by the magic colour", clear, 8},
        {"two colours", colors_of(48, 48, 2), 1},
    };
    for (const Case& c : cases) {
        SourceBitmap plain = bitmap32(48, 48, B_RGBA32, c.colors);
        SourceBitmap padded = plain;
        // A row has 192 bytes of pixels and 12 of padding, 204 in all. Read as pixels, the padding
        // would add colours and partial alpha and so change the depth.
        padded.rowBytes = 48 * 4 + 12;
        padded.data.clear();
        for (int32 y = 0; y < 48; y++) {
            padded.data.insert(padded.data.end(), plain.data.begin() + 192 * y,
                plain.data.begin() + 192 * (y + 1));
            padded.data.insert(padded.data.end(), 12, 0x80); // partial alpha, no part of it
        }
        EncodedIcon fromPlain = encode_bitmap(plain);
        EncodedIcon fromPadded = encode_bitmap(padded);
        ASSERT_EQ(B_OK, fromPlain.status) << c.what;
        ASSERT_EQ(B_OK, fromPadded.status) << c.what;
        // The depth is checked as well as the equality below, because two icons that were wrong in
        // the same way would still be equal.
        EXPECT_EQ(c.depth, parse_icon(fromPlain.icon).depth) << c.what;
        EXPECT_EQ(fromPlain.icon, fromPadded.icon) << c.what;
    }
}

TEST(IcoEncode, SixteenByFortyEight)
{
    // Unequal sides show whether width and height are swapped anywhere. The data is 40 + 8 + 48 *
    // (4 + 4) = 432 bytes.
    EncodedIcon encoded = encode_bitmap(bitmap32(16, 48, B_RGB32, colors_of(16, 48, 2)));
    ASSERT_EQ(B_OK, encoded.status);
    ParsedIcon icon = parse_icon(encoded.icon);
    EXPECT_EQ(16, icon.width);
    EXPECT_EQ(48, icon.height);
    EXPECT_EQ(96, icon.headerHeight);
    EXPECT_EQ(432u, icon.dataSize);
    EXPECT_EQ(22u + 432, encoded.icon.size());
}

TEST(IcoEncode, SizesOtherThan16_32_48AreRefusedBeforeAnythingIsReadOrWritten)
{
    // Some pairs fail in one direction only, such as 47 x 32 and 32 x 8, so both sides have to be
    // tested. 256 is refused here although the decoder accepts it.
    const int32 sizes[][2] = {{8, 16}, {24, 24}, {47, 32}, {64, 64}, {32, 8}, {16, 47}, {0, 16},
        {1, 1}, {256, 16}};
    for (const auto& size : sizes) {
        SourceBitmap bitmap = bitmap32(size[0], size[1], B_RGBA32, colors_of(size[0], size[1], 1));
        TranslatorBitmap header = {'bits', BRect(0, 0, (float)size[0] - 1, (float)size[1] - 1),
            bitmap.rowBytes, B_RGBA32, (uint32)bitmap.data.size()};
        RecordingStream source(bitmap.data);
        RecordingStream target;
        EXPECT_EQ(B_BAD_VALUE, ICO::convert_bits_to_ico(source, header, target))
            << size[0] << "x" << size[1];
        // No call was made on either stream, so a caller finds both where they stood.
        EXPECT_TRUE(source.Calls().empty());
        EXPECT_TRUE(target.Calls().empty());
    }
}

TEST(IcoEncode, SizeIsTestedBeforeTheColourSpace)
{
    // Both the size and the colour space are unacceptable. A refused colour space prints a line to
    // stderr, so silence shows that the size was judged first.
    SourceBitmap bitmap = bitmap32(64, 64, B_RGB24, colors_of(64, 64, 1));
    testing::internal::CaptureStderr();
    EncodedIcon encoded = encode_bitmap(bitmap);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(B_BAD_VALUE, encoded.status);
    EXPECT_TRUE(encoded.icon.empty());
}

TEST(IcoEncode, UnsupportedColourSpacesSayOneLine)
{
    // The size of 16 x 16 is accepted, so the colour space alone leads to the refusal. The text is
    // compared in full, which also rules out a second line.
    for (color_space space : {B_RGB24, B_RGB15, B_RGBA15, B_RGB32_BIG, B_RGB16_BIG, B_CMYK32,
             B_CMYA32, B_NO_COLOR_SPACE}) {
        SourceBitmap bitmap = bitmap32(16, 16, space, colors_of(16, 16, 1));
        testing::internal::CaptureStderr();
        EncodedIcon encoded = encode_bitmap(bitmap);
        EXPECT_EQ("unsupported color space.\n", testing::internal::GetCapturedStderr());
        EXPECT_EQ(B_BAD_VALUE, encoded.status);
        EXPECT_TRUE(encoded.icon.empty());
    }
}

TEST(IcoEncode, BoundsAreRoundedUpAndOddBoundsRefused)
{
    // The width is the difference rounded up, plus one: 30.25 gives 31 + 1 = 32, while 31.5 gives
    // 33 and is refused. Only the difference counts, so 10 to 41 is 32 as well. The far cases are
    // not finite or lie near or beyond the int32 range; 2147483520 is the largest float below
    // 2^31, and the last case overflows to minus infinity when subtracted.
    struct Case {
        float left, right;
        status_t status;
        uint8 width;
    } const cases[] = {
        {0, 30.25f, B_OK, 32},
        {0, 31.0f, B_OK, 32},
        {0, 31.5f, B_BAD_VALUE, 0},
        {10, 41, B_OK, 32},
        {-8, 7, B_OK, 16},
        {0, 47, B_OK, 48},
        {0, NAN, B_BAD_VALUE, 0},
        {NAN, 31, B_BAD_VALUE, 0},
        {0, INFINITY, B_BAD_VALUE, 0},
        {-INFINITY, 0, B_BAD_VALUE, 0},
        {0, 3e9f, B_BAD_VALUE, 0},
        {-3e9f, 0, B_BAD_VALUE, 0},
        {0, 2147483520.0f, B_BAD_VALUE, 0},
        {3e38f, -3e38f, B_BAD_VALUE, 0},
    };
    for (const Case& c : cases) {
        for (bool vertical : {false, true}) {
            // The bitmap is 48 x 48 whatever the bounds say, so the accepted sizes, 48 at most,
            // find wide enough rows and enough data.
            SourceBitmap bitmap = bitmap32(48, 48, B_RGBA32, colors_of(48, 48, 1));
            if (vertical) {
                bitmap.left = 0;
                bitmap.right = 31;
                bitmap.top = c.left;
                bitmap.bottom = c.right;
            } else {
                bitmap.left = c.left;
                bitmap.right = c.right;
                bitmap.top = 0;
                bitmap.bottom = 31;
            }
            EncodedIcon encoded = encode_bitmap(bitmap);
            SCOPED_TRACE(std::to_string(c.left) + ".." + std::to_string(c.right) +
                (vertical ? " vertical" : " horizontal"));
            ASSERT_EQ(c.status, encoded.status);
            // A refused bitmap leaves no icon to parse.
            if (c.status != B_OK)
                continue;
            ParsedIcon icon = parse_icon(encoded.icon);
            EXPECT_EQ(c.width, vertical ? icon.height : icon.width);
            // The other direction keeps its bounds of 0 to 31, so it must come out as 32 in each
            // accepted case.
            EXPECT_EQ(32, vertical ? icon.width : icon.height);
        }
    }
}

TEST(IcoEncode, RowBytesTooSmallForTheWidthAreRefused)
{
    // The least is the bits of 16 pixels in whole bytes: 2 bytes at 1 bit, 16 at 8 bits, 32 at 16
    // bits and 64 at 32 bits.
    struct Case {
        color_space space;
        uint32 rowBytes; // the least that 16 pixels need
    } const cases[] = {
        {B_GRAY1, 2},
        {B_GRAY8, 16},
        {B_CMAP8, 16},
        {B_RGB16, 32},
        {B_RGB32, 64},
        {B_RGBA32, 64},
    };
    for (const Case& c : cases) {
        // One byte too few and zero must be refused, and the exact least accepted, which pins the
        // limit from both sides.
        for (uint32 rowBytes : {c.rowBytes - 1, c.rowBytes, 0u}) {
            SourceBitmap bitmap;
            bitmap.right = bitmap.bottom = 15;
            bitmap.space = c.space;
            bitmap.rowBytes = rowBytes;
            bitmap.data.assign(16 * rowBytes, 0x5A);
            TranslatorBitmap header = {'bits', BRect(0, 0, 15, 15), rowBytes, c.space,
                16 * rowBytes};
            RecordingStream source(bitmap.data);
            RecordingStream target;
            status_t status = ICO::convert_bits_to_ico(source, header, target);
            SCOPED_TRACE(std::to_string(c.space) + " rowBytes " + std::to_string(rowBytes));
            if (rowBytes == c.rowBytes) {
                EXPECT_EQ(B_OK, status);
                continue;
            }
            EXPECT_EQ(B_BAD_VALUE, status);
            // The check needs the header alone, so it comes before the source is read.
            EXPECT_TRUE(source.Calls().empty());
            EXPECT_TRUE(target.Calls().empty());
        }
    }
}

TEST(IcoEncode, RowPaddingIsZero)
{
    // At 1 bit these widths fill 2 and 6 bytes of rows that are 4 and 8 bytes long, which leaves
    // the last two bytes as padding. A width of 32 would leave none.
    for (int32 width : {16, 48}) {
        std::vector<uint32> colors = colors_of(width, 16, 2);
        // Black is already one of the two colours, so the zeroed pixels change the mask without
        // raising the colour count, and the depth stays at 1.
        for (size_t i = 0; i < colors.size(); i += 3)
            colors[i] = 0; // transparent black: mask bits set across the row
        EncodedIcon encoded = encode_bitmap(bitmap32(width, 16, B_RGBA32, colors));
        ParsedIcon icon = parse_icon(encoded.icon);
        ASSERT_EQ(1, icon.depth);
        for (int32 y = 0; y < 16; y++) {
            const Bytes& xorRow = icon.xorRows[y];
            const Bytes& maskRow = icon.maskRows[y];
            // Or-ing the two bytes gives 0 only if both are 0.
            EXPECT_EQ(0, xorRow[xorRow.size() - 2] | xorRow[xorRow.size() - 1]);
            EXPECT_EQ(0, maskRow[maskRow.size() - 2] | maskRow[maskRow.size() - 1]);
        }
    }
}

TEST(IcoEncode, PaletteSizesFollowTheDepth)
{
    EncodedIcon encoded = encode_bitmap(bitmap32(16, 16, B_RGB32, colors_of(16, 16, 3)));
    ParsedIcon icon = parse_icon(encoded.icon);
    ASSERT_EQ(4, icon.depth);
    EXPECT_EQ(16, icon.colorCount);
    EXPECT_EQ(16u, icon.colorsUsed);
    ASSERT_EQ(16u, icon.palette.size());
    // Three colours fill entries 0 to 2, and the other 13 must be zero, not left with chance
    // contents.
    for (size_t i = 3; i < 16; i++)
        EXPECT_EQ(0u, icon.palette[i]);
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(0u, icon.palette[i] >> 24); // the reserved byte

    encoded = encode_bitmap(bitmap32(16, 16, B_RGB32, colors_of(16, 16, 200)));
    icon = parse_icon(encoded.icon);
    ASSERT_EQ(8, icon.depth);
    // 256 entries do not fit the byte and appear as 0; the size below still counts 256 * 4 = 1024
    // bytes of palette.
    EXPECT_EQ(0, icon.colorCount);
    EXPECT_EQ(256u, icon.colorsUsed);
    EXPECT_EQ(256u, icon.palette.size());
    EXPECT_EQ(22u + 40 + 1024 + 16 * (16 + 4), encoded.icon.size());
}

TEST(IcoEncode, FirstStoredRowsAreTheBottomRow)
{
    std::vector<uint32> colors(256, argb(255, 1, 1, 1));
    // The rows above take index 0, as colours are numbered from the top. The bottom row gets index
    // 1 and mask bits of 1, so one row can be told from the rest in both planes.
    for (int32 x = 0; x < 16; x++)
        colors[15 * 16 + x] = argb(0, 2, 2, 2); // bottom row: another colour, transparent
    EncodedIcon encoded = encode_bitmap(bitmap32(16, 16, B_RGBA32, colors));
    ParsedIcon icon = parse_icon(encoded.icon);
    ASSERT_EQ(1, icon.depth);
    // Sixteen pixels of index 1 make two bytes of 0xFF, and two bytes of padding follow.
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0, 0}), icon.xorRows.front());
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0, 0}), icon.maskRows.front());
    EXPECT_EQ((Bytes{0, 0, 0, 0}), icon.xorRows.back());
    EXPECT_EQ((Bytes{0, 0, 0, 0}), icon.maskRows.back());
}

// A B_RGB16 pixel (5-6-5) for red, green and blue given in their own bit widths.
uint16 rgb565(uint32 red5, uint32 green6, uint32 blue5)
{
    // The parts are not cut to their widths: red and blue must be below 32 and green below 64, or
    // they spill into a neighbour.
    return (uint16)(red5 << 11 | green6 << 5 | blue5);
}

SourceBitmap rgb16_bitmap(const std::vector<uint16>& words)
{
    SourceBitmap bitmap;
    // Fixed at 32 x 32, so callers must supply 1024 words, top row first. Each is stored low byte
    // first, which makes rows of 64 bytes.
    bitmap.right = bitmap.bottom = 31;
    bitmap.rowBytes = 64;
    bitmap.space = B_RGB16;
    for (uint16 word : words)
        append_u16le(bitmap.data, word);
    return bitmap;
}

TEST(IcoEncode, SixteenBitsFromManyColouredRgb16)
{
    std::vector<uint16> words;
    // An odd step gives 1024 different words, well over the 256 a palette can hold.
    for (uint32 i = 0; i < 1024; i++)
        words.push_back((uint16)(i * 61 + 7));
    words[0] = 0xFFFF;           // white
    words[1] = rgb565(31, 0, 0); // red 255
    words[2] = rgb565(0, 32, 0); // green 130: written as 16 << 5
    words[3] = rgb565(0, 0, 1);  // blue 8
    words[4] = 0;                // black
    EncodedIcon encoded = encode_bitmap(rgb16_bitmap(words));
    ASSERT_EQ(B_OK, encoded.status);
    ParsedIcon icon = parse_icon(encoded.icon);
    ASSERT_TRUE(icon.complete);
    EXPECT_EQ(16, icon.depth);
    EXPECT_EQ(64, icon.headerHeight);
    EXPECT_EQ(40u + 32 * (64 + 4), icon.dataSize);
    // The six bits of green lose their lowest, and the other parts move down to fill the gap:
    // 0xFFFF becomes 0x7FFF, and red 31 moves from 0xF800 to 0x7C00.
    EXPECT_EQ(0x7FFFu, icon_value(icon, 0, 0));
    EXPECT_EQ(0x7C00u, icon_value(icon, 1, 0));
    EXPECT_EQ(0x0200u, icon_value(icon, 2, 0));
    EXPECT_EQ(0x0001u, icon_value(icon, 3, 0));
    EXPECT_EQ(0x0000u, icon_value(icon, 4, 0));
    for (int32 y = 0; y < 32; y++) {
        for (int32 x = 0; x < 32; x++) {
            ASSERT_EQ(0u, icon_value(icon, x, y) & 0x8000);
            ASSERT_FALSE(icon_mask_bit(icon, x, y)); // a 16-bit source is opaque
        }
    }

    // And back: white reads as 248 in each component, green 130 as 128.
    DecodedBits bits = decode_icon(encoded.icon);
    // The way back is compared with fixed values, not with the source, because the 5-bit parts
    // come back without their low bits.
    ASSERT_EQ(B_OK, bits.status);
    EXPECT_EQ(argb(255, 248, 248, 248), bits.pixels[0]);
    EXPECT_EQ(argb(255, 248, 0, 0), bits.pixels[1]);
    EXPECT_EQ(argb(255, 0, 128, 0), bits.pixels[2]);
    EXPECT_EQ(argb(255, 0, 0, 8), bits.pixels[3]);
}

TEST(IcoEncode, FewColouredRgb16UsesAPaletteOfItsWidenedColours)
{
    std::vector<uint16> words(1024, rgb565(31, 63, 31));
    // Red 1 widens to 8 and blue 3 to 24, as their top bits add nothing; green 2 has six bits and
    // so moves up by 2, to 8.
    words[7] = rgb565(1, 2, 3);
    EncodedIcon encoded = encode_bitmap(rgb16_bitmap(words));
    ParsedIcon icon = parse_icon(encoded.icon);
    ASSERT_EQ(1, icon.depth);
    // Five or six bits widen to eight by repeating their top bits.
    EXPECT_EQ((std::vector<uint32>{0xFFFFFF, argb(0, 8, 8, 24)}), icon.palette);
    EXPECT_EQ(1u, icon_value(icon, 7, 0));
}

TEST(IcoEncode, Gray1SourcesUseTheirOwnBitsAsIndices)
{
    SourceBitmap bitmap;
    bitmap.right = bitmap.bottom = 15;
    bitmap.space = B_GRAY1;
    bitmap.rowBytes = 2; // exactly the 16 bits of a row
    for (int32 y = 0; y < 16; y++) {
        // The first byte holds one set bit that moves right with y, the second the row number.
        // Rows 0 and 8 share the first byte and differ in the second, so no two rows are alike and
        // a wrong order shows.
        bitmap.data.push_back((uint8)(0x80 >> (y % 8)));
        bitmap.data.push_back((uint8)y);
    }
    EncodedIcon encoded = encode_bitmap(bitmap);
    ASSERT_EQ(B_OK, encoded.status);
    ParsedIcon icon = parse_icon(encoded.icon);
    ASSERT_EQ(1, icon.depth);
    // Bit clear is white, bit set is black.
    EXPECT_EQ((std::vector<uint32>{0xFFFFFF, 0x000000}), icon.palette);
    for (int32 y = 0; y < 16; y++) {
        // Source row y is stored as row 15 - y, with its bytes unchanged.
        EXPECT_EQ(bitmap.data[2 * y], icon.xorRows[15 - y][0]);
        EXPECT_EQ(bitmap.data[2 * y + 1], icon.xorRows[15 - y][1]);
        EXPECT_EQ(Bytes(4, 0), icon.maskRows[15 - y]);
    }
}

TEST(IcoEncode, Gray8SourcesGetAGreyRamp)
{
    SourceBitmap bitmap;
    bitmap.right = bitmap.bottom = 15;
    bitmap.space = B_GRAY8;
    bitmap.rowBytes = 16;
    // The values run downwards, so the first pixel is 255. A palette built in order of appearance
    // would begin with white, whereas the ramp must have entry i equal to grey i.
    for (int32 i = 0; i < 256; i++)
        bitmap.data.push_back((uint8)(255 - i));
    EncodedIcon encoded = encode_bitmap(bitmap);
    ASSERT_EQ(B_OK, encoded.status);
    ParsedIcon icon = parse_icon(encoded.icon);
    ASSERT_EQ(8, icon.depth);
    EXPECT_EQ(0, icon.colorCount);
    EXPECT_EQ(256u, icon.colorsUsed);
    for (uint32 i = 0; i < 256; i++)
        ASSERT_EQ(i * 0x010101, icon.palette.at(i));
    for (int32 i = 0; i < 256; i++) {
        // The index equals the grey level itself: pixel 0 stores 255 and pixel 255 stores 0.
        ASSERT_EQ(255u - i, icon_value(icon, i % 16, i / 16));
        ASSERT_FALSE(icon_mask_bit(icon, i % 16, i / 16));
    }
}

TEST(IcoEncode, Cmap8SourcesUseTheFixedMapAndIndex255IsTransparent)
{
    SourceBitmap bitmap;
    bitmap.right = bitmap.bottom = 15;
    bitmap.space = B_CMAP8;
    bitmap.rowBytes = 16;
    // Uses each index once, so the whole map and the identity of the indices are checked in a
    // single icon.
    for (int32 i = 0; i < 256; i++)
        bitmap.data.push_back((uint8)i);
    EncodedIcon encoded = encode_bitmap(bitmap);
    ASSERT_EQ(B_OK, encoded.status);
    ParsedIcon icon = parse_icon(encoded.icon);
    ASSERT_EQ(8, icon.depth);
    ASSERT_EQ(256u, icon.palette.size());
    // The cube: index 36 red + 6 green + blue, levels of 51.
    EXPECT_EQ(0x000000u, icon.palette[0]);
    EXPECT_EQ(argb(0, 0, 0, 51), icon.palette[1]);
    EXPECT_EQ(argb(0, 0, 51, 0), icon.palette[6]);
    EXPECT_EQ(argb(0, 51, 0, 0), icon.palette[36]);
    // The last entry of the cube is 36 * 5 + 6 * 5 + 5 = 215, with the three levels at 5 * 51 =
    // 255.
    EXPECT_EQ(0xFFFFFFu, icon.palette[215]);
    // The greys between black and white.
    EXPECT_EQ(argb(0, 6, 6, 6), icon.palette[216]);
    EXPECT_EQ(argb(0, 249, 249, 249), icon.palette[254]);
    // The transparent index carries the magic colour's red, green and blue.
    EXPECT_EQ(rgb_of(kMagic), icon.palette[255]);
    for (int32 i = 0; i < 256; i++) {
        ASSERT_EQ((uint32)i, icon_value(icon, i % 16, i / 16));
        // Transparency goes by the index, so 255 alone sets its mask bit.
        ASSERT_EQ(i == 255, icon_mask_bit(icon, i % 16, i / 16));
    }
}

TEST(IcoEncode, EveryDepthDecodesBackToTheSource)
{
    // 16 bits is left to SixteenBitsFromManyColouredRgb16, as that depth does not bring the source
    // back exactly.
    struct Case {
        const char* name;
        SourceBitmap bitmap;
        uint16 depth;
    };
    std::vector<uint32> partial = colors_of(48, 48, 5);
    // A single alpha of 77 moves five colours to 32 bits; the last case gets there by its 300
    // colours instead, with opaque pixels throughout.
    partial[100] = argb(77, 1, 2, 3);
    std::vector<uint32> transparent = colors_of(16, 16, 9);
    transparent[3] = 0;
    // With black and the magic colour the count is still at most 16, so 4 bits suffice. The two
    // pixels are transparent for different reasons, one by alpha and one by colour.
    transparent[17] = kMagic;
    std::vector<uint32> wide = colors_of(32, 32, 600);
    wide[0] = argb(0x00, 4, 5, 6); // a B_RGB32 pixel whose fourth byte makes it transparent
    std::vector<Case> cases = {
        {"1 bit", bitmap32(48, 16, B_RGBA32, colors_of(48, 16, 2)), 1},
        {"4 bits", bitmap32(16, 16, B_RGBA32, transparent), 4},
        {"8 bits", bitmap32(32, 48, B_RGB32, colors_of(32, 48, 250)), 8},
        {"24 bits", bitmap32(32, 32, B_RGB32, wide), 24},
        {"32 bits", bitmap32(48, 48, B_RGBA32, partial), 32},
        {"32 bits by count", bitmap32(32, 32, B_RGBA32, colors_of(32, 32, 300)), 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EncodedIcon encoded = encode_bitmap(c.bitmap);
        ASSERT_EQ(B_OK, encoded.status);
        ASSERT_EQ(c.depth, parse_icon(encoded.icon).depth);
        DecodedBits bits = decode_icon(encoded.icon);
        ASSERT_EQ(B_OK, bits.status);
        ASSERT_EQ(c.bitmap.data.size() / 4, bits.pixels.size());
        for (size_t i = 0; i < bits.pixels.size(); i++) {
            uint32 source = read_u32le(c.bitmap.data, 4 * i);
            // The two spaces judge the fourth byte differently: B_RGBA32 is clear at 0 only,
            // B_RGB32 whenever the top bit is clear, that is below 0x80.
            bool clear = c.bitmap.space == B_RGBA32 ? (source >> 24) == 0 : (source >> 31) == 0;
            // A transparent pixel comes back as kMagic, its own colour lost. A 32-bit icon from
            // B_RGBA32 returns the source unchanged, partial alpha included, and at the other
            // depths the fourth byte comes back as 255.
            uint32 expected = clear || source == kMagic       ? kMagic
                : c.bitmap.space == B_RGBA32 && c.depth == 32 ? source
                                                              : source | 0xFF000000;
            ASSERT_EQ(expected, bits.pixels[i]) << "pixel " << i;
        }
    }
}

TEST(IcoEncode, StreamCallsAreOneReadAndOneWriteOfTheWholeIcon)
{
    SourceBitmap bitmap = bitmap32(16, 16, B_RGBA32, colors_of(16, 16, 5));
    // The header is passed as a value, so the source holds the pixel data alone: 16 rows of 64
    // bytes are the 1024 declared.
    TranslatorBitmap header = {'bits', BRect(0, 0, 15, 15), 64, B_RGBA32, 1024};
    RecordingStream source(bitmap.data);
    RecordingStream target;
    ASSERT_EQ(B_OK, ICO::convert_bits_to_ico(source, header, target));
    EXPECT_EQ("r1024", source.Pattern());
    // Records 62, palette 64, XOR rows 16 x 8, mask rows 16 x 4.
    EXPECT_EQ("w318", target.Pattern());
}

TEST(IcoEncode, LargePixelDataArrivesInReadsThatGrowWithWhatArrives)
{
    // Rows padded to 8 KiB: 128 KiB of data, more than one first read takes.
    const uint32 rowBytes = 8192;
    std::vector<uint32> colors = colors_of(16, 16, 7);
    SourceBitmap bitmap;
    bitmap.right = bitmap.bottom = 15;
    bitmap.rowBytes = rowBytes;
    bitmap.space = B_RGBA32;
    // The padding is filled with 0xEE, and the 64 bytes of pixels in each row are then written
    // over it, low byte first.
    bitmap.data.assign(16 * rowBytes, 0xEE);
    for (int32 i = 0; i < 256; i++) {
        for (int b = 0; b < 4; b++)
            bitmap.data[(i / 16) * rowBytes + 4 * (i % 16) + b] = (uint8)(colors[i] >> (8 * b));
    }
    TranslatorBitmap header = {'bits', BRect(0, 0, 15, 15), rowBytes, B_RGBA32, 16 * rowBytes};
    RecordingStream source(bitmap.data);
    BMallocIO target;
    ASSERT_EQ(B_OK, ICO::convert_bits_to_ico(source, header, target));
    // The 131072 bytes come in two reads of 65536, the second made only after the first was
    // filled.
    EXPECT_EQ("r65536 r65536", source.Pattern());
    const uint8* bytes = static_cast<const uint8*>(target.Buffer());
    // Neither the padding nor the seam between the two reads may leave a trace, so the icon must
    // equal the one made from the same colours in tight rows.
    EXPECT_EQ(encode_bitmap(bitmap32(16, 16, B_RGBA32, colors)).icon,
        Bytes(bytes, bytes + target.BufferLength()));
}

TEST(IcoEncode, DataTheHeaderDeclaresButTheSourceLacksCountsAsZero)
{
    // 32 rows of 128 MiB declared; 200 bytes there, then nothing.
    const uint32 rowBytes = 0x7FFFFFF;
    Bytes data = bits_stream(bitmap32(50, 1, B_RGBA32, colors_of(50, 1, 3)));
    // Drops the 32-byte stream header and leaves 50 pixels. The first 32 of them make up the top
    // row, and the others fall into that row's padding.
    data.erase(data.begin(), data.begin() + 32);
    TranslatorBitmap header = {'bits', BRect(0, 0, 31, 31), rowBytes, B_RGBA32, 32 * rowBytes};
    RecordingStream source(data);
    BMallocIO target;
    ASSERT_EQ(B_OK, ICO::convert_bits_to_ico(source, header, target));
    // One read of 64 KiB brings 200 bytes and reading ends there, so the declared size of nearly 4
    // GiB is not asked for.
    EXPECT_EQ("r65536", source.Pattern());
    const uint8* bytes = static_cast<const uint8*>(target.Buffer());
    ParsedIcon icon = parse_icon(Bytes(bytes, bytes + target.BufferLength()));
    ASSERT_TRUE(icon.complete);
    EXPECT_EQ(4, icon.depth); // three colours in the top row, and transparent black
    for (int32 y = 0; y < 32; y++) {
        // Missing pixels are zero, so their alpha is 0 and they are masked from the second row
        // down.
        for (int32 x = 0; x < 32; x++)
            ASSERT_EQ(y > 0, icon_mask_bit(icon, x, y)) << x << "," << y;
    }
}

struct WriteFailureCase {
    const char* name;
    int call;
    FaultStream::Fault fault;
    status_t status;
    size_t targetBytes;
};

TEST(IcoEncode, WriteFailuresEndTheConversion)
{
    // 16 x 16 with 5 colours: 4 bits, the whole icon of 318 bytes in call 0.
    const WriteFailureCase cases[] = {
        {"the icon's write fails", 0, FaultStream::kFail, B_DEVICE_FULL, 0},
        {"the icon's write is short", 0, FaultStream::kShort, B_IO_ERROR, 158},
        {"a fault behind the one write", 1, FaultStream::kFail, B_OK, 318},
    };
    SourceBitmap bitmap = bitmap32(16, 16, B_RGBA32, colors_of(16, 16, 5));
    for (const WriteFailureCase& c : cases) {
        TranslatorBitmap header = {'bits', BRect(0, 0, 15, 15), 64, B_RGBA32, 1024};
        BMemoryIO source(bitmap.data.data(), bitmap.data.size());
        FaultStream target;
        target.InjectAt(c.call, c.fault, B_DEVICE_FULL);
        EXPECT_EQ(c.status, ICO::convert_bits_to_ico(source, header, target)) << c.name;
        EXPECT_EQ(c.targetBytes, target.Contents().size()) << c.name;
    }
}

TEST(IcoEncode, AFailingReadEndsTheConversionBeforeAnythingIsWritten)
{
    SourceBitmap bitmap = bitmap32(16, 16, B_RGBA32, colors_of(16, 16, 5));
    TranslatorBitmap header = {'bits', BRect(0, 0, 15, 15), 64, B_RGBA32, 1024};
    FaultStream source(bitmap.data);
    // A failing read passes its status on unchanged. A read that merely ends early is no error
    // here, as the next test shows.
    source.InjectAt(0, FaultStream::kFail, B_PERMISSION_DENIED);
    BMallocIO target;
    EXPECT_EQ(B_PERMISSION_DENIED, ICO::convert_bits_to_ico(source, header, target));
    EXPECT_EQ(0u, target.BufferLength());
}

TEST(IcoEncode, BytesAShortReadNeverDeliveredCountAsZero)
{
    std::vector<uint32> colors = colors_of(16, 16, 4);
    SourceBitmap bitmap = bitmap32(16, 16, B_RGBA32, colors);
    TranslatorBitmap header = {'bits', BRect(0, 0, 15, 15), 64, B_RGBA32, 1024};
    FaultStream source(bitmap.data);
    source.InjectAt(0, FaultStream::kShort); // 511 of 1024 bytes
    BMallocIO target;
    ASSERT_EQ(B_OK, ICO::convert_bits_to_ico(source, header, target));
    const uint8* bytes = static_cast<const uint8*>(target.Buffer());

    SourceBitmap delivered = bitmap;
    // 511 bytes end inside pixel 127, which keeps its colour but loses its alpha byte and so
    // becomes transparent too. Zeroing the same range by hand gives the icon the short read must
    // match.
    std::fill(delivered.data.begin() + 511, delivered.data.end(), 0);
    EncodedIcon expected = encode_bitmap(delivered);
    ASSERT_EQ(B_OK, expected.status);
    EXPECT_EQ(expected.icon, Bytes(bytes, bytes + target.BufferLength()));
    ParsedIcon icon = parse_icon(expected.icon);
    EXPECT_TRUE(icon_mask_bit(icon, 0, 8)); // pixel 128 was never read: transparent black
}

TEST(IcoEncode, AnEmptySourceGivesAWhollyTransparentIcon)
{
    TranslatorBitmap header = {'bits', BRect(0, 0, 47, 47), 192, B_RGBA32, 192 * 48};
    BMemoryIO source("", 0);
    BMallocIO target;
    // An empty source is a success, not an error: the 9216 declared bytes are taken as zero.
    ASSERT_EQ(B_OK, ICO::convert_bits_to_ico(source, header, target));
    const uint8* bytes = static_cast<const uint8*>(target.Buffer());
    ParsedIcon icon = parse_icon(Bytes(bytes, bytes + target.BufferLength()));
    ASSERT_TRUE(icon.complete);
    // The pixels are all transparent black, a single colour, so 1 bit is enough. Each mask row
    // then has 48 set bits in 6 bytes and 2 bytes of padding.
    EXPECT_EQ(1, icon.depth);
    for (const Bytes& row : icon.maskRows)
        EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}), row);
}

} // namespace
