// The AniCursorTranslator: identity, tables, settings, identification (its words and the
// frames, steps and images it reports), translation of a frame to a bitmap stream and as
// its cursor or icon file, the failures' words, and its configuration view.
#include <gtest/gtest.h>

#include <Message.h>
#include <StringView.h>
#include <TranslatorFormats.h>
#include <View.h>

#include <string.h>

#include <string>
#include <vector>

#include "AddOnTranslatorTest.h"
#include "AniCursorFixtures.h"
#include "AniCursorTranslator.h"

using namespace test;

namespace {

using AniCursorTranslatorTest = AddOnTranslatorTest;

// Three frames: a cursor of two images (32 at 1 bit, 16 at 4 bits), a cursor of one, and an
// icon of two (16 at 4 bits, 24 at 32 bits).
struct Animation {
    // The bitmaps are kept as members because the tests work out their expected colours and sizes
    // from them after the file is built. They are declared in the order the frames use them, and
    // the constructor body can read them because members are initialised before it runs.
    IconBitmap big = patterned_bitmap(32, 32, 1, 1);
    IconBitmap little = patterned_bitmap(16, 16, 4, 2);
    IconBitmap second = patterned_bitmap(32, 32, 8, 3);
    IconBitmap small = patterned_bitmap(16, 16, 4, 4);
    IconBitmap large = patterned_bitmap(24, 24, 32, 5);
    std::vector<Bytes> frames;
    Bytes file;

    Animation()
    {
        // In a cursor file's directory an entry holds its hotspot where an icon's entry holds
        // planes and bits per pixel. Setting these two fields therefore puts the hotspot of the
        // 32-pixel image at (3, 4) and that of the 16-pixel image at (1, 2), which the
        // identification test expects back.
        IconEntry first = bitmap_entry(big), firstSmall = bitmap_entry(little);
        first.planes = 3;
        first.bitsPerPixel = 4;
        firstSmall.planes = 1;
        firstSmall.bitsPerPixel = 2;
        // The second argument 2 marks the first frame as a cursor. The last frame is built without
        // it and is an icon, so its images have no hotspot and are reported with -1.
        frames = {icon_file({first, firstSmall}, 2), cursor_of(second, 5, 6),
            icon_file({bitmap_entry(small), bitmap_entry(large)})};
        // Four steps run over three frames and frame 1 is shown twice, so a frame count mistaken
        // for a step count gives 3 where 4 is expected. There is one rate for each step, not for
        // each frame.
        AniOptions options;
        options.sequence = {0, 1, 2, 1};
        options.rates = {6, 12, 6, 30};
        file = ani_file(frames, options).bytes;
    }
};

} // namespace

TEST_F(AniCursorTranslatorTest, Identity)
{
    // Index 0 is the add-on's one translator, so asking for index 1 must give null, which tells a
    // host to stop asking.
    EXPECT_EQ(make_nth_translator(1, 0, 0), nullptr);
    EXPECT_STREQ("Animated Cursors", translator->TranslatorName());
    // The version packs major, minor and revision as major << 8 | minor << 4 | revision, so 0.1.0
    // gives 1 << 4 = 16. It has to agree with the version in the information text below.
    EXPECT_EQ(16, translator->TranslatorVersion());
    EXPECT_EQ(std::string("Windows animated cursor translator v0.1.0 ") + __DATE__,
        translator->TranslatorInfo());
    int32 inputs = 0, outputs = 0;
    const translation_format* in = translator->InputFormats(&inputs);
    const translation_format* out = translator->OutputFormats(&outputs);
    // The counts are asserted, not just expected, because the lines below index the tables and
    // would read past a shorter one.
    ASSERT_EQ(1, inputs);
    ASSERT_EQ(3, outputs);
    EXPECT_EQ((uint32)'ANI ', in[0].type);
    EXPECT_STREQ("application/x-navi-animation", in[0].MIME);
    EXPECT_EQ((uint32)'CUR ', out[0].type);
    EXPECT_EQ((uint32)'ICO ', out[1].type);
    EXPECT_EQ(B_TRANSLATOR_BITMAP, out[2].type);
    BMessage settings;
    ASSERT_EQ(B_OK, translator->GetConfigurationMessage(&settings));
    // The value starts at 0 so that the -1 expected below can only come from the settings. -1
    // names no frame, and a translation with no index then gives frame 0.
    int32 image = 0;
    EXPECT_EQ(B_OK, settings.FindInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, &image));
    EXPECT_EQ(-1, image);
}

