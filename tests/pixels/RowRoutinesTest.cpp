// The codec's row routines against plain per-pixel readings of the pixel layouts, at widths
// around every step the routines take (a half byte, a byte, a group of four, a vector, the
// 256-pixel rows of entries whose width byte is 0), with fixed pseudo-random contents.
#include <gtest/gtest.h>

#include <algorithm>

#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include <BMPRows.h>
#include <BMPWriting.h>
#include <BitmapStream.h>
#include <ColorSpaces.h>
#include <WideLoops.h>

using namespace BMP;
using Codec::BitmapPixels;
using ICO::rgba32_color;

namespace {

const uint32 kMagicTransparentColor = B_TRANSPARENT_MAGIC_RGBA32;

typedef std::vector<uint8> Bytes;
typedef std::vector<uint32> Words;

// No width exceeds 256. Those that are not multiples of 8 leave the last byte of a 1-bit row
// partly used: width 9 takes two bytes and only the top bit of the second.
const int32 kWidths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 15, 16, 17, 23, 31, 32, 33, 47, 48, 63, 64,
    65, 127, 255, 256};
const uint32 kOpaque = 0xFF000000u;

// The C++ standard fixes the sequence mt19937 gives for a seed, so a failing width or depth fails
// again with the same bytes on the next run. Each byte is the low 8 bits of one draw.
Bytes random_bytes(size_t count, uint32 seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8& byte : bytes)
        byte = (uint8)random();
    return bytes;
}

// The palette has 256 entries whatever the depth, so that an index read from a random 8-bit row is
// in range. The random colour bits stay, and only the alpha is forced to 255.
Words random_palette(uint32 seed)
{
    std::mt19937 random(seed);
    Words palette(256);
    for (uint32& color : palette)
        color = random() | kOpaque;
    return palette;
}

// Pixel x of a stored row, read the plain way: the layouts of an icon's XOR rows.
uint32 reference_color(const Bytes& row, int32 x, int32 depth, const Words& palette)
{
    // Pixels run from the high bits down. At depth 1, pixel 10 is in byte 1 under shift 7 - 2 = 5;
    // at depth 4, a byte 0x3A holds index 3 for the even pixel and 10 for the odd one after it.
    switch (depth) {
    case 1:
        return palette[row[x / 8] >> (7 - x % 8) & 1];
    case 4:
        return palette[x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xF];
    case 8:
        return palette[row[x]];
    case 16: {
        // A little-endian word with five bits a channel and an unused top bit. Shifting by 3
        // leaves the low bits of each channel 0, so full intensity reads as 0xF8, not 0xFF: the
        // word 0x7FFF becomes 0xFFF8F8F8.
        uint32 word = row[2 * x] | (uint32)row[2 * x + 1] << 8;
        uint32 red = (word >> 10 & 0x1F) << 3, green = (word >> 5 & 0x1F) << 3;
        uint32 blue = (word & 0x1F) << 3;
        return kOpaque | red << 16 | green << 8 | blue;
    }
    case 24:
        // The bytes are stored blue, green, red: 0x10 0x20 0x30 reads as 0xFF302010. There is no
        // alpha in the row, so it is set here.
        return kOpaque | (uint32)row[3 * x + 2] << 16 | (uint32)row[3 * x + 1] << 8 | row[3 * x];
    default:
        // At 32 bits the fourth byte is the alpha and is passed on as stored, even when it is 0.
        // Turning alpha 0 into the magic colour is left to the keyed routine, which has a test of
        // its own.
        return row[4 * x] | (uint32)row[4 * x + 1] << 8 | (uint32)row[4 * x + 2] << 16 |
            (uint32)row[4 * x + 3] << 24;
    }
}

// A row exactly as long as its pixels, so that a read past them lands outside it.
Bytes stored_row(int32 depth, int32 width, uint32 seed)
{
    // Rounds up to whole bytes only, without the padding to 4 bytes that rows of an icon have: 5
    // pixels at 4 bits are 20 bits, so 3 bytes.
    return random_bytes(((size_t)depth * width + 7) / 8, seed);
}

