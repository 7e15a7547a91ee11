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

IconBitmap image_at(uint8 width, uint8 height, uint16 depth)
{
    IconBitmap image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.palette =
        palette_of(depth, [](uint32 i) { return argb(0, (uint8)i, (uint8)(i * 3), 7); });
    for (uint32 i = 0; i < (uint32)width * height; i++) {
        image.pixels.push_back(depth <= 8 ? i % (1u << depth) : i * 0x01030507);
        image.transparent.push_back(i % 3 == 0);
    }
    image.storeMask = depth != 32;
    return image;
}

// The statuses the failure tables give for an icon cut after length bytes.
status_t expected_identify(const IconLayout& layout, size_t length)
{
    return length < layout.bitmapHeaderEnd ? B_BAD_VALUE : B_OK;
}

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
        ASSERT_EQ(layout.maskEnd, icon.size());
        for (size_t length = 0; length <= icon.size(); length++) {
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
            ASSERT_EQ(written, bits.raw.size());
        }
    }
}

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
    std::mt19937 random(20240601);
    Quorven* translator = new Quorven;
    for (int round = 0; round < 3000; round++) {
        std::uniform_int_distribution<int> lengthOf(0, round % 10 == 0 ? 4000 : 300);
        Bytes stream = {0, 0, 1, 0, (uint8)(random() % 33), 0};
        int length = lengthOf(random);
        for (int i = 0; i < length; i++)
            stream.push_back((uint8)random());
        // Keep some directory entries pointing inside the stream, at small sizes and
        // valid-looking bitmap headers, so that decoding gets past the headers now and then.
        if (stream.size() >= 22 + 40 && round % 2 == 0) {
            stream[6] = (uint8)(random() % 64);
            stream[7] = (uint8)(random() % 64);
            stream[18] = 22;
            stream[19] = stream[20] = stream[21] = 0;
            const uint16 depths[] = {1, 4, 8, 16, 24, 32};
            Bytes header = {40, 0, 0, 0};
            std::copy(header.begin(), header.end(), stream.begin() + 22);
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
        again.Seek(0, SEEK_SET);
        status = translator->Translate(&again, NULL, NULL, B_TRANSLATOR_BITMAP, &target);
        ASSERT_EQ(decoded, status) << round;
    }
    translator->Release();
}

} // namespace
