// The IconSetTranslator: identity, tables, settings, identification (its name, its rank,
// the count it reports), translation in both directions with the extension fields, and
// its configuration view.
#include <gtest/gtest.h>

#include <Message.h>
#include <StringView.h>
#include <TranslatorFormats.h>
#include <View.h>

#include <stdlib.h>
#include <string.h>

#include "AddOnTranslatorTest.h"
#include "IconSetFixtures.h"
#include "IconSetTranslator.h"

using namespace test;

namespace {

using IconSetTranslatorTest = AddOnTranslatorTest;

// Four images: 16 x 16 at 4 bits, a 48 x 48 PNG, 32 x 32 at 32 bits, 48 x 48 at 8 bits.
std::vector<IconEntry> four_images()
{
    std::vector<uint32> colors;
    // Pixels 0, 5, 10 and so on get alpha 0, so the PNG image mixes transparent and opaque pixels.
    for (uint32 i = 0; i < 48 * 48; i++)
        colors.push_back(argb((uint8)(i % 5 == 0 ? 0 : 255), (uint8)i, (uint8)(i >> 3), 77));
    // The order matters to the tests below, which name images by index. The PNG at 1 and the 8-bit
    // image at 3 are both 48 x 48, and the tests expect the PNG, which is both the earlier and the
    // deeper of the two, to count as the largest. The size of image 0 also fixes a byte count in
    // the damaged-icon case.
    return {bitmap_entry(patterned_bitmap(16, 16, 4)), png_entry(48, 48, colors),
        bitmap_entry(patterned_bitmap(32, 32, 32)), bitmap_entry(patterned_bitmap(48, 48, 8))};
}

Bytes bitmap_stream(uint32 width, uint32 height)
{
    std::vector<uint32> colors;
    // Red cycles through 0, 100 and 200 along the pixels and green grows by 2 a row, reaching 198
    // in the last row of a 100-pixel bitmap, so rows and neighbouring pixels can be told apart.
    // Every pixel is opaque.
    for (uint32 i = 0; i < width * height; i++)
        colors.push_back(argb(255, (uint8)(i % 3 * 100), (uint8)(i / width * 2), 40));
    return bits_stream(width, height, width * 4, B_RGBA32, rgba32_data(colors));
}

} // namespace

TEST_F(IconSetTranslatorTest, Identity)
{
    // The add-on holds a single translator, so asking for the one at index 1 must end the
    // enumeration with a null pointer.
    EXPECT_EQ(make_nth_translator(1, 0, 0), nullptr);
    EXPECT_STREQ("Windows Icon Sets", translator->TranslatorName());
    // Versions pack major, minor and revision as major << 8 | minor << 4 | revision, so 0.1.0 is 1
    // << 4 = 16. It has to change together with the v0.1.0 in the text checked next.
    EXPECT_EQ(16, translator->TranslatorVersion());
    EXPECT_EQ(std::string("Windows icon set translator v0.1.0 ") + __DATE__,
        translator->TranslatorInfo());
    int32 inputs = 0, outputs = 0;
    const translation_format* in = translator->InputFormats(&inputs);
    const translation_format* out = translator->OutputFormats(&outputs);
    ASSERT_EQ(3, inputs);
    ASSERT_EQ(3, outputs);
    // These compare addresses: the translator hands out its static tables themselves, not copies
    // of them.
    EXPECT_EQ(in, sInputFormats);
    EXPECT_EQ(out, sOutputFormats);
    EXPECT_EQ((uint32)'ICO ', in[0].type);
    EXPECT_EQ((uint32)'CUR ', in[1].type);
    EXPECT_EQ(B_TRANSLATOR_BITMAP, in[2].type);
    EXPECT_STREQ("image/x-icon", in[0].MIME);
    EXPECT_STREQ("image/x-win-bitmap", in[1].MIME);
    EXPECT_STREQ("image/x-be-bitmap", in[2].MIME);
    EXPECT_EQ((uint32)'ICO ', out[0].type);
    EXPECT_EQ((uint32)'CUR ', out[1].type);
    EXPECT_STREQ("image/x-win-bitmap", out[1].MIME);
    EXPECT_EQ(B_TRANSLATOR_BITMAP, out[2].type);
    EXPECT_STREQ("image/x-be-bitmap", out[2].MIME);
    // Below the one-image translator's rows: 0.5 x 0.5 for icons, 1.0 x 1.0 for bitmaps.
    EXPECT_LT(in[0].quality * in[0].capability, 0.25f);
    EXPECT_LT(in[2].quality * in[2].capability, 1.0f);
}

