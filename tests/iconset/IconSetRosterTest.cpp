// The roster with the add-ons as they are installed (the one-image icon translator, the
// icon set translator and the PNG translator): it keeps choosing the one-image translator
// for every icon and bitmap that one takes, and turns to the icon set translator when that
// one refuses or when the caller names an image.
#include <DataIO.h>
#include <Message.h>
#include <Translator.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <gtest/gtest.h>

#include <ICO.h>

#include <stdlib.h>
#include <string.h>

#include "IconSetFixtures.h"
#include "SettingsEnvironment.h"

using namespace test;

namespace {

const char* const kOneImage = "Windows Icon Images";
const char* const kIconSet = "Windows Icon Sets";

class IconSetRoster : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        roster.SetWarningStream(NULL);
        for (const char* addOn : {ICON_SET_ADDON, QUORVEN_ADDON, PNG_ADDON})
            ASSERT_EQ(1, roster.AddTranslators(addOn)) << addOn;
    }

    // The name of the translator the roster picks for the file, or "" when none.
    std::string Chosen(const Bytes& file, uint32 type, BMessage* message = NULL)
    {
        BMemoryIO source(file.data(), file.size());
        translator_info info;
        memset(&info, 0, sizeof(info));
        if (roster.Identify(&source, message, &info, 0, NULL, type) != B_OK)
            return "";
        return roster.TranslatorFor(info.translator)->TranslatorName();
    }

    status_t Translate(const Bytes& file, uint32 type, Bytes& out, BMessage* message = NULL)
    {
        BMemoryIO source(file.data(), file.size());
        BMallocIO target;
        status_t status = roster.Translate(&source, NULL, message, &target, type);
        out = bytes_of(target);
        return status;
    }

    BTranslatorRoster roster;
};

// What the one-image translator's decoder makes of the file.
Bytes first_image(const Bytes& file)
{
    BMemoryIO source(file.data(), file.size());
    BMallocIO target;
    EXPECT_EQ(B_OK, ICO::convert_ico_to_bits(source, target));
    return bytes_of(target);
}

Bytes bitmap_stream(uint32 width, uint32 height)
{
    std::vector<uint32> colors;
    for (uint32 i = 0; i < width * height; i++)
        colors.push_back(argb(255, (uint8)(i % 2 * 200), 10, 20));
    return bits_stream(width, height, width * 4, B_RGBA32, rgba32_data(colors));
}

IconEntry v4_entry(uint32 side)
{
    IconBitmap bitmap = patterned_bitmap(side, side, 32);
    bitmap.headerSize = 108;
    return bitmap_entry(bitmap);
}

} // namespace

struct ReadCase {
    const char* name;
    Bytes file;
    const char* chosen;
    int32 image; // the image decoded: -1 the first (one-image translator), else its index
};

// An icon of one image goes to the one-image translator where it reads it; an icon of
// several images to the icon set translator, which decodes the largest.
TEST_F(IconSetRoster, IconsOfOneImageGoToTheOneImageTranslatorAndOthersGiveTheLargest)
{
    std::vector<IconEntry> plain = {bitmap_entry(patterned_bitmap(16, 16, 8)),
        bitmap_entry(patterned_bitmap(32, 32, 4)), bitmap_entry(patterned_bitmap(48, 48, 24))};
    std::vector<uint32> colors(256 * 256, argb(255, 1, 2, 3));
    const ReadCase cases[] = {
        {"bitmap images only", icon_file(plain), kIconSet, 2},
        {"one bitmap image", icon_file({plain[1]}), kOneImage, -1},
        {"the largest first", icon_file({plain[2], plain[0]}), kIconSet, 0},
        {"one 256-pixel bitmap image", icon_file({bitmap_entry(patterned_bitmap(256, 256, 32))}),
            kOneImage, -1},
        {"a PNG image after a bitmap one", icon_file({plain[0], png_entry(256, 256, colors)}),
            kIconSet, 1},
        {"a 108-byte header", icon_file({plain[1], v4_entry(24)}), kIconSet, 0},
        {"a cursor", icon_file(plain, 2), kIconSet, 2},
        {"32 entries", icon_file(std::vector<IconEntry>(32, plain[0])), kIconSet, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.chosen, Chosen(c.file, B_TRANSLATOR_BITMAP));
        Bytes out;
        ASSERT_EQ(B_OK, Translate(c.file, B_TRANSLATOR_BITMAP, out));
        EXPECT_EQ(c.image < 0 ? first_image(c.file) : read_set(c.file, c.image).raw, out);
    }
}