// The 4-bit and 24-bit readers appear twice, once as color_row_routine picks them and once by
// name, so the named ones are exercised whichever the selector returns. Both entries of a depth
// see the same rows, because the seed depends on width and depth alone.
TEST(RowRoutines, EveryDepthReadsEachPixelAsItsLayoutSays)
{
    struct Routine {
        const char* name;
        int32 depth;
        ColorRowRoutine routine;
    } const routines[] = {
        {"1 bit", 1, color_row_routine(1, false)},
        {"4 bits as chosen", 4, color_row_routine(4, false)},
        {"4 bits by look-up", 4, colors_from_4_bits},
        {"8 bits", 8, color_row_routine(8, false)},
        {"16 bits", 16, color_row_routine(16, false)},
        {"24 bits as chosen", 24, color_row_routine(24, false)},
        {"24 bits from words", 24, colors_from_24_bits},
        {"32 bits", 32, color_row_routine(32, false)},
    };
    Words palette = random_palette(7);
    for (const Routine& r : routines) {
        // The selector answers null for a depth it does not support, and calling through that
        // would end the whole test program instead of failing one test.
        ASSERT_NE(nullptr, r.routine) << r.name;
        for (int32 width : kWidths) {
            Bytes row = stored_row(r.depth, width, (uint32)(width * 31 + r.depth));
            // The extra word at the end is a sentinel: a routine that works in groups and writes a
            // full group for a partial one would overwrite it.
            Words out(width + 1, 0xDEADBEEF);
            r.routine(row.data(), width, palette.data(), out.data());
            for (int32 x = 0; x < width; x++) {
                ASSERT_EQ(reference_color(row, x, r.depth, palette), out[x])
                    << r.name << ", width " << width << ", pixel " << x;
            }
            EXPECT_EQ(0xDEADBEEF, out[width]) << r.name << " writes past the row";
        }
    }
}

TEST(RowRoutines, ThirtyTwoBitsKeyedTurnsAlphaZeroAloneIntoTheMagicColour)
{
    struct Case {
        uint32 stored;
        uint32 expected;
    } const cases[] = {
        {0x00123456, kMagicTransparentColor}, // alpha 0, any colour
        {0x00000000, kMagicTransparentColor},
        {0x01123456, 0x01123456}, // alpha 1 stays
        {0x80123456, 0x80123456},
        {0xFF123456, 0xFF123456},
    };
    ColorRowRoutine keyed = color_row_routine(32, true);
    ASSERT_NE(nullptr, keyed);
    for (int32 width : kWidths) {
        Words stored(width), out(width);
        // The five cases repeat along the row. As 5 shares no factor with 4, 8 or 16, a long row
        // puts each case at each position within a group of those sizes. Widths below 5 reach only
        // the first cases.
        for (int32 x = 0; x < width; x++)
            stored[x] = cases[x % 5].stored;
        // The stored words are handed over as bytes, which puts the alpha in the fourth byte on a
        // little-endian machine. The palette is NULL because a 32-bit row holds colours, not
        // indices, so the routine must not read it.
        keyed(reinterpret_cast<const uint8*>(stored.data()), width, NULL, out.data());
        for (int32 x = 0; x < width; x++)
            ASSERT_EQ(cases[x % 5].expected, out[x]) << "width " << width << ", pixel " << x;
    }
}

TEST(RowRoutines, OnlyTheSixDepthsHaveARoutine)
{
    // These lie between and around the supported 1, 4, 8, 16, 24 and 32. Even 15 is refused,
    // although a 16-bit pixel carries only 15 bits of colour.
    const uint16 depths[] = {0, 2, 3, 5, 12, 15, 31, 33, 64};
    for (uint16 depth : depths)
        EXPECT_EQ(nullptr, color_row_routine(depth, false)) << depth;
}