TEST_F(IconSetTranslatorTest, ItsSettingsNameTheFieldsItReads)
{
    BMessage message;
    ASSERT_EQ(B_OK, translator->GetConfigurationMessage(&message));
    // Each variable starts at a value other than the expected default, so a field that is found
    // but not stored cannot pass unnoticed.
    int32 index = 0, sizes = 7;
    bool headerOnly = true;
    EXPECT_EQ(B_OK, message.FindInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, &index));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(B_OK, message.FindInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, &sizes));
    EXPECT_EQ(0, sizes);
    int32 x = -1, y = -1;
    EXPECT_EQ(B_OK, message.FindInt32(B_TRANSLATOR_EXT_CURSOR_HOTSPOT_X, &x));
    EXPECT_EQ(B_OK, message.FindInt32(B_TRANSLATOR_EXT_CURSOR_HOTSPOT_Y, &y));
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    EXPECT_EQ(B_OK, message.FindBool(B_TRANSLATOR_EXT_HEADER_ONLY, &headerOnly));
    EXPECT_FALSE(headerOnly);
}

// One file and the output type asked for, with what Identify should answer. When status is not
// B_OK the fields after it are placeholders that the loop does not compare.
struct IdentifyCase {
    const char* name;
    Bytes file;
    uint32 type;
    status_t status;
    uint32 infoType;
    const char* infoName;
    const char* mime;
    float quality; // and capability: above the one-image translator's 0.5 for several images
};