TEST_F(IconSetRoster, ANamedImageGoesToTheIconSetTranslator)
{
    std::vector<IconEntry> plain = {bitmap_entry(patterned_bitmap(16, 16, 8)),
        bitmap_entry(patterned_bitmap(32, 32, 4)), bitmap_entry(patterned_bitmap(48, 48, 24))};
    Bytes file = icon_file(plain);
    for (int32 index = 0; index < 3; index++) {
        BMessage message;
        message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, index);
        EXPECT_EQ(kIconSet, Chosen(file, B_TRANSLATOR_BITMAP, &message));
        Bytes out;
        ASSERT_EQ(B_OK, Translate(file, B_TRANSLATOR_BITMAP, out, &message));
        EXPECT_EQ(read_set(file, index).raw, out) << index;
    }
    // An image the file does not have is an error, not a reason to decode another one.
    BMessage beyond;
    beyond.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, 3);
    Bytes out;
    EXPECT_EQ(B_BAD_INDEX, Translate(file, B_TRANSLATOR_BITMAP, out, &beyond));
    EXPECT_TRUE(out.empty());
}

// Identification through the roster leaves the count in the message whichever translator
// it chooses.
TEST_F(IconSetRoster, TheCountIsReportedWhenTheOneImageTranslatorIsChosen)
{
    Bytes file = icon_file({bitmap_entry(patterned_bitmap(32, 32, 4))});
    BMessage message;
    EXPECT_EQ(kOneImage, Chosen(file, B_TRANSLATOR_BITMAP, &message));
    int32 count = 0;
    ASSERT_EQ(B_OK, message.FindInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, &count));
    EXPECT_EQ(1, count);
}

struct WriteCase {
    const char* name;
    Bytes source;
    std::vector<uint32> sides;
};

TEST_F(IconSetRoster, BitmapsOfIconSizesGoToTheOneImageTranslatorAndOthersToTheIconSet)
{
    std::vector<uint32> colors;
    for (uint32 i = 0; i < 300 * 300; i++)
        colors.push_back(argb(255, (uint8)i, (uint8)(i >> 8), 3));
    const WriteCase cases[] = {
        {"32 x 32", bitmap_stream(32, 32), {32}},
        {"16 x 48", bitmap_stream(16, 48), {16}},
        {"64 x 64", bitmap_stream(64, 64), {64, 48, 32, 24, 16}},
        {"20 x 20", bitmap_stream(20, 20), {20, 16}},
        {"a 300 x 300 PNG, through the bitmap stream", rgba_png(300, 300, colors),
            {256, 128, 64, 48, 32, 24, 16}},
        {"a 48 x 48 PNG", rgba_png(48, 48, std::vector<uint32>(48 * 48, argb(255, 5, 5, 5))), {48}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        ASSERT_EQ(B_OK, Translate(c.source, 'ICO ', out));
        EXPECT_EQ(c.sides, sides_of(out));
    }
    // The one-image translator's icon of a 32 x 32 bitmap of two colours: 326 bytes.
    Bytes out;
    ASSERT_EQ(B_OK, Translate(bitmap_stream(32, 32), 'ICO ', out));
    EXPECT_EQ(326u, out.size());
}
