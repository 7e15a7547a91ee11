// Bad input: every truncation of valid icons, and random bytes behind a valid header,
// through identification, decoding and the translator. Run under the sanitizers these also
// show that no read leaves a buffer and nothing leaks.
#include <gtest/gtest.h>

#include <random>

#include <ICO.h>
#include <Quorven.h>

#include "HandBuiltIcons.h"
#include "IconFixtures.h"

using namespace test;

namespace {

// Builds one deterministic test image of the given size and depth, so that a cut length alone
// decides the outcome of a decode.
IconBitmap image_at(uint8 width, uint8 height, uint16 depth)
{
    IconBitmap image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    // Three times the index wraps at a byte, so entry 86 gets 258 - 256 = 2 there; entries stay
    // distinct because the index itself is stored beside it.
    image.palette =
        palette_of(depth, [](uint32 i) { return argb(0, (uint8)i, (uint8)(i * 3), 7); });
    for (uint32 i = 0; i < (uint32)width * height; i++) {
        // Up to 8 bits a pixel is a palette index and must stay below the palette's size: at depth
        // 4, pixel 17 gets index 1. At greater depths the product spreads over four bytes,
        // wrapping at 32 bits, so pixel 1 is 0x01030507, with alpha 1 at depth 32.
        image.pixels.push_back(depth <= 8 ? i % (1u << depth) : i * 0x01030507);
        image.transparent.push_back(i % 3 == 0);
    }
    // At 32 bits no mask rows are stored, so the colour rows end the file and the marks set above
    // add no bytes to it.
    image.storeMask = depth != 32;
    return image;
}

// The statuses the failure tables give for an icon cut after length bytes.
status_t expected_identify(const IconLayout& layout, size_t length)
{
    // Identification needs the directory and the first bitmap header but no palette or pixels.
    // With one image that is 6 + 16 + 40 = 62 bytes: a cut at 61 is refused and one at 62 is
    // identified.
    return length < layout.bitmapHeaderEnd ? B_BAD_VALUE : B_OK;
}

// The order of the tests matters, since a cut before the palette's end also lies before the mask's
// end. For 16 x 16 at 4 bits the palette ends at 62 + 64 = 126 and the mask at 126 + 128 + 64 =
// 318: a cut at 125 gives B_BAD_VALUE, cuts from 126 to 317 give B_BAD_DATA, and 318 is the whole
// icon.
status_t expected_decode(const IconLayout& layout, size_t length)
{
    if (length < layout.paletteEnd)
        return B_BAD_VALUE;
    if (length < layout.maskEnd)
        return B_BAD_DATA;
    return B_OK;
}

TEST(IcoBadInput, EveryTruncationGivesTheStatusOfTheFailureTables)
{
    // The six depths the codec reads, with some widths whose rows need padding to four bytes: 5
    // pixels at 4 bits take 3 bytes stored as 4, and 7 pixels at 24 bits take 21 stored as 24.
    const IconBitmap images[] = {
        image_at(16, 16, 1),
        image_at(5, 3, 4),
        image_at(32, 32, 8),
        image_at(3, 2, 16),
        image_at(7, 5, 24),
        image_at(16, 16, 32),
        image_at(9, 4, 32),
    };
    for (const IconBitmap& image : images) {
        Bytes icon = icon_file(image);
        IconLayout layout = icon_layout(image);
        // The expected statuses rest on the layout, so it has to agree with the bytes built before
        // any cut is judged by it.
        ASSERT_EQ(layout.maskEnd, icon.size());
        // The upper bound is included: the last round decodes the uncut icon and expects B_OK.
        for (size_t length = 0; length <= icon.size(); length++) {
            // The cut is copied into a buffer of its own size. A shorter length over the full icon
            // would let a read past the cut land on valid memory, where a sanitizer sees nothing.
            Bytes cut(icon.begin(), icon.begin() + length);
            SCOPED_TRACE(
                "depth " + std::to_string(image.depth) + " cut at " + std::to_string(length));

            BMemoryIO stream(cut.data(), cut.size());
            int32 depth = -1;
            ASSERT_EQ(expected_identify(layout, length), ICO::identify(stream, depth));

            DecodedBits bits = decode_icon(cut);
            status_t expected = expected_decode(layout, length);
            ASSERT_EQ(expected, bits.status);
            // The stream header is written once the palette has been read, rows only when
            // all the pixel data was there.
            size_t written = expected == B_BAD_VALUE ? 0
                : expected == B_BAD_DATA             ? 32
                                                     : 32 + 4 * (size_t)image.width * image.height;
            // The output's size shows how far the decoder came: for the 5 x 3 image it is 0, then
            // 32, then 32 + 4 * 15 = 92 bytes.
            ASSERT_EQ(written, bits.raw.size());
        }
    }
}

// Takes the bytes by value, so the caller's icon stays intact and can be patched afresh for each
// case. The value is stored low byte first, and at() throws on an offset outside the icon.
Bytes with_u16(Bytes bytes, size_t offset, uint16 value)
{
    bytes.at(offset) = (uint8)value;
    bytes.at(offset + 1) = (uint8)(value >> 8);
    return bytes;
}

Bytes with_u32(Bytes bytes, size_t offset, uint32 value)
{
    // The shift count is 8 * i, as multiplication binds tighter than the shift: 108 is stored as
    // 0x6C, 0, 0, 0.
    for (int i = 0; i < 4; i++)
        bytes.at(offset + i) = (uint8)(value >> 8 * i);
    return bytes;
}

// Every icon the decoder refuses or finds damaged says why, in words from where it found
// it; the statuses stay those of the failure tables.
TEST(IcoBadInput, EveryRefusalOfTheDecoderSaysWhy)
{
    Bytes icon = icon_file(image_at(16, 16, 4)); // bitmap header at 22, palette at 62
    // Mask rows of 16 pixels take 2 bytes padded to 4, so 16 rows make 64 bytes, and this cut
    // leaves 63 of them.
    Bytes lastByteCut(icon.begin(), icon.end() - 1);
    // Each case changes one thing in a valid icon, so only one reason can apply. The counts in the
    // words are relative to the part being read: a cut at 20 leaves 20 - 6 = 14 bytes of the
    // directory entry.
    const struct {
        const char* name;
        Bytes icon;
        status_t status;
        const char* words;
    } cases[] = {
        {"a header cut short", Bytes(icon.begin(), icon.begin() + 5), B_BAD_VALUE,
            "the file ends inside the icon's header, after 5 bytes of its 6"},
        {"reserved 1", with_u16(icon, 0, 1), B_BAD_VALUE,
            "the icon's header holds 1 where 0 belongs"},
        {"a cursor", with_u16(icon, 2, 2), B_BAD_VALUE,
            "the file is a cursor; this codec reads icons"},
        {"type 3", with_u16(icon, 2, 3), B_BAD_VALUE,
            "the file's header says type 3, not 1 (an icon)"},
        {"32 entries", with_u16(icon, 4, 32), B_BAD_VALUE,
            "the icon lists 32 images; this codec reads icons of up to 31"},
        {"the entry cut short", Bytes(icon.begin(), icon.begin() + 20), B_BAD_VALUE,
            "the file ends inside directory entry 0, after 14 bytes of its 16"},
        {"a 108-byte bitmap header", with_u32(icon, 22, 108), B_BAD_VALUE,
            "the icon's first image is not one this codec reads: the bitmap header is 108 "
            "bytes long, not 40"},
        {"bit fields", with_u32(icon, 22 + 16, 3), B_BAD_VALUE,
            "the icon's first image is not one this codec reads: the bitmap header says "
            "compression 3, not 0 (none)"},
        {"depth 2", with_u16(icon, 22 + 14, 2), B_BAD_VALUE,
            "the icon's first image is not one this codec reads: the bitmap header says 2 "
            "bits a pixel, not 1, 4, 8, 16, 24 or 32"},
        {"a PNG image", png_entry_icon(), B_BAD_VALUE,
            "the icon's first image is a PNG; this codec reads bitmaps"},
        {"the palette cut short", Bytes(icon.begin(), icon.begin() + 62 + 10), B_BAD_VALUE,
            "the icon ends inside its first image's palette, after 10 bytes of 64"},
        {"the colour rows cut short", Bytes(icon.begin(), icon.begin() + 62 + 64 + 100), B_BAD_DATA,
            "the icon ends inside its first image's colour rows, after 100 bytes of 128"},
        {"the mask rows cut short", lastByteCut, B_BAD_DATA,
            "the icon ends inside its first image's mask rows, after 63 bytes of 64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes& input = c.icon;
        BMemoryIO source(input.data(), input.size());
        BMallocIO target;
        Codec::Result<> result = ICO::decode_icon(source, target);
        EXPECT_EQ(c.status, result.Status());
        EXPECT_STREQ(c.words, result.Reason());
        // The first decode has moved its source on and may have written to its target, so the
        // status-only call gets fresh streams.
        BMemoryIO again(input.data(), input.size());
        BMallocIO sameTarget;
        EXPECT_EQ(c.status, ICO::convert_ico_to_bits(again, sameTarget));
    }
}

// The encoder's refusals say why as well.
TEST(IcoBadInput, EveryRefusalOfTheEncoderSaysWhy)
{
    const struct {
        const char* name;
        SourceBitmap bitmap;
        const char* words;
    } cases[] = {
        {"24 x 24", bitmap32(24, 24, B_RGBA32, std::vector<uint32>(24 * 24, 0)),
            "icons are 16, 32 or 48 pixels a side, this bitmap is 24 x 24"},
        {"16 x 64", bitmap32(16, 64, B_RGBA32, std::vector<uint32>(16 * 64, 0)),
            "icons are 16, 32 or 48 pixels a side, this bitmap is 16 x 64"},
        {"B_RGB24",
            [] {
                SourceBitmap bitmap = bitmap32(16, 16, B_RGB32, std::vector<uint32>(256, 0));
                // Only the colour space is replaced; size and row length stay valid for 16 pixels,
                // so neither can be the cause of the refusal.
                bitmap.space = B_RGB24;
                return bitmap;
            }(),
            "icons are not made from bitmaps of colour space 0x3"},
        {"rows too short",
            [] {
                SourceBitmap bitmap = bitmap32(16, 16, B_RGBA32, std::vector<uint32>(256, 0));
                // Sixteen pixels of 4 bytes need 64 bytes a row, so 60 is one pixel short.
                bitmap.rowBytes = 60;
                return bitmap;
            }(),
            "the bitmap's rows of 60 bytes cannot hold 16 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TranslatorBitmap header;
        header.magic = 'bits';
        header.bounds.Set(c.bitmap.left, c.bitmap.top, c.bitmap.right, c.bitmap.bottom);
        header.rowBytes = c.bitmap.rowBytes;
        header.colorSpace = c.bitmap.space;
        header.dataSize = (uint32)c.bitmap.data.size();
        BMemoryIO source(c.bitmap.data.data(), c.bitmap.data.size());
        BMallocIO target;
        Codec::Result<> result = ICO::encode_icon(source, header, target);
        EXPECT_EQ(B_BAD_VALUE, result.Status());
        EXPECT_STREQ(c.words, result.Reason());
        // A refusal must come before the first write, leaving the target empty.
        EXPECT_EQ(0u, target.BufferLength());
        EXPECT_EQ(B_BAD_VALUE, encode_bitmap(c.bitmap).status);
    }
}

// Checks only that the status is one of those allowed, as these icons have no computed layout to
// give the exact status for each length.
TEST(IcoBadInput, EveryTruncationOfTheHandBuiltIconsEndsInAStatus)
{
    for (const Bytes& icon : {sixteen_bit_icon(), partial_alpha_icon(),
             partial_alpha_icon_with_mask(), few_colors_used_icon(), first_image_smallest_icon(),
             png_entry_icon(), zero_entries_then_image_icon(), zero_width_icon()}) {
        for (size_t length = 0; length <= icon.size(); length++) {
            Bytes cut(icon.begin(), icon.begin() + length);
            BMemoryIO stream(cut.data(), cut.size());
            int32 depth = 0;
            status_t identified = ICO::identify(stream, depth);
            EXPECT_TRUE(identified == B_OK || identified == B_BAD_VALUE);
            status_t decoded = decode_icon(cut).status;
            EXPECT_TRUE(decoded == B_OK || decoded == B_BAD_VALUE || decoded == B_BAD_DATA)
                << length << ": " << decoded;
        }
    }
}

// Random bytes after a valid header, with the header's entry count drawn at random too.
TEST(IcoBadInput, RandomBytesAfterAValidHeaderGiveAStatus)
{
    // The fixed seed makes a failure repeatable, and the round number in the messages tells which
    // stream caused it.
    std::mt19937 random(20240601);
    Quorven* translator = new Quorven;
    for (int round = 0; round < 3000; round++) {
        // One round in ten may be up to 4000 bytes long, giving the decoder room to reach pixel
        // data; the rest stay short.
        std::uniform_int_distribution<int> lengthOf(0, round % 10 == 0 ? 4000 : 300);
        // Reserved 0 and type 1, then an entry count from 0 to 32, one more than the 31 the codec
        // accepts.
        Bytes stream = {0, 0, 1, 0, (uint8)(random() % 33), 0};
        int length = lengthOf(random);
        for (int i = 0; i < length; i++)
            stream.push_back((uint8)random());
        // Keep some directory entries pointing inside the stream, at small sizes and
        // valid-looking bitmap headers, so that decoding gets past the headers now and then.
        if (stream.size() >= 22 + 40 && round % 2 == 0) {
            stream[6] = (uint8)(random() % 64);
            stream[7] = (uint8)(random() % 64);
            // The first entry's data offset, low byte first, is set to 22, where the bitmap header
            // is written below.
            stream[18] = 22;
            stream[19] = stream[20] = stream[21] = 0;
            const uint16 depths[] = {1, 4, 8, 16, 24, 32};
            Bytes header = {40, 0, 0, 0};
            std::copy(header.begin(), header.end(), stream.begin() + 22);
            // Depth is at byte 14 of the bitmap header, 22 + 14 = 36, and compression at 22 + 16 =
            // 38, cleared below to mean none. The remaining header fields stay random.
            stream[36] = (uint8)depths[random() % 6];
            stream[37] = 0;
            std::fill(stream.begin() + 38, stream.begin() + 42, 0);
        }
        BMemoryIO source(stream.data(), stream.size());
        int32 depth = 0;
        status_t identified = ICO::identify(source, depth);
        ASSERT_TRUE(identified == B_OK || identified == B_BAD_VALUE) << round;
        status_t decoded = decode_icon(stream).status;
        ASSERT_TRUE(decoded == B_OK || decoded == B_BAD_VALUE || decoded == B_BAD_DATA)
            << round << ": " << decoded;

        BMemoryIO again(stream.data(), stream.size());
        BMallocIO target;
        translator_info info;
        status_t status = translator->Identify(&again, NULL, NULL, &info, 0);
        ASSERT_TRUE(status == B_OK || status == B_NO_TRANSLATOR) << round;
        // Identify has read from the stream, so it is rewound for Translate to start at the icon's
        // header.
        again.Seek(0, SEEK_SET);
        status = translator->Translate(&again, NULL, NULL, B_TRANSLATOR_BITMAP, &target);
        // The translator must pass on the decoder's own status, so damaged pixel data is still
        // told apart from a refused header.
        ASSERT_EQ(decoded, status) << round;
    }
    // Translators are reference counted, so the one made before the loop is given up with Release
    // rather than delete.
    translator->Release();
}

} // namespace