TEST_F(IconSetTranslatorTest, IdentifyNamesTheCountAndTheImageDecodingTakes)
{
    Bytes four = icon_file(four_images());
    Bytes cursor = icon_file({bitmap_entry(patterned_bitmap(32, 32, 1))}, 2);
    IconBitmap big = patterned_bitmap(256, 256, 24);
    Bytes single = icon_file({bitmap_entry(big)});
    // The damaged case follows from the layout. The directory takes 6 + 4 * 16 = 70 bytes. Image 0
    // takes 40 for its header, 64 for 16 palette entries, 128 for its colour rows and 64 for its
    // mask, 296 in all, so it ends at 366, which is 266 past a file cut to 100 bytes. That file is
    // still identified, because its directory is whole. Cut to 40 bytes the directory itself is
    // incomplete, and the file is no longer taken for an icon.
    const IdentifyCase cases[] = {
        {"four images", four, B_TRANSLATOR_BITMAP, B_OK, 'ICO ',
            "Windows icon, 4 images, 48 \u00d7 48 32 bit", "image/x-icon", 0.6f},
        {"asked for icons", four, 'ICO ', B_OK, 'ICO ',
            "Windows icon, 4 images, 48 \u00d7 48 32 bit", "image/x-icon", 0.6f},
        {"output type 0", four, 0, B_OK, 'ICO ', "Windows icon, 4 images, 48 \u00d7 48 32 bit",
            "image/x-icon", 0.6f},
        {"a cursor", cursor, B_TRANSLATOR_BITMAP, B_OK, 'CUR ',
            "Windows cursor, 1 image, 32 \u00d7 32 1 bit", "image/x-win-bitmap", 0.4f},
        {"256 pixels", single, B_TRANSLATOR_BITMAP, B_OK, 'ICO ',
            "Windows icon, 1 image, 256 \u00d7 256 24 bit", "image/x-icon", 0.4f},
        {"a bitmap stream", bitmap_stream(4, 4), B_TRANSLATOR_BITMAP, B_OK, B_TRANSLATOR_BITMAP,
            "Be Bitmap image", "image/x-be-bitmap", 0.6f},
        {"another output type", four, 'PNG ', B_NO_TRANSLATOR, 0, "", "", 0},
        {"not an icon", Bytes(100, 7), B_TRANSLATOR_BITMAP, B_NO_TRANSLATOR, 0, "", "", 0},
        {"a damaged icon", Bytes(four.begin(), four.begin() + 100), B_TRANSLATOR_BITMAP, B_OK,
            'ICO ',
            "Windows icon, damaged: image 0 ends 266 bytes past the end of the file (and 3 more "
            "images are cut)",
            "image/x-icon", 0.6f},
        {"a directory cut short", Bytes(four.begin(), four.begin() + 40), B_TRANSLATOR_BITMAP,
            B_NO_TRANSLATOR, 0, "", "", 0},
    };
    for (const IdentifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        translator_info info;
        ASSERT_EQ(c.status, Identify(c.file, info, NULL, c.type));
        // A refused file has no translator_info to compare, so the loop goes on to the next case.
        if (c.status != B_OK)
            continue;
        // This is the type of the input that was recognised, not the output type asked for: four
        // images asked for as a bitmap still report 'ICO '.
        EXPECT_EQ(c.infoType, info.type);
        EXPECT_EQ(B_TRANSLATOR_BITMAP, info.group);
        EXPECT_STREQ(c.infoName, info.name);
        EXPECT_STREQ(c.mime, info.MIME);
        EXPECT_FLOAT_EQ(c.quality, info.quality);
        EXPECT_FLOAT_EQ(c.quality, info.capability);
    }
}

TEST_F(IconSetTranslatorTest, IdentifyReportsTheCountInTheMessage)
{
    BMessage message;
    // Two stale counts are planted so that the test can tell replacing from appending. Were the
    // new count appended, the field would hold three values and the lookup of the first would
    // still give 99. The unrelated field must survive the replacement.
    message.AddInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, 99);
    message.AddInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, 98);
    message.AddBool("other", true);
    translator_info info;
    ASSERT_EQ(B_OK, Identify(icon_file(four_images()), info, &message));
    type_code type;
    int32 count = 0, values = 0;
    ASSERT_EQ(B_OK, message.GetInfo(B_TRANSLATOR_EXT_IMAGE_COUNT, &type, &values));
    EXPECT_EQ(1, values);
    ASSERT_EQ(B_OK, message.FindInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, &count));
    EXPECT_EQ(4, count);
    bool other = false;
    EXPECT_EQ(B_OK, message.FindBool("other", &other));
    // A file that is no icon leaves the message alone.
    BMessage untouched;
    EXPECT_EQ(B_NO_TRANSLATOR, Identify(Bytes(40, 1), info, &untouched));
    EXPECT_NE(B_OK, untouched.FindInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, &count));
}

// Naming an image ranks this translator above the one-image translator (0.5 x 0.5), which
// reads the first image only.
TEST_F(IconSetTranslatorTest, ANamedImageRanksHigherAndIsTheOneDescribed)
{
    Bytes four = icon_file(four_images());
    // Index 4 is one past the last image. Identify still succeeds and describes the largest image,
    // while Translate refuses the same index with B_BAD_INDEX, as the decoding test below checks.
    const struct {
        int32 index;
        const char* name;
    } cases[] = {
        {0, "Windows icon, 4 images, 16 \u00d7 16 4 bit"},
        {2, "Windows icon, 4 images, 32 \u00d7 32 32 bit"},
        {3, "Windows icon, 4 images, 48 \u00d7 48 8 bit"},
        {4, "Windows icon, 4 images, 48 \u00d7 48 32 bit"}, // beyond: the largest described
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        BMessage message;
        message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, c.index);
        translator_info info;
        ASSERT_EQ(B_OK, Identify(four, info, &message));
        EXPECT_STREQ(c.name, info.name);
        EXPECT_GT(info.quality * info.capability, 0.25f);
    }
}

