// The bitmap stream's colour spaces as colour words: the B_CMAP8 map entry by entry, the
// 16-bit widening against pixman's for every word, each row reader on rows of bytes written
// out by hand, and the bytes a row takes.
#include <gtest/gtest.h>

#include <pixman.h>

#include <vector>

#include "ColorSpaces.h"

namespace {

typedef std::vector<uint8> Bytes;
typedef std::vector<uint32> Words;

uint32 argb(uint32 alpha, uint32 red, uint32 green, uint32 blue)
{
    return alpha << 24 | red << 16 | green << 8 | blue;
}

uint32 grey(uint32 level)
{
    return argb(255, level, level, level);
}

TEST(ColorMap, NamedEntries)
{
    struct Row {
        uint8 index;
        uint32 color;
    } const rows[] = {
        {0, argb(255, 0, 0, 0)},
        {1, argb(255, 0, 0, 51)}, // blue is the index's last base-6 digit
        {5, argb(255, 0, 0, 255)},
        {6, argb(255, 0, 51, 0)},    // green the middle one
        {36, argb(255, 51, 0, 0)},   // red the first
        {43, argb(255, 51, 51, 51)}, // a grey of the cube
        {180, argb(255, 255, 0, 0)},
        {215, argb(255, 255, 255, 255)},
        {216, grey(6)}, // the ramp: (255 k + 20) / 40 for index 215 + k
        {217, grey(13)},
        {223, grey(51)}, // a grey of the ramp that the cube has too
        {254, grey(249)},
        {255, B_TRANSPARENT_MAGIC_RGBA32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((int)row.index);
        EXPECT_EQ(row.color, Codec::cmap8_color(row.index));
        EXPECT_EQ(row.color, Codec::kColorMap.colors[row.index]);
    }
}

TEST(ColorMap, TheCubeThenARampOfGreysThenTheTransparentIndex)
{
    for (uint32 red = 0; red < 6; red++) {
        for (uint32 green = 0; green < 6; green++) {
            for (uint32 blue = 0; blue < 6; blue++) {
                uint8 index = (uint8)(36 * red + 6 * green + blue);
                EXPECT_EQ(argb(255, 51 * red, 51 * green, 51 * blue), Codec::cmap8_color(index))
                    << (int)index;
            }
        }
    }
    // The ramp: 255 k / 40 to the nearest level, a half rounded up, for k from 1 to 39.
    const uint32 kRamp[39] = {6, 13, 19, 26, 32, 38, 45, 51, 57, 64, 70, 77, 83, 89, 96, 102, 108,
        115, 121, 128, 134, 140, 147, 153, 159, 166, 172, 179, 185, 191, 198, 204, 210, 217, 223,
        230, 236, 242, 249};
    for (uint32 k = 1; k <= 39; k++)
        EXPECT_EQ(grey(kRamp[k - 1]), Codec::cmap8_color((uint8)(215 + k))) << 215 + k;
    // Only the transparent index is not opaque.
    for (uint32 index = 0; index < 255; index++)
        EXPECT_EQ(0xFFu, Codec::cmap8_color((uint8)index) >> 24) << index;
    EXPECT_EQ(0u, Codec::cmap8_color(B_TRANSPARENT_MAGIC_CMAP8) >> 24);
}

// Every 16-bit word, widened by pixman from r5g6b5 to a8r8g8b8.
Words pixman_rgb16_colors()
{
    std::vector<uint16> words(65536);
    for (uint32 i = 0; i < 65536; i++)
        words[i] = (uint16)i;
    Words colors(65536);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_r5g6b5, 256, 256,
        reinterpret_cast<uint32_t*>(words.data()), 256 * 2);
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, colors.data(), 256 * 4);
    pixman_image_composite32(PIXMAN_OP_SRC, source, NULL, target, 0, 0, 0, 0, 0, 0, 256, 256);
    pixman_image_unref(source);
    pixman_image_unref(target);
    return colors;
}

TEST(Rgb16, EveryWordWidensAsPixmanWidensIt)
{
    Words expected = pixman_rgb16_colors();
    Bytes row;
    for (uint32 word = 0; word < 65536; word++) {
        ASSERT_EQ(expected[word], Codec::rgb16_color(word)) << word;
        row.push_back((uint8)word);
        row.push_back((uint8)(word >> 8));
    }
    Words colors(65536);
    Codec::rgb16_row(row.data(), 65536, colors.data());
    EXPECT_EQ(expected, colors);
}

TEST(Rgb16, FullScaleStaysFullScale)
{
    EXPECT_EQ(argb(255, 255, 255, 255), Codec::rgb16_color(0xFFFF));
    EXPECT_EQ(argb(255, 255, 0, 0), Codec::rgb16_color(0xF800));
    EXPECT_EQ(argb(255, 0, 255, 0), Codec::rgb16_color(0x07E0));
    EXPECT_EQ(argb(255, 0, 0, 255), Codec::rgb16_color(0x001F));
    EXPECT_EQ(argb(255, 8, 4, 8), Codec::rgb16_color(0x0821)); // the lowest bit of each
}