TEST_F(AniCursorTranslatorTest, IdentifyTellsTheFramesAndTheImageItGives)
{
    Animation animation;
    // With default options the file has no sequence of its own, and the steps then equal the
    // frames: the cut case expects 3 steps where the full animation has 4.
    AniFile cutFile = ani_file(animation.frames);
    // The last frame's 24 × 24 image at 32 bits takes 2304 bytes for its colours alone, so losing
    // 200 bytes from the end damages that frame and leaves the first two whole. The name can still
    // give the first frame's 32 × 32 image.
    Bytes cut(cutFile.bytes.begin(), cutFile.bytes.end() - 200);
    AniOptions raw;
    // Clearing the flags drops the bit that says frames are stored as icons. The file is still
    // recognised by its type, so identification succeeds and the reason it cannot be read goes
    // into the name.
    raw.flags = 0;
    // A damaged or cut animation is still identified, while an output type the translator does not
    // offer, or a plain cursor file that is not wrapped in an animation, is turned down.
    const struct {
        const char* name;
        Bytes file;
        uint32 type;
        status_t status;
        const char* infoName;
    } cases[] = {
        {"three frames", animation.file, B_TRANSLATOR_BITMAP, B_OK,
            "Windows animated cursor, 3 frames, 4 steps, 32 \u00d7 32 1 bit"},
        {"asked for a cursor", animation.file, 'CUR ', B_OK,
            "Windows animated cursor, 3 frames, 4 steps, 32 \u00d7 32 1 bit"},
        {"a frame cut", cut, B_TRANSLATOR_BITMAP, B_OK,
            "Windows animated cursor, 3 frames (1 cut), 3 steps, 32 \u00d7 32 1 bit"},
        {"damaged", ani_file(animation.frames, raw).bytes, B_TRANSLATOR_BITMAP, B_OK,
            "Windows animated cursor, damaged: the animated cursor stores its frames as raw "
            "bitmaps (its anih flags lack the icon bit), which are not read"},
        {"another output type", animation.file, 'PNG ', B_NO_TRANSLATOR, ""},
        {"a cursor", animation.frames[0], B_TRANSLATOR_BITMAP, B_NO_TRANSLATOR, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        translator_info info;
        ASSERT_EQ(c.status, Identify(c.file, info, NULL, c.type));
        // A refused file has no format to describe, so the information is checked only for the
        // accepted ones.
        if (c.status != B_OK)
            continue;
        EXPECT_EQ((uint32)'ANI ', info.type);
        EXPECT_EQ(B_TRANSLATOR_BITMAP, info.group);
        EXPECT_STREQ(c.infoName, info.name);
        EXPECT_STREQ("application/x-navi-animation", info.MIME);
    }
}

TEST_F(AniCursorTranslatorTest, IdentifyReportsFramesStepsAndImages)
{
    Animation animation;
    BMessage message;
    // Adding to a BMessage field appends to it, so a report that did not clear old fields would
    // leave this 5 behind. The check for an empty group count further down depends on it.
    message.AddInt32(B_TRANSLATOR_EXT_GROUP_COUNT, 5); // an earlier report's
    translator_info info;
    ASSERT_EQ(B_OK, Identify(animation.file, info, &message));
    const int32 bmp = 'BMP ';
    // One image per frame: the one it gives.
    EXPECT_EQ(std::vector<int32>{3}, int32s(message, B_TRANSLATOR_EXT_IMAGE_COUNT));
    // Each frame is represented by its largest image: 32 out of 32 and 16, the single 32, and 24
    // out of 16 and 24. The depth, hotspot and byte lists that follow describe those same three
    // images in the same order.
    EXPECT_EQ((std::vector<int32>{32, 32, 24}), int32s(message, B_TRANSLATOR_EXT_IMAGE_WIDTH));
    EXPECT_EQ((std::vector<int32>{32, 32, 24}), int32s(message, B_TRANSLATOR_EXT_IMAGE_HEIGHT));
    EXPECT_EQ((std::vector<int32>{1, 8, 32}), int32s(message, B_TRANSLATOR_EXT_IMAGE_DEPTH));
    EXPECT_EQ((std::vector<int32>{bmp, bmp, bmp}), int32s(message, B_TRANSLATOR_EXT_IMAGE_STORAGE));
    EXPECT_EQ((std::vector<int32>{3, 5, -1}), int32s(message, B_TRANSLATOR_EXT_IMAGE_HOTSPOT_X));
    EXPECT_EQ((std::vector<int32>{4, 6, -1}), int32s(message, B_TRANSLATOR_EXT_IMAGE_HOTSPOT_Y));
    EXPECT_EQ((std::vector<int32>{(int32)image_data(animation.big).size(),
                  (int32)image_data(animation.second).size(),
                  (int32)image_data(animation.large).size()}),
        int32s(message, B_TRANSLATOR_EXT_IMAGE_BYTES));
    // With no index in the message the default is frame 0. It counts frames, not the images inside
    // them.
    EXPECT_EQ(std::vector<int32>{0}, int32s(message, B_TRANSLATOR_EXT_IMAGE_DEFAULT));
    EXPECT_EQ(std::vector<int32>{3}, int32s(message, B_TRANSLATOR_EXT_FRAME_COUNT));
    EXPECT_EQ(std::vector<int32>{4}, int32s(message, B_TRANSLATOR_EXT_STEP_COUNT));
    EXPECT_EQ((std::vector<int32>{0, 1, 2, 1}), int32s(message, B_TRANSLATOR_EXT_STEP_FRAME));
    EXPECT_EQ((std::vector<int32>{6, 12, 6, 30}), int32s(message, B_TRANSLATOR_EXT_STEP_RATE));
    // Each frame's images, frame after frame.
    EXPECT_EQ((std::vector<int32>{2, 1, 2}), int32s(message, B_TRANSLATOR_EXT_FRAME_IMAGE_COUNT));
    // The five images of all the frames lie in one flat list, and the counts 2, 1, 2 are needed to
    // split it: entries 0 and 1 belong to frame 0, entry 2 to frame 1, and entries 3 and 4 to
    // frame 2.
    EXPECT_EQ((std::vector<int32>{32, 16, 32, 16, 24}),
        int32s(message, B_TRANSLATOR_EXT_FRAME_IMAGE_WIDTH));
    EXPECT_EQ((std::vector<int32>{32, 16, 32, 16, 24}),
        int32s(message, B_TRANSLATOR_EXT_FRAME_IMAGE_HEIGHT));
    EXPECT_EQ((std::vector<int32>{1, 4, 8, 4, 32}),
        int32s(message, B_TRANSLATOR_EXT_FRAME_IMAGE_DEPTH));
    EXPECT_EQ((std::vector<int32>{3, 1, 5, -1, -1}),
        int32s(message, B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_X));
    EXPECT_EQ((std::vector<int32>{4, 2, 6, -1, -1}),
        int32s(message, B_TRANSLATOR_EXT_FRAME_IMAGE_HOTSPOT_Y));
    EXPECT_TRUE(int32s(message, B_TRANSLATOR_EXT_GROUP_COUNT).empty());

    // Naming frame 2 moves the default to it, and the name then describes that frame's largest
    // image, 24 × 24 at 32 bits, instead of the first frame's.
    BMessage named;
    named.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, 2);
    ASSERT_EQ(B_OK, Identify(animation.file, info, &named));
    EXPECT_EQ(std::vector<int32>{2}, int32s(named, B_TRANSLATOR_EXT_IMAGE_DEFAULT));
    EXPECT_STREQ("Windows animated cursor, 3 frames, 4 steps, 24 \u00d7 24 32 bit", info.name);
}