TEST_F(IconSetTranslatorTest, DecodingTakesTheLargestOrTheNamedImage)
{
    Bytes four = icon_file(four_images());
    Bytes out;
    ASSERT_EQ(B_OK, Translate(four, out));
    // Without a named image the result must equal image 1, the PNG, as an independent read of the
    // same file by index gives it.
    EXPECT_EQ(read_set(four, 1).raw, out);
    for (int32 index = 0; index < 4; index++) {
        BMessage message;
        message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, index);
        ASSERT_EQ(B_OK, Translate(four, out, &message)) << index;
        EXPECT_EQ(read_set(four, index).raw, out) << index;
    }
    // The value -1 is what the settings hold by default, yet in a message it is refused like any
    // other index outside 0 to 3. With 1 << 30, multiplying by the 16 bytes of a directory entry
    // would wrap to 0 in 32 bits, so the range has to be checked before any offset is worked out.
    for (int32 index : {4, -1, 1 << 30}) {
        BMessage message;
        message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, index);
        EXPECT_EQ(B_BAD_INDEX, Translate(four, out, &message)) << index;
        // Before this loop the buffer held the pixels of image 3, so finding it empty shows that
        // the refused call delivered nothing.
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(IconSetTranslatorTest, RoutesThatConvertNothing)
{
    Bytes four = icon_file(four_images());
    Bytes out;
    // An icon is decoded to a bitmap only: it is not rewritten as an icon, and 'PNG ' is not among
    // the output formats.
    EXPECT_EQ(B_NO_TRANSLATOR, Translate(four, out, NULL, 'ICO '));
    EXPECT_EQ(B_NO_TRANSLATOR, Translate(four, out, NULL, 'PNG '));
    EXPECT_EQ(B_NO_TRANSLATOR, Translate(Bytes(64, 3), out));
    EXPECT_TRUE(out.empty());
    // A bitmap stream passes through to 'bits' as the base copies it.
    Bytes bits = bitmap_stream(3, 2);
    ASSERT_EQ(B_OK, Translate(bits, out));
    EXPECT_EQ(bits, out);
}

TEST_F(IconSetTranslatorTest, WritingTakesTheSizesTheMessageAsksFor)
{
    Bytes bits = bitmap_stream(100, 100);
    // Sizes come out largest first whatever order they were asked in, so 64, 20, 100 gives 100,
    // 64, 20. A size above the bitmap's 100 pixels is dropped as long as another remains, and
    // refused when nothing is left. By default the bitmap's own size leads, followed by the
    // standard sizes below it. A 0 means the default only when it stands alone.
    const struct {
        const char* name;
        std::vector<int32> sizes;
        status_t status;
        std::vector<uint32> sides;
    } cases[] = {
        {"no field", {}, B_OK, {100, 64, 48, 32, 24, 16}},
        {"0 alone: the default", {0}, B_OK, {100, 64, 48, 32, 24, 16}},
        {"three sizes", {64, 20, 100}, B_OK, {100, 64, 20}},
        {"one too large among them", {16, 200}, B_OK, {16}},
        {"all too large", {200}, B_BAD_VALUE, {}},
        {"0 among others", {16, 0}, B_BAD_VALUE, {}},
        {"negative", {-16}, B_BAD_VALUE, {}},
        {"257", {257}, B_BAD_VALUE, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BMessage message;
        // Adding under one name builds a single field with several values. An empty list adds
        // nothing, which makes the first case a message without the field.
        for (int32 size : c.sizes)
            message.AddInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, size);
        Bytes out;
        ASSERT_EQ(c.status, Translate(bits, out, &message, 'ICO '));
        EXPECT_EQ(c.sides, sides_of(out));
    }
    // A field of the wrong type is an error and is not treated as absent, which would have written
    // the default sizes.
    BMessage wrongType;
    wrongType.AddBool(B_TRANSLATOR_EXT_IMAGE_SIZES, true);
    Bytes out;
    EXPECT_EQ(B_BAD_VALUE, Translate(bits, out, &wrongType, 'ICO '));
    // Each value here is a size that is accepted on its own, so the refusal comes from the number
    // of values.
    BMessage tooMany;
    for (int32 i = 0; i < 257; i++)
        tooMany.AddInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, 16);
    EXPECT_EQ(B_BAD_VALUE, Translate(bits, out, &tooMany, 'ICO '));
    EXPECT_TRUE(out.empty());
}

