// The alpha rules of the codec, every value of them: which pixels the encoder marks
// transparent in the AND mask, when its scan for partial alpha makes an image 32 bits deep
// (down to the last pixel of the last row), how the decoder settles alpha at 32 bits, and a
// decoder whose stream cannot seek.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ICO.h>

#include "IconFixtures.h"

using namespace test;

namespace {

// A 16 x 16 bitmap whose pixel i has the fourth byte i and a colour of its own.
std::vector<uint32> every_fourth_byte()
{
    std::vector<uint32> colors;
    for (uint32 i = 0; i < 256; i++)
        colors.push_back(argb((uint8)i, (uint8)i, (uint8)(255 - i), 0x40));
    return colors;
}

} // namespace

TEST(IcoAlphaRules, AtThirtyTwoBitsOnlyAlphaZeroSetsTheMaskBit)
{
    // Alpha 1 to 254 all make the image 32 bits deep; of all 256 values only 0 is
    // transparent, 1 to 127 as much as 128 to 255.
    std::vector<uint32> colors = every_fourth_byte();
    EncodedIcon encoded = encode_bitmap(bitmap32(16, 16, B_RGBA32, colors));
    ASSERT_EQ(encoded.status, B_OK);
    ParsedIcon icon = parse_icon(encoded.icon);
    ASSERT_TRUE(icon.complete);
    ASSERT_EQ(icon.depth, 32);
    for (int32 i = 0; i < 256; i++) {
        SCOPED_TRACE("alpha " + std::to_string(i));
        EXPECT_EQ(icon_mask_bit(icon, i % 16, i / 16), i == 0);
        EXPECT_EQ(icon_value(icon, i % 16, i / 16), colors[i]) << "the pixel as it was";
    }
}

TEST(IcoAlphaRules, InRgb32TheFourthByteCountsByItsTopBitAlone)
{
    // All 256 pixels share one colour, so the image is one bit deep; the mask follows the
    // fourth byte's top bit: 0 to 127 transparent, 128 to 255 opaque.
    std::vector<uint32> colors;
    for (uint32 i = 0; i < 256; i++)
        colors.push_back(argb((uint8)i, 10, 20, 30));
    EncodedIcon encoded = encode_bitmap(bitmap32(16, 16, B_RGB32, colors));
    ASSERT_EQ(encoded.status, B_OK);
    ParsedIcon icon = parse_icon(encoded.icon);
    ASSERT_TRUE(icon.complete);
    ASSERT_EQ(icon.depth, 1);
    for (int32 i = 0; i < 256; i++)
        EXPECT_EQ(icon_mask_bit(icon, i % 16, i / 16), i < 128) << "fourth byte " << i;
}

// The magic colour's clause of the mask rule ("the pixel equals the magic transparent colour,
// or its alpha is 0") cannot be told apart from the alpha clause while the magic colour has
// alpha 0 itself: every pixel equal to it has alpha 0. What can be shown is that the two
// agree on the magic colour, and that only the whole colour counts, not its red, green and
// blue alone.
TEST(IcoAlphaRules, TheMagicColourIsTransparentAndItsColourAloneIsNot)
{
    ASSERT_EQ(kMagic >> 24, 0u) << "the magic colour has alpha 0; see the note above";
    for (color_space space : {B_RGBA32, B_RGB32}) {
        SCOPED_TRACE(space == B_RGBA32 ? "B_RGBA32" : "B_RGB32");
        std::vector<uint32> colors(256, argb(255, 1, 2, 3));
        colors[0] = kMagic;
        colors[1] = kMagic | 0xFF000000; // the magic colour's red, green and blue, opaque
        colors[2] = kMagic | 0x80000000;
        EncodedIcon encoded = encode_bitmap(bitmap32(16, 16, space, colors));
        ASSERT_EQ(encoded.status, B_OK);
        ParsedIcon icon = parse_icon(encoded.icon);
        ASSERT_TRUE(icon.complete);
        EXPECT_TRUE(icon_mask_bit(icon, 0, 0));
        EXPECT_FALSE(icon_mask_bit(icon, 1, 0));
        EXPECT_FALSE(icon_mask_bit(icon, 2, 0));
        EXPECT_FALSE(icon_mask_bit(icon, 3, 0));
    }
}

TEST(IcoAlphaRules, TheScanForPartialAlphaReachesTheLastPixelOfTheLastRow)
{
    struct Case {
        int32 side;
        int32 x, y;     // the one pixel with alpha 128
        uint32 padding; // bytes behind each row's pixels
    } const cases[] = {
        {16, 0, 0, 0},
        {16, 15, 15, 0},
        {16, 0, 15, 0},
        {32, 31, 31, 0},
        {48, 47, 47, 0},
        {48, 0, 47, 0},
        {48, 47, 47, 12},
        {16, 15, 15, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " px, pixel " + std::to_string(c.x) + "," +
            std::to_string(c.y) + ", padding " + std::to_string(c.padding));
        std::vector<uint32> colors((size_t)c.side * c.side, argb(255, 7, 8, 9));
        colors[(size_t)c.y * c.side + c.x] = argb(128, 7, 8, 9);
        SourceBitmap bitmap = bitmap32(c.side, c.side, B_RGBA32, colors);
        if (c.padding > 0) {
            // Rows of rowBytes, each ending in padding bytes that are no pixels.
            Bytes padded;
            for (int32 y = 0; y < c.side; y++) {
                auto row = bitmap.data.begin() + (size_t)y * 4 * c.side;
                padded.insert(padded.end(), row, row + 4 * c.side);
                padded.insert(padded.end(), c.padding, 0xFF);
            }
            bitmap.data = padded;
            bitmap.rowBytes += c.padding;
        }
        EncodedIcon encoded = encode_bitmap(bitmap);
        ASSERT_EQ(encoded.status, B_OK);
        EXPECT_EQ(parse_icon(encoded.icon).depth, 32);
    }
}