TEST_F(AniCursorTranslatorTest, TranslatesTheFrameAsked)
{
    Animation animation;
    AniFile whole = ani_file(animation.frames);
    Bytes cut(whole.bytes.begin(), whole.bytes.end() - 200);
    // The animation around this frame is well formed, so the failure has to come from reading the
    // frame itself and not from the file's structure.
    std::vector<Bytes> junk = {Bytes(40, 0x21)};
    const std::vector<uint32> none;
    // The status depends on how the frame was chosen. Asking for an icon from cursor frame 1 by
    // its index is B_BAD_INDEX, since another index could work, but the same mismatch on the
    // default frame is B_NO_TRANSLATOR. The failure text has the same form in both.
    const struct {
        const char* name;
        Bytes file;
        int32 frame;
        uint32 type;
        status_t status;
        std::vector<uint32> colors; // a bitmap stream of these colours, at that side
        uint32 side;
        Bytes bytes; // or these bytes
        std::string failure;
    } cases[] = {
        {"the first frame's largest image", animation.file, -1, B_TRANSLATOR_BITMAP, B_OK,
            expected_colors(animation.big), 32, {}, ""},
        {"a frame", animation.file, 1, B_TRANSLATOR_BITMAP, B_OK, expected_colors(animation.second),
            32, {}, ""},
        {"an icon frame", animation.file, 2, B_TRANSLATOR_BITMAP, B_OK,
            expected_colors(animation.large), 24, {}, ""},
        {"the first frame as a cursor", animation.file, -1, 'CUR ', B_OK, none, 0,
            animation.frames[0], ""},
        {"an icon frame as an icon", animation.file, 2, 'ICO ', B_OK, none, 0, animation.frames[2],
            ""},
        {"a cursor frame as an icon", animation.file, 1, 'ICO ', B_BAD_INDEX, none, 0, {},
            "frame 1 is a cursor, which converts to 'CUR '"},
        {"the first frame as an icon", animation.file, -1, 'ICO ', B_NO_TRANSLATOR, none, 0, {},
            "frame 0 is a cursor, which converts to 'CUR '"},
        {"a frame beyond", animation.file, 3, B_TRANSLATOR_BITMAP, B_BAD_INDEX, none, 0, {},
            "there is no frame 3: it holds 3 frames, counted from 0"},
        {"a cut frame", cut, 2, B_TRANSLATOR_BITMAP, B_BAD_DATA, none, 0, {},
            "frame 2 is cut: it ends 200 bytes past the end of the file"},
        {"a frame that is no icon", ani_file(junk).bytes, -1, B_TRANSLATOR_BITMAP, B_BAD_DATA, none,
            0, {}, "frame 0 cannot be read: it is no icon or cursor"},
        {"damaged", ani_file({}).bytes, -1, B_TRANSLATOR_BITMAP, B_BAD_DATA, none, 0, {},
            "damaged animated cursor: the animated cursor's frame list holds no frames"},
        {"another output type", animation.file, -1, 'PNG ', B_NO_TRANSLATOR, none, 0, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BMessage message;
        // A frame of -1 leaves the index out of the message altogether, which tests the default
        // choice and not a literal -1.
        if (c.frame >= 0)
            message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, c.frame);
        Bytes out;
        ASSERT_EQ(c.status, Translate(c.file, out, &message, c.type));
        const char* failure = "";
        (void)message.FindString(B_TRANSLATOR_EXT_FAILURE_TEXT, &failure);
        // Rows with an empty failure expect no words: the successes, and also the output type that
        // is not offered.
        EXPECT_EQ(c.failure, failure);
        if (c.status != B_OK) {
            // A failure must be found before anything is written, so that the caller is not left
            // with part of an image.
            EXPECT_TRUE(out.empty());
        } else if (!c.colors.empty()) {
            Bitmap bitmap = read_bits(out);
            ASSERT_TRUE(bitmap.valid);
            EXPECT_EQ(c.side, bitmap.width);
            // Only the width is compared by itself. The height is covered here, because a wrong
            // number of rows would change the number of colours.
            EXPECT_EQ(c.colors, bitmap.colors);
        } else {
            // A frame asked for as its own kind of file comes out byte for byte as it was stored,
            // with all its images and not just the largest.
            EXPECT_EQ(c.bytes, out);
        }
    }
}

TEST_F(AniCursorTranslatorTest, TheConfigurationView)
{
    BView* view = NULL;
    // The rectangle starts with values no view would ask for, so the check below shows that the
    // call replaced them.
    BRect extent(-5, -5, 999, 999);
    ASSERT_EQ(B_OK, translator->MakeConfigurationView(NULL, &view, &extent));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(BRect(0, 0, 225, 175), extent);
    EXPECT_STREQ("Animated Cursor Settings", view->Name());
    ASSERT_EQ(7, view->CountChildren());
    BStringView* title = dynamic_cast<BStringView*>(view->ChildAt(0));
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ("Animated Cursors", title->Text());
    // The view was not attached to a window that would delete it, so the test has to.
    delete view;
}