// Each image's hotspot is reported: a cursor's from its entry, -1 for an icon's.
TEST_F(IconSetTranslatorTest, IdentifyReportsEachImagesHotspot)
{
    IconEntry large = bitmap_entry(patterned_bitmap(32, 32, 8));
    large.planes = 7;        // hotspot x
    large.bitsPerPixel = 30; // hotspot y
    IconEntry small = bitmap_entry(patterned_bitmap(16, 16, 4));
    small.planes = 2;
    small.bitsPerPixel = 1;
    // The same two entries are written once as a cursor and once as an icon. In an icon those
    // fields are planes and bit depth, so 7 and 30 must not be reported as a hotspot there.
    const struct {
        uint16 type;
        std::vector<int32> x, y;
    } cases[] = {
        {2, {7, 2}, {30, 1}},
        {1, {-1, -1}, {-1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        BMessage message;
        translator_info info;
        ASSERT_EQ(B_OK, Identify(icon_file({large, small}, c.type), info, &message));
        for (size_t i = 0; i < 2; i++) {
            // Neither 99 is an expected value, so a lookup that stores nothing shows up in the
            // comparison.
            int32 x = 99, y = 99;
            // Value i of the field belongs to image i of the directory. The -1 given for an icon's
            // image keeps that correspondence.
            EXPECT_EQ(B_OK, message.FindInt32(B_TRANSLATOR_EXT_IMAGE_HOTSPOT_X, (int32)i, &x));
            EXPECT_EQ(B_OK, message.FindInt32(B_TRANSLATOR_EXT_IMAGE_HOTSPOT_Y, (int32)i, &y));
            EXPECT_EQ(c.x[i], x) << i;
            EXPECT_EQ(c.y[i], y) << i;
        }
    }
}

// A bitmap becomes a cursor at the sizes and with the hotspot the message asks for (0, 0
// without one); a cursor or an icon is not made over into a cursor.
TEST_F(IconSetTranslatorTest, WritesACursorWithTheHotspotAskedFor)
{
    Bytes bits = bitmap_stream(64, 64);
    // A hotspot scales with each image and is rounded down: 63,10 in the 64-pixel bitmap becomes
    // 31,5 at 32, since 63 * 32 / 64 is 31.5. Valid coordinates run from 0 to 63, so 64 is just
    // outside and gives B_MISMATCHED_VALUES, while a negative one gives B_BAD_VALUE.
    const struct {
        const char* name;
        std::vector<int32> sizes;
        std::vector<int32> hotspot; // x, y; none for no field
        status_t status;
        const char* entries; // each side and hotspot
        const char* words;
    } cases[] = {
        {"no hotspot", {32, 16}, {}, B_OK, "32@0,0 16@0,0", ""},
        {"a hotspot", {64, 32}, {63, 10}, B_OK, "64@63,10 32@31,5", ""},
        {"the default sizes", {}, {8, 8}, B_OK, "64@8,8 48@6,6 32@4,4 24@3,3 16@2,2", ""},
        {"outside", {}, {64, 0}, B_MISMATCHED_VALUES, "",
            "the hotspot 64,0 lies outside this 64 x 64 bitmap"},
        {"negative", {}, {-1, 0}, B_BAD_VALUE, "",
            "a cursor's hotspot is two whole numbers of 0 or more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BMessage message;
        for (int32 size : c.sizes)
            message.AddInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, size);
        if (!c.hotspot.empty()) {
            message.AddInt32(B_TRANSLATOR_EXT_CURSOR_HOTSPOT_X, c.hotspot[0]);
            message.AddInt32(B_TRANSLATOR_EXT_CURSOR_HOTSPOT_Y, c.hotspot[1]);
        }
        translator_info info;
        // Identify gets no message here, so it accepts the bitmap even in the cases whose hotspot
        // Translate then refuses.
        ASSERT_EQ(B_OK, Identify(bits, info, NULL, 'CUR '));
        Bytes out;
        ASSERT_EQ(c.status, Translate(bits, out, &message, 'CUR '));
        // Translate leaves its reason for refusing in the caller's own message, beside the fields
        // that carried the request.
        const char* words = "";
        message.FindString(B_TRANSLATOR_EXT_FAILURE_TEXT, &words);
        EXPECT_STREQ(c.words, words);
        if (c.status != B_OK) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        // The header must be there before its bytes are indexed: the type is at offset 2 and the
        // image count at offset 4. Both are little-endian and small, so reading the low byte is
        // enough.
        ASSERT_GE(out.size(), 6u);
        EXPECT_EQ(2, out[2]) << "a cursor";
        std::string entries;
        for (size_t i = 0; i < out[4]; i++) {
            // Entries are 16 bytes each and start right after the 6-byte header. Byte 0 is the
            // width, bytes 4 and 5 hold the hotspot's x and bytes 6 and 7 its y, low byte first. A
            // width of 256 would be stored as 0, but the images here reach 64 at most.
            const uint8* entry = &out[6 + 16 * i];
            entries += std::string(i == 0 ? "" : " ") + std::to_string(entry[0]) + "@" +
                std::to_string(entry[4] | entry[5] << 8) + "," +
                std::to_string(entry[6] | entry[7] << 8);
        }
        EXPECT_EQ(c.entries, entries);
    }
    Bytes cursor = icon_file({bitmap_entry(patterned_bitmap(32, 32, 1))}, 2);
    Bytes out;
    EXPECT_EQ(B_NO_TRANSLATOR, Translate(cursor, out, NULL, 'CUR '));
    EXPECT_EQ(B_NO_TRANSLATOR, Translate(icon_file(four_images()), out, NULL, 'CUR '));
    EXPECT_TRUE(out.empty());
}

TEST_F(IconSetTranslatorTest, TheConfigurationView)
{
    BView* view = NULL;
    // The starting rectangle is deliberately odd, so the check below proves that the call replaces
    // it with the view's own extent.
    BRect extent(-5, -5, 999, 999);
    ASSERT_EQ(B_OK, translator->MakeConfigurationView(NULL, &view, &extent));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(BRect(0, 0, 225, 175), extent);
    EXPECT_STREQ("Icon Set Settings", view->Name());
    ASSERT_EQ(7, view->CountChildren());
    BStringView* title = dynamic_cast<BStringView*>(view->ChildAt(0));
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ("Windows Icon Sets", title->Text());
    // Each child has to start strictly lower than the one before it, which catches lines laid out
    // on top of each other or out of order. Starting from -1 lets the first child sit at 0.
    float previous = -1;
    for (int32 i = 0; i < view->CountChildren(); i++) {
        EXPECT_GT(view->ChildAt(i)->Frame().top, previous) << i;
        previous = view->ChildAt(i)->Frame().top;
    }
    // The view was never attached to a window, so the caller still owns it. Deleting it deletes
    // its children too.
    delete view;
}