TEST(RowRoutines, TheAndMaskSetsExactlyThePixelsOfItsSetBits)
{
    for (int32 width : kWidths) {
        // The bits after the last pixel are random too. At width 9 the second byte has seven such
        // bits, and they must have no effect.
        Bytes mask = random_bytes(((size_t)width + 7) / 8, (uint32)width);
        // Runs of clear and set bytes, as real masks have, besides the random ones.
        for (size_t i = 0; i < mask.size(); i += 3)
            mask[i] = i % 2 == 0 ? 0x00 : 0xFF;
        // The extra word has the same value as the pixels, so that it changes if a leftover mask
        // bit is applied to it. At width 9 it is the pixel that the second byte's next bit would
        // reach.
        Words pixels(width + 1, 0x12345678);
        apply_and_mask(mask.data(), width, pixels.data());
        for (int32 x = 0; x < width; x++) {
            bool set = (mask[x / 8] >> (7 - x % 8) & 1) != 0;
            ASSERT_EQ(set ? kMagicTransparentColor : 0x12345678u, pixels[x])
                << "width " << width << ", pixel " << x;
        }
        EXPECT_EQ(0x12345678u, pixels[width]) << "the mask reaches past the row";
    }
}

// An image stored bottom row first with its mask, decoded by RowDecoder (a row at a time and
// whole) and by hand.
void expect_decodes_as_read(int32 width, int32 height, uint16 depth, bool withMask)
{
    size_t xorRowBytes = ((size_t)depth * width + 31) / 32 * 4;
    size_t maskRowBytes = ((size_t)width + 31) / 32 * 4;
    Bytes xorData = random_bytes(xorRowBytes * height, (uint32)(width + height + depth));
    Bytes maskData = random_bytes(maskRowBytes * height, (uint32)(width * height));
    Words palette = random_palette((uint32)depth);
    StoredImage image = {width, height, depth, xorData.data(), xorRowBytes,
        withMask ? maskData.data() : NULL, maskRowBytes, depth <= 8 ? palette.data() : NULL};
    RowDecoder decoder(image);
    ASSERT_TRUE(decoder.IsValid());
    Words out(width);
    // The whole image at once, with a word past its end that it must leave alone.
    Words whole((size_t)width * height + 1, 0x5A5A5A5A);
    decoder.DecodeImage(whole.data());
    EXPECT_EQ(0x5A5A5A5Au, whole.back()) << "the image reaches past its end";
    for (int32 y = 0; y < height; y++) {
        decoder.DecodeRow(y, out.data());
        ASSERT_TRUE(std::equal(out.begin(), out.end(), whole.begin() + (size_t)y * width))
            << width << " x " << height << " at depth " << depth << ": the whole image's row " << y
            << " is not its row";
        size_t stored = (size_t)(height - 1 - y);
        Bytes row(xorData.begin() + stored * xorRowBytes,
            xorData.begin() + (stored + 1) * xorRowBytes);
        for (int32 x = 0; x < width; x++) {
            uint32 color = reference_color(row, x, depth, palette);
            uint32 expected;
            if (withMask) {
                bool set = (maskData[stored * maskRowBytes + x / 8] >> (7 - x % 8) & 1) != 0;
                expected = set ? kMagicTransparentColor : color | kOpaque;
            } else {
                expected = color >> 24 == 0 ? kMagicTransparentColor : color;
            }
            ASSERT_EQ(expected, out[x])
                << width << " x " << height << " at depth " << depth
                << (withMask ? " with mask" : "") << ", row " << y << ", pixel " << x;
        }
    }
}

TEST(RowRoutines, ARowDecoderGivesTheTopRowFirstWithTheMaskApplied)
{
    struct Case {
        int32 width, height;
        uint16 depth;
        bool withMask;
    } const cases[] = {
        {16, 16, 1, true},
        {255, 9, 1, true},
        {5, 3, 1, false},
        {33, 7, 4, true},
        {127, 128, 4, true},
        {255, 255, 4, true},
        {256, 256, 4, true},
        {255, 3, 8, true},
        {48, 48, 16, true},
        {255, 255, 24, true},
        {48, 48, 32, false},
        // A 32-bit image with a mask: the mask decides, the other pixels become opaque.
        {48, 48, 32, true},
    };
    for (const Case& c : cases)
        expect_decodes_as_read(c.width, c.height, c.depth, c.withMask);
}