typedef void (*RowReader)(const uint8* row, uint32 width, uint32* colors);

struct RowCase {
    const char* name;
    color_space space;
    RowReader read;
    Bytes stored;
    Words colors;
};

std::vector<RowCase> row_cases()
{
    return {
        {"B_RGB24: blue, green, red, opaque", B_RGB24, Codec::rgb24_row,
            {1, 2, 3, 0xFF, 0x80, 0x00}, {argb(255, 3, 2, 1), argb(255, 0x00, 0x80, 0xFF)}},
        {"B_RGB16: little-endian words", B_RGB16, Codec::rgb16_row,
            {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00},
            {argb(255, 255, 0, 0), argb(255, 0, 255, 0), argb(255, 0, 0, 255)}},
        {"B_GRAY8: 0 black, 255 white", B_GRAY8, Codec::gray8_row, {0, 1, 0x80, 0xFF},
            {grey(0), grey(1), grey(0x80), grey(255)}},
        // 1010 0000, 01: set is black, the top bit first, a width that ends inside a byte.
        {"B_GRAY1: set black, the top bit first", B_GRAY1, Codec::gray1_row, {0xA0, 0x40},
            {grey(0), grey(255), grey(0), grey(255), grey(255), grey(255), grey(255), grey(255),
                grey(255), grey(0)}},
        {"B_CMAP8: through the map", B_CMAP8, Codec::cmap8_row, {0, 5, 215, 216, 255},
            {argb(255, 0, 0, 0), argb(255, 0, 0, 255), argb(255, 255, 255, 255), grey(6),
                B_TRANSPARENT_MAGIC_RGBA32}},
    };
}

TEST(Rows, EachReaderTurnsAStoredRowIntoColours)
{
    for (const RowCase& c : row_cases()) {
        SCOPED_TRACE(c.name);
        uint32 width = (uint32)c.colors.size();
        ASSERT_EQ((uint64)c.stored.size(), Codec::row_bytes(c.space, width));
        // Exactly the row's bytes on the heap, so that a read beyond them is caught.
        Bytes stored(c.stored);
        Words colors(width + 1, 0xDEADBEEF);
        c.read(stored.data(), width, colors.data());
        EXPECT_EQ(c.colors, Words(colors.begin(), colors.begin() + width));
        EXPECT_EQ(0xDEADBEEFu, colors[width]) << "nothing written past the width";
    }
}

TEST(Rows, AGreyBitIsReadFromTheTopOfItsByte)
{
    const uint8 row[] = {0x81, 0x02};
    const uint32 expected[] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0};
    for (uint32 x = 0; x < 16; x++)
        EXPECT_EQ(expected[x], Codec::gray1_bit(row, x)) << x;
    EXPECT_EQ(argb(255, 0, 0, 0), Codec::gray1_color(1));
    EXPECT_EQ(argb(255, 255, 255, 255), Codec::gray1_color(0));
}

TEST(RowBytes, WholeBytesOfEveryLayoutAndNoneForOthers)
{
    struct Row {
        color_space space;
        uint64 width;
        uint64 bytes;
    } const rows[] = {
        {B_RGBA32, 3, 12},
        {B_RGB32, 3, 12},
        {B_RGB24, 3, 9},
        {B_RGB16, 3, 6},
        {B_GRAY8, 3, 3},
        {B_CMAP8, 3, 3},
        {B_GRAY1, 0, 0},
        {B_GRAY1, 1, 1},
        {B_GRAY1, 8, 1},
        {B_GRAY1, 9, 2},
        {B_RGBA32, 0, 0},
        // Widths of 32 bits and more do not wrap.
        {B_RGBA32, 0xFFFFFFFFu, 0x3FFFFFFFCu},
        {B_GRAY1, 0xFFFFFFFFu, 0x20000000u},
        {B_RGB15, 3, 0},
        {B_RGBA15, 3, 0},
        {B_CMYK32, 3, 0},
        {B_RGB32_BIG, 3, 0},
        {B_NO_COLOR_SPACE, 3, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.bytes, Codec::row_bytes(row.space, row.width))
            << row.space << " x " << row.width;
    }
}

TEST(Words, LoadsTakeTheHostsOrder)
{
    const uint8 bytes[] = {0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(0x44332211u, Codec::load_word(bytes));
    EXPECT_EQ(0x2211u, Codec::load_half(bytes));
    EXPECT_EQ(argb(4, 1, 2, 3), Codec::make_color(1, 2, 3, 4));
}

} // namespace