TEST(IcoAlphaRules, PartialAlphaInTheRowPaddingIsNoPartOfTheImage)
{
    // One colour, opaque; alpha 128 only in the bytes behind each row's last pixel.
    SourceBitmap bitmap = bitmap32(16, 16, B_RGBA32, std::vector<uint32>(256, 0));
    Bytes padded;
    for (int32 y = 0; y < 16; y++) {
        for (int32 x = 0; x < 16; x++)
            append_u32le(padded, argb(255, 7, 8, 9));
        append_u32le(padded, argb(128, 7, 8, 9));
    }
    bitmap.data = padded;
    bitmap.rowBytes = 68;
    EncodedIcon encoded = encode_bitmap(bitmap);
    ASSERT_EQ(encoded.status, B_OK);
    EXPECT_EQ(parse_icon(encoded.icon).depth, 1);
}

TEST(IcoAlphaRules, AtThirtyTwoBitsTheDecoderKeepsEveryAlphaButZero)
{
    // Pixel i has alpha i; with mask rows stored all set, and without mask rows.
    for (bool storeMask : {true, false}) {
        SCOPED_TRACE(storeMask ? "mask rows all set" : "no mask rows");
        IconBitmap image;
        image.width = image.height = 16;
        image.depth = 32;
        image.pixels = every_fourth_byte();
        image.transparent.assign(256, true);
        image.storeMask = storeMask;
        DecodedBits bits = decode_icon(icon_file(image));
        ASSERT_EQ(bits.status, B_OK);
        ASSERT_EQ(bits.pixels.size(), 256u);
        for (size_t i = 0; i < 256; i++)
            EXPECT_EQ(bits.pixels[i], i == 0 ? kMagic : image.pixels[i]) << "alpha " << i;
    }
}

namespace {

// A memory stream whose every seek fails and leaves the position where it was; reads still
// move it on.
class UnseekableStream : public BMemoryIO {
public:
    UnseekableStream(const void* data, size_t length) : BMemoryIO(data, length) {}
    ssize_t Read(void* buffer, size_t size) override
    {
        off_t position = Position();
        ssize_t got = ReadAt(position, buffer, size);
        if (got > 0)
            BMemoryIO::Seek(position + got, SEEK_SET);
        return got;
    }
    off_t Seek(off_t, uint32) override
    {
        seeks++;
        return B_ERROR;
    }
    int seeks = 0;
};

IconBitmap four_bit_image()
{
    IconBitmap image;
    image.width = image.height = 4;
    image.depth = 4;
    for (uint32 i = 0; i < 16; i++) {
        image.palette.push_back(argb(0, (uint8)(16 * i), 0, 0));
        image.pixels.push_back(15 - i);
    }
    image.transparent.assign(16, false);
    return image;
}

void set_data_offset(Bytes& icon, uint32 offset)
{
    for (int i = 0; i < 4; i++)
        icon[18 + i] = (uint8)(offset >> (8 * i));
}

} // namespace

TEST(IcoSeek, AFailedSeekReadsTheBitmapHeaderFromWhereTheStreamStands)
{
    // The image data follows the directory, at 22; a seek that fails leaves the stream there,
    // whatever offset the entry gives.
    IconBitmap image = four_bit_image();
    DecodedBits expected = decode_icon(icon_file(image));
    ASSERT_EQ(expected.status, B_OK);
    for (uint32 offset : {22u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE("data offset " + std::to_string(offset));
        Bytes icon = icon_file(image);
        set_data_offset(icon, offset);
        UnseekableStream source(icon.data(), icon.size());
        BMallocIO target;
        status_t status = ICO::convert_ico_to_bits(source, target);
        EXPECT_GE(source.seeks, 1) << "the decoder asks to seek";
        const uint8* bytes = static_cast<const uint8*>(target.Buffer());
        DecodedBits bits = parse_bits(status, Bytes(bytes, bytes + target.BufferLength()));
        EXPECT_EQ(bits.status, B_OK);
        EXPECT_EQ(bits.pixels, expected.pixels);
    }

    // A seek that works goes where the entry says, here past the end of the icon.
    Bytes icon = icon_file(image);
    set_data_offset(icon, 1000);
    EXPECT_EQ(decode_icon(icon).status, B_BAD_VALUE);
}