TEST(RowRoutines, AnOpaquePaletteKeepsTheColoursAndSetsAlpha)
{
    // The first field is the lowest byte of the word, so {4, 5, 6, 77} becomes 0xFF060504. The
    // three alphas differ to show that the file's value never gets through.
    rgba32_color file[3] = {{1, 2, 3, 0}, {4, 5, 6, 77}, {7, 8, 9, 255}};
    uint32 words[3];
    opaque_palette(file, 3, words);
    EXPECT_EQ(0xFF030201u, words[0]);
    EXPECT_EQ(0xFF060504u, words[1]);
    EXPECT_EQ(0xFF090807u, words[2]);
}

// --- Writing ---

TEST(RowRoutines, PartialAlphaIsAnyAlphaButZeroAnd255)
{
    struct Case {
        uint8 alpha;
        bool partial;
    } const cases[] = {{0, false}, {1, true}, {127, true}, {128, true}, {254, true}, {255, false}};
    for (const Case& c : cases) {
        for (int32 width : kWidths) {
            // The one partial pixel last, where a scan that stops early misses it.
            Words colors(width, 0xFF000000u);
            // The colour bits are not zero, so a check that looks at the whole word instead of the
            // alpha would be caught: alpha 0 gives 0x00ABCDEF, which must not count as partial.
            colors[width - 1] = 0x00ABCDEFu | (uint32)c.alpha << 24;
            EXPECT_EQ(c.partial, has_partial_alpha(colors.data(), width))
                << "alpha " << (int)c.alpha << ", width " << width;
        }
    }
}

TEST(RowRoutines, PackedRowsHoldEachPixelWhereItsLayoutSays)
{
    for (int32 width : kWidths) {
        // The indices span 0 to 255 at each depth, beyond what 1 or 4 bits can hold. Index 0x36
        // must set the bit at depth 1, store 6 at depth 4 and stay 0x36 at depth 8.
        Bytes indices = random_bytes(width, (uint32)width);
        Words colors(width);
        std::mt19937 random((uint32)width);
        for (uint32& color : colors)
            color = random();
        for (int32 depth : {1, 4, 8, 16, 24, 32}) {
            size_t rowBytes = ((size_t)depth * width + 31) / 32 * 4;
            // The 0xA5 filling shows padding that was not cleared, as the expected row starts from
            // zeros. At width 5 and depth 8, bytes 5 to 7 must be 0, while byte 8, past the row,
            // must still be 0xA5.
            Bytes out(rowBytes + 1, 0xA5);
            if (depth <= 8)
                pack_indices(indices.data(), width, depth, out.data(), rowBytes);
            else
                pack_colors(colors.data(), width, depth, out.data(), rowBytes);
            Bytes expected(rowBytes, 0);
            for (int32 x = 0; x < width; x++) {
                uint32 color = colors[x];
                if (depth == 1 && indices[x] != 0)
                    expected[x / 8] |= (uint8)(0x80 >> (x % 8));
                else if (depth == 4)
                    expected[x / 2] |= (uint8)((indices[x] & 0xF) << (x % 2 == 0 ? 4 : 0));
                else if (depth == 8)
                    expected[x] = indices[x];
                else if (depth == 16) {
                    // Each channel loses its low three bits without rounding, and the alpha is
                    // dropped. 0x00FF8040 gives 0x7C00 | 0x0200 | 0x0008 = 0x7E08, stored as 0x08
                    // 0x7E.
                    uint32 word = (color >> 19 & 0x1F) << 10 | (color >> 11 & 0x1F) << 5 |
                        (color >> 3 & 0x1F);
                    expected[2 * x] = (uint8)word;
                    expected[2 * x + 1] = (uint8)(word >> 8);
                } else {
                    // The lowest byte, blue, goes first. At 24 bits the loop ends before the
                    // alpha; at 32 bits the alpha is the fourth byte.
                    for (int32 i = 0; i < depth / 8; i++)
                        expected[depth / 8 * x + i] = (uint8)(color >> (8 * i));
                }
            }
            ASSERT_EQ(expected, Bytes(out.begin(), out.begin() + rowBytes))
                << "depth " << depth << ", width " << width;
            EXPECT_EQ(0xA5, out[rowBytes]) << "depth " << depth << " writes past the row";
        }
    }
}

TEST(RowRoutines, TheMaskRowMarksTheMagicColourAndAlphaZero)
{
    // A mask has one bit a pixel, so partial alpha cannot be expressed: from alpha 1 upwards a
    // pixel counts as opaque unless it has the magic colour.
    const uint32 kinds[] = {
        kMagicTransparentColor, // transparent whatever its alpha
        0x00FFFFFFu,            // alpha 0: transparent
        0x01000000u,            // alpha 1: opaque
        0xFF00FF00u,
        0x80123456u,
    };
    for (int32 width : kWidths) {
        Words colors(width);
        std::mt19937 random((uint32)width);
        for (uint32& color : colors)
            color = kinds[random() % 5];
        size_t rowBytes = ((size_t)width + 31) / 32 * 4;
        // The padding after the mask bits must come out as 0. At width 33 the row is 8 bytes, of
        // which the pixels use 5.
        Bytes out(rowBytes + 1, 0xA5);
        pack_mask(colors.data(), width, out.data(), rowBytes);
        Bytes expected(rowBytes, 0);
        for (int32 x = 0; x < width; x++) {
            if (colors[x] == kMagicTransparentColor || colors[x] >> 24 == 0)
                expected[x / 8] |= (uint8)(0x80 >> (x % 8));
        }
        ASSERT_EQ(expected, Bytes(out.begin(), out.begin() + rowBytes)) << "width " << width;
        EXPECT_EQ(0xA5, out[rowBytes]) << "the mask row reaches past itself";
    }
}

TEST(ColorTable, IndexesColoursInOrderOfFirstAppearanceWithoutAlpha)
{
    ColorTable table;
    EXPECT_EQ(0, table.Add(0xFF102030));
    EXPECT_EQ(1, table.Add(0xFF000000));
    EXPECT_EQ(0, table.Add(0x00102030)) << "colours that differ only in alpha are one";
    EXPECT_EQ(2, table.Add(0x80000001));
    // Find ignores alpha as Add does, so this is the black added second. Black has the value 0
    // without its alpha and must still be told apart from an empty place in the table.
    EXPECT_EQ(1, table.Find(0x12000000));
    EXPECT_EQ(-1, table.Find(0xFF000002));
    EXPECT_EQ(3, table.Count());
    rgba32_color palette[ColorTable::kMaxColors];
    // The filling makes an entry that CopyPalette leaves alone visible: it has to write the whole
    // palette, with zeros after the three colours in use.
    memset(palette, 0xEE, sizeof(palette));
    table.CopyPalette(palette);
    const rgba32_color first = {0x30, 0x20, 0x10, 0};
    EXPECT_EQ(0, memcmp(&first, &palette[0], 4)) << "entries keep alpha 0";
    const rgba32_color zero = {0, 0, 0, 0};
    for (int32 i = 3; i < ColorTable::kMaxColors; i++)
        ASSERT_EQ(0, memcmp(&zero, &palette[i], 4)) << "entry " << i << " past the colours";
}

// 256 distinct colours of the kinds images have (greys, ramps of one channel, a cube),
// which a weak hash would crowd into few slots.
Words structured_colors()
{
    Words colors;
    // The greys start at 1 because black comes from the cube below. The groups share no colour:
    // the greys end at 0x404040, below the cube's next grey 0x555555, and the ramps have a green
    // of 1 or a blue of 0x80, which the cube lacks.
    for (uint32 level = 1; level <= 64; level++)
        colors.push_back(level * 0x010101u); // greys
    for (uint32 level = 0; level < 64; level++)
        colors.push_back(level << 16 | 0x000100u); // red ramp, green 1
    for (uint32 level = 0; level < 64; level++)
        colors.push_back(level << 8 | 0x000080u); // green ramp, blue 0x80
    // Each channel takes one of 0, 0x55, 0xAA and 0xFF. For i = 27 red is step 3, green step 2 and
    // blue step 1, which gives 0xFFAA55.
    for (uint32 i = 0; i < 64; i++)
        colors.push_back((i % 4) * 0x550000u + (i / 4 % 4) * 0x5500u + (i / 16) * 0x55u);
    return colors;
}

TEST(ColorTable, Holds256ColoursAndRefusesThe257thAsItWas)
{
    Words colors = structured_colors();
    ASSERT_EQ(256u, colors.size());
    // The table of a small image and the larger one of an image with more pixels.
    for (int32 pixels : {16 * 16, 48 * 48}) {
        ColorTable table(pixels);
        Bytes indices(256);
        ASSERT_TRUE(table.AddRow(colors.data(), 256, indices.data()));
        // The colours are distinct and added in order, so colour i must have index i. The last
        // index, 255, just fits the byte that AddRow writes.
        for (int32 i = 0; i < 256; i++) {
            ASSERT_EQ(i, indices[i]) << "colour " << i << ", " << pixels << " pixels";
            ASSERT_EQ(i, table.Find(colors[i])) << "colour " << i << ", " << pixels << " pixels";
        }
        // Every colour again, wherever its slot lies: all are found, none is new.
        Bytes again(256);
        ASSERT_TRUE(table.AddRow(colors.data(), 256, again.data()));
        EXPECT_EQ(indices, again);
        // From Add, -1 means that the table is full and the colour is new; from Find it means that
        // the colour is absent. A full table still answers Add for a colour it holds.
        EXPECT_EQ(-1, table.Add(0x00ABCDEF));
        EXPECT_EQ(256, table.Count()) << "a refused colour is not kept";
        EXPECT_EQ(-1, table.Find(0x00ABCDEF));
        EXPECT_EQ(17, table.Add(colors[17])) << "known colours are still found";

        // A row that runs over stops at its first new colour, with the indices before it.
        Words row = {colors[5], colors[9], 0x00FEDCBA, colors[1]};
        // The 0x77 filling shows where AddRow stopped. The fourth colour is known, yet its index
        // must not be written, because the new colour before it ends the row.
        Bytes rowIndices(4, 0x77);
        EXPECT_FALSE(table.AddRow(row.data(), 4, rowIndices.data()));
        EXPECT_EQ((Bytes{5, 9, 0x77, 0x77}), rowIndices);
    }
}

TEST(ColorTable, WordsAtAnyAlignmentAreCountedAsRowsOfThemAre)
{
    Words colors = structured_colors();
    Words twice = colors;
    twice.insert(twice.end(), colors.begin(), colors.end());
    Words over = colors;
    over.insert(over.begin() + 100, 0x00FEDCBA); // the 257th colour, 101st of the words
    struct Case {
        const char* what;
        Words words;
        bool fits;
    } const cases[] = {
        {"256 colours twice, across the runs the keys are worked out in", twice, true},
        {"257 colours: false at the 257th", over, false},
        {"7 words, fewer than a run", Words(colors.begin(), colors.begin() + 7), true},
    };
    for (const Case& c : cases) {
        for (size_t offset : {0, 1, 3}) {
            Bytes stored(offset);
            for (uint32 word : c.words) {
                for (int shift = 0; shift < 32; shift += 8)
                    stored.push_back((uint8)(word >> shift));
            }
            int32 count = (int32)c.words.size();
            ColorTable byRow(48 * 48);
            ColorTable byWords(48 * 48);
            Bytes expected(count, 0x77);
            Bytes indices(count, 0x77);
            // Rows of 48 until the first that does not fit.
            bool fits = true;
            for (int32 start = 0; fits && start < count; start += 48)
                fits = byRow.AddRow(c.words.data() + start, std::min(48, count - start),
                    expected.data() + start);
            EXPECT_EQ(c.fits, byWords.AddWords(stored.data() + offset, count, indices.data()))
                << c.what << ", offset " << offset;
            EXPECT_EQ(c.fits, fits) << c.what;
            // Neither gives an index from a colour that does not fit on.
            EXPECT_EQ(expected, indices) << c.what << ", offset " << offset;
            EXPECT_EQ(byRow.Count(), byWords.Count()) << c.what;
        }
    }
}

// A table started again holds nothing of what it held: its old colours are new again,
// whatever the slots it uses, through the 255 restarts after which its slots are cleared.
TEST(ColorTable, ARestartedTableCountsAsANewOne)
{
    Words colors = structured_colors();
    Words reversed(colors.rbegin(), colors.rend());
    ColorTable kept(16 * 16);
    Bytes indices(256);
    ASSERT_TRUE(kept.AddRow(colors.data(), 256, indices.data()));
    for (int32 round = 0; round < 300; round++) {
        SCOPED_TRACE("restart " + std::to_string(round));
        // From the small table's slots to the large one's and back.
        int32 pixels = round % 3 == 0 ? 48 * 48 : round % 3 == 1 ? 32 * 32 : 16 * 16;
        kept.Restart(pixels);
        ColorTable fresh(pixels);
        const Words& words = round % 2 == 0 ? reversed : colors;
        // Half the colours of the round before, then all of them.
        size_t count = round % 5 == 0 ? 256 : 128;
        Bytes keptIndices(count), freshIndices(count);
        ASSERT_EQ(fresh.AddRow(words.data(), (int32)count, freshIndices.data()),
            kept.AddRow(words.data(), (int32)count, keptIndices.data()));
        ASSERT_EQ(freshIndices, keptIndices);
        ASSERT_EQ(fresh.Count(), kept.Count());
        ASSERT_EQ(fresh.Find(words[255]), kept.Find(words[255]));
        ASSERT_EQ(-1, kept.Find(0x00ABCDEF));
    }
}

// Rows counted with their indices kept bottom row first give each pixel the index that
// counting all the words in order gives it, and stop where it stops.
TEST(ColorTable, RowsKeptBottomFirstGetTheIndicesOfTheWordsInOrder)
{
    Words colors = structured_colors();
    // Every colour by the 256th word, each again after.
    auto repeated = [](const Words& from, size_t count) {
        Words words;
        for (size_t i = 0; i < count; i++)
            words.push_back(from[(i * 7) % from.size()]);
        return words;
    };
    Words over = repeated(colors, 700);
    over.insert(over.begin() + 300, 0x00FEDCBA); // the 257th colour
    struct Case {
        const char* what;
        int32 width, rows;
        Words words;
        bool fits;
    } const cases[] = {
        {"rows of 48, five to a run and one left over", 48, 11, repeated(colors, 48 * 11), true},
        {"rows of 16, one run", 16, 16, repeated(colors, 256), true},
        {"rows wider than a run", 300, 2, repeated(colors, 600), true},
        {"the 257th colour in the seventh row of 48", 48, 11,
            Words(over.begin(), over.begin() + 48 * 11), false},
        {"the 257th colour in the first of two rows of 301", 301, 2,
            Words(over.begin(), over.begin() + 602), false},
        {"no rows", 48, 0, Words(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t count = c.words.size();
        ASSERT_EQ((size_t)c.width * c.rows, count);
        Bytes stored;
        for (uint32 word : c.words) {
            for (int shift = 0; shift < 32; shift += 8)
                stored.push_back((uint8)(word >> shift));
        }
        ColorTable inOrder(48 * 48);
        ColorTable byRows(48 * 48);
        Bytes indices(count, 0x77);
        Bytes rows(count, 0x77);
        EXPECT_EQ(c.fits, inOrder.AddWords(stored.data(), (int32)count, indices.data()));
        uint8* bottom = rows.data() + (c.rows > 0 ? (size_t)(c.rows - 1) * c.width : 0);
        EXPECT_EQ(c.fits, byRows.AddRows(stored.data(), c.width, c.rows, bottom, -c.width));
        Bytes expected(count);
        for (int32 y = 0; y < c.rows; y++)
            std::copy(indices.begin() + (size_t)y * c.width,
                indices.begin() + (size_t)(y + 1) * c.width,
                expected.begin() + (size_t)(c.rows - 1 - y) * c.width);
        EXPECT_EQ(expected, rows);
        EXPECT_EQ(inOrder.Count(), byRows.Count());
    }
}

// --- Source rows ---

struct Space {
    color_space space;
    int32 bitsPerPixel;
};

const Space kSpaces[] = {{B_GRAY1, 1}, {B_GRAY8, 8}, {B_CMAP8, 8}, {B_RGB16, 16}, {B_RGB32, 32},
    {B_RGBA32, 32}};

TEST(SourceRows, WholeAndCutRowsGiveEachPixelsColourValue)
{
    for (const Space& s : kSpaces) {
        for (int32 width : {1, 7, 8, 9, 16, 33, 48}) {
            uint32 rowBytes = (uint32)(((size_t)s.bitsPerPixel * width + 7) / 8 + 3);
            int32 height = 4;
            Bytes data = random_bytes((size_t)rowBytes * height, (uint32)(width + s.space));
            // Whole rows, then the same with the data cut inside the last row and then
            // inside the one before, where the bytes that never arrived count as 0.
            for (uint64 length : {(uint64)data.size(), (uint64)rowBytes * 3 + 1,
                     (uint64)rowBytes * 2 + rowBytes / 2}) {
                BitmapPixels pixels = {data.data(), length, rowBytes, s.space};
                for (int32 y = 0; y < height; y++) {
                    Words colors(width);
                    Bytes indices(width);
                    bool partial = Codec::bitmap_row_colors(pixels, y, width, colors.data());
                    Codec::bitmap_row_values(pixels, y, width, indices.data());
                    bool anyPartial = false;
                    for (int32 x = 0; x < width; x++) {
                        uint32 pixel = Codec::stored_pixel(pixels, x, y);
                        uint32 value = Codec::color_value(s.space, pixel);
                        ASSERT_EQ(value, colors[x])
                            << "space " << s.space << ", width " << width << ", length " << length
                            << ", row " << y << ", pixel " << x;
                        if (has_fixed_palette(s.space)) {
                            ASSERT_EQ((uint8)pixel, indices[x]);
                        }
                        uint32 alpha = value >> 24;
                        anyPartial |= s.space == B_RGBA32 && alpha != 0 && alpha != 255;
                    }
                    EXPECT_EQ(anyPartial, partial) << "space " << s.space << ", row " << y;
                }
            }
        }
    }
}

} // namespace

namespace {

TEST(SourceRows, PartialAlphaIsFoundAloneAtTheEndOfAWholeOrCutRow)
{
    struct Case {
        color_space space;
        uint8 alpha; // the fourth byte of the one pixel that is not opaque
        bool partial;
    } const cases[] = {
        {B_RGBA32, 0, false},
        {B_RGBA32, 1, true},
        {B_RGBA32, 127, true},
        {B_RGBA32, 128, true},
        {B_RGBA32, 254, true},
        {B_RGBA32, 255, false},
        // Without an alpha channel the fourth byte counts only by its top bit.
        {B_RGB32, 1, false},
        {B_RGB32, 128, false},
    };
    for (const Case& c : cases) {
        for (int32 width : {1, 4, 5, 16, 17, 48}) {
            uint32 rowBytes = 4 * (uint32)width;
            Bytes data(rowBytes, 0xFF);
            data[rowBytes - 1] = c.alpha;
            // Whole, and cut by one byte short of the row's blue (a pixel that never
            // arrived is all zero: alpha 0), so the odd pixel is the last one that did.
            Bytes cut = data;
            if (width > 1) {
                for (uint32 i = rowBytes - 8; i < rowBytes - 4; i++)
                    cut[i] = data[rowBytes - 4 + i - (rowBytes - 8)];
            }
            for (bool whole : {true, false}) {
                if (!whole && width == 1)
                    continue;
                BitmapPixels pixels = {whole ? data.data() : cut.data(),
                    whole ? rowBytes : rowBytes - 4, rowBytes, c.space};
                Words colors(width);
                EXPECT_EQ(c.partial, Codec::bitmap_row_colors(pixels, 0, width, colors.data()))
                    << "space " << c.space << ", alpha " << (int)c.alpha << ", width " << width
                    << (whole ? ", whole row" : ", cut row");
            }
        }
    }
}

// The loops take the build the C library's start-up findings allow; the same tests run again
// with those findings masked (GLIBC_TUNABLES), so both builds of every loop are checked.
TEST(WideLoops, TheBuildFollowsWhatTheCLibraryFound)
{
#if defined(__x86_64__) && defined(__GNUC__)
    const char* tunables = getenv("GLIBC_TUNABLES");
    bool plain = tunables != NULL && strstr(tunables, "-AVX2,-SSSE3") != NULL;
    EXPECT_EQ(!plain && __builtin_cpu_supports("avx2"), Codec::kWideVectors);
    EXPECT_EQ(!plain && __builtin_cpu_supports("ssse3"), Codec::kByteShuffle);
#else
    EXPECT_FALSE(Codec::kWideVectors);
#endif
}

} // namespace
