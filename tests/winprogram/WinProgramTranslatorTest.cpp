// The WinProgramTranslator: identity, tables, settings, identification (its words and the
// groups and images it reports), translation to a bitmap stream, an icon and a cursor with
// the image and group fields, the failures' words, and its configuration view.
#include <gtest/gtest.h>

#include <Message.h>
#include <StringView.h>
#include <TranslatorFormats.h>
#include <View.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "AddOnTranslatorTest.h"
#include "WinProgramFixtures.h"
#include "WinProgramTranslator.h"

using namespace test;

namespace {

// What the fixture program is made of: two named icon groups of one image (two languages),
// an icon group of three images by id, and a cursor group of two.
struct Program {
    // Images are reported in the order of the program's groups, which differs from the order of
    // these fields: 0 is english, 1 german, 2 to 4 small, middle and the PNG, 5 arrow and 6
    // pointer. The tests below use these numbers throughout.
    IconBitmap english = patterned_bitmap(24, 24, 8, 8);
    IconBitmap german = patterned_bitmap(24, 24, 8, 7);
    IconBitmap small = patterned_bitmap(16, 16, 4);
    IconBitmap middle = patterned_bitmap(32, 32, 32, 2);
    std::vector<uint32> pngColors = std::vector<uint32>(48 * 48, argb(200, 10, 20, 30));
    IconBitmap arrow = patterned_bitmap(32, 32, 1, 3);
    IconBitmap pointer = patterned_bitmap(16, 16, 4, 4);
    Bytes icon, cursor, englishIcon, germanIcon;
    std::vector<PeResource> resources;

    // The groups are added in one order and reported in another: the group with id 7 goes in
    // first, yet the tests expect it as group 2, after both groups named MAIN. A group added here
    // can shift the group and image numbers that the tests spell out.
    Program()
    {
        icon = icon_file({bitmap_entry(small), bitmap_entry(middle), png_entry(48, 48, pngColors)});
        IconEntry big = bitmap_entry(arrow), little = bitmap_entry(pointer);
        // In a cursor file's directory these two fields hold the hot spot, x and then y. The
        // arrow's is therefore (5, 9) and the pointer's (2, 3), the numbers expected for images 5
        // and 6 in the identification report.
        big.planes = 5;
        big.bitsPerPixel = 9;
        little.planes = 2;
        little.bitsPerPixel = 3;
        cursor = icon_file({big, little}, 2);
        englishIcon = icon_file({bitmap_entry(english)});
        germanIcon = icon_file({bitmap_entry(german)});
        add_icon_group(resources, icon, "", 7, 1);
        add_icon_group(resources, englishIcon, "MAIN", 0, 10, 1033);
        add_icon_group(resources, germanIcon, "MAIN", 0, 11, 1031);
        add_cursor_group(resources, cursor, "ARROW", 0, 1);
    }
};

using WinProgramTranslatorTest = AddOnTranslatorTest;

// Collects the values of a repeated string field in index order. A field that the message lacks
// gives an empty vector, so comparing the result checks both the number of values and their order.
std::vector<std::string> strings(const BMessage& message, const char* field)
{
    std::vector<std::string> values;
    const char* value;
    // The first index that is not found ends the loop, so no count has to be asked for beforehand.
    for (int32 i = 0; message.FindString(field, i, &value) == B_OK; i++)
        values.push_back(value);
    return values;
}

// The program is well formed and has a resource, but neither an icon nor a cursor. Identify is
// expected to accept it with the words "no icons", while Translate has nothing to give and answers
// B_NO_TRANSLATOR.
Bytes program_without_icons()
{
    std::vector<PeResource> resources = {{5, "", 102, 1033, Bytes(40, 1)}}; // a dialog
    return pe_file(resources).bytes;
}

// Takes the file by value, so the caller's copy stays whole and can serve other cases. The offset
// is 64 for the place of the PE signature, 4 for the signature and 16 within the COFF header, 84
// in all; it fits only files whose signature lies at 64. Both signatures stay, so the file is
// still recognised as a program.
Bytes damaged(Bytes bytes)
{
    // The COFF header's optional header size, 0.
    put_u16(bytes, 64 + 4 + 16, 0);
    return bytes;
}

} // namespace

TEST_F(WinProgramTranslatorTest, Identity)
{
    // Index 0 is the add-on's one translator; a null pointer at index 1 ends the enumeration.
    EXPECT_EQ(make_nth_translator(1, 0, 0), nullptr);
    EXPECT_STREQ("Windows Programs", translator->TranslatorName());
    EXPECT_EQ(16, translator->TranslatorVersion());
    // The date here is the day this test was compiled, so the check holds when the translator's
    // text carries the same day.
    EXPECT_EQ(std::string("Windows program icon translator v0.1.0 ") + __DATE__,
        translator->TranslatorInfo());
    int32 inputs = 0, outputs = 0;
    const translation_format* in = translator->InputFormats(&inputs);
    const translation_format* out = translator->OutputFormats(&outputs);
    ASSERT_EQ(1, inputs);
    ASSERT_EQ(3, outputs);
    EXPECT_EQ((uint32)'PEXE', in[0].type);
    EXPECT_STREQ("application/vnd.microsoft.portable-executable", in[0].MIME);
    EXPECT_EQ((uint32)'ICO ', out[0].type);
    EXPECT_EQ((uint32)'CUR ', out[1].type);
    EXPECT_EQ(B_TRANSLATOR_BITMAP, out[2].type);
    BMessage settings;
    ASSERT_EQ(B_OK, translator->GetConfigurationMessage(&settings));
    // Both start at 0 so that a value left untouched by a failed lookup cannot pass for the
    // expected -1, which stands for no image or group named.
    int32 image = 0, group = 0;
    EXPECT_EQ(B_OK, settings.FindInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, &image));
    EXPECT_EQ(B_OK, settings.FindInt32(B_TRANSLATOR_EXT_GROUP_INDEX, &group));
    EXPECT_EQ(-1, image);
    EXPECT_EQ(-1, group);
}

// One row of the identification table. For a row whose status is not B_OK, infoName is not looked
// at, because the loop moves on once the status has matched.
struct IdentifyCase {
    const char* name;
    Bytes file;
    uint32 type;
    status_t status;
    const char* infoName;
};

TEST_F(WinProgramTranslatorTest, IdentifyTellsTheProgramItsGroupsAndTheImageItGives)
{
    Program program;
    Bytes library = pe_file(program.resources).bytes;
    PeOptions exe;
    // Together these two options change both halves of the reported kind: "library (PE32+)"
    // becomes "program (PE32)".
    exe.wide = false;
    exe.library = false;
    Bytes thirtyTwo = pe_file(program.resources, exe).bytes;
    std::vector<PeResource> unreadable;
    add_icon_group(unreadable, program.englishIcon, "", 1, 1);
    // Resource 1 is the image and not the group's directory. The directory stays readable, so the
    // group is still counted and only its image fails, which gives "1 icon group, no image that
    // can be read".
    unreadable[1].data.assign(60, 0x11); // no bitmap header, no PNG
    // The first four rows differ only in the output type and expect the same words: even a request
    // for a cursor reports the 24 × 24 image of the first icon group. A damaged program is still
    // identified, with the reason in its name, whereas a plain icon file and an unknown output
    // type are refused.
    const IdentifyCase cases[] = {
        {"a library", library, B_TRANSLATOR_BITMAP, B_OK,
            "Windows library (PE32+), 3 icon groups, 1 cursor group, 24 \u00d7 24 8 bit"},
        {"asked for an icon", library, 'ICO ', B_OK,
            "Windows library (PE32+), 3 icon groups, 1 cursor group, 24 \u00d7 24 8 bit"},
        {"asked for a cursor", library, 'CUR ', B_OK,
            "Windows library (PE32+), 3 icon groups, 1 cursor group, 24 \u00d7 24 8 bit"},
        {"output type 0", library, 0, B_OK,
            "Windows library (PE32+), 3 icon groups, 1 cursor group, 24 \u00d7 24 8 bit"},
        {"a 32-bit program", thirtyTwo, B_TRANSLATOR_BITMAP, B_OK,
            "Windows program (PE32), 3 icon groups, 1 cursor group, 24 \u00d7 24 8 bit"},
        {"no icons", program_without_icons(), B_TRANSLATOR_BITMAP, B_OK,
            "Windows library (PE32+), no icons"},
        {"no image that reads", pe_file(unreadable).bytes, B_TRANSLATOR_BITMAP, B_OK,
            "Windows library (PE32+), 1 icon group, no image that can be read"},
        {"damaged", damaged(library), B_TRANSLATOR_BITMAP, B_OK,
            "Windows program, damaged: the program has no optional header"},
        {"another output type", library, 'PNG ', B_NO_TRANSLATOR, ""},
        {"an icon", program.icon, B_TRANSLATOR_BITMAP, B_NO_TRANSLATOR, ""},
        {"no program", Bytes(200, 7), B_TRANSLATOR_BITMAP, B_NO_TRANSLATOR, ""},
    };
    for (const IdentifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        translator_info info;
        // This has to be an ASSERT: after an unexpected status the fields of info may hold nothing
        // worth comparing.
        ASSERT_EQ(c.status, Identify(c.file, info, NULL, c.type));
        if (c.status != B_OK)
            continue;
        // The type is that of the input, whichever output type the row asked for.
        EXPECT_EQ((uint32)'PEXE', info.type);
        EXPECT_EQ(B_TRANSLATOR_BITMAP, info.group);
        EXPECT_STREQ(c.infoName, info.name);
        EXPECT_STREQ("application/vnd.microsoft.portable-executable", info.MIME);
        EXPECT_FLOAT_EQ(0.8f, info.quality);
        EXPECT_FLOAT_EQ(0.8f, info.capability);
    }
}

TEST_F(WinProgramTranslatorTest, IdentifyReportsEveryGroupAndImage)
{
    Program program;
    Bytes file = pe_file(program.resources).bytes;
    BMessage message;
    // A report of an earlier file goes.
    message.AddInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, 99);
    // Two kinds of leftover are planted. The image count must be replaced, since {99, 7} would
    // fail the comparison below, and the frame count must disappear, since a program reports none.
    message.AddInt32(B_TRANSLATOR_EXT_FRAME_COUNT, 3);
    translator_info info;
    ASSERT_EQ(B_OK, Identify(file, info, &message));
    const int32 bmp = 'BMP ', png = 'PNG ';
    EXPECT_EQ(std::vector<int32>{7}, int32s(message, B_TRANSLATOR_EXT_IMAGE_COUNT));
    // The fields about images are parallel lists: entry i of each one describes image i. Entry 4,
    // for example, is 48 wide, 48 high, 32 bits deep, stored as PNG and in group 2.
    EXPECT_EQ((std::vector<int32>{24, 24, 16, 32, 48, 32, 16}),
        int32s(message, B_TRANSLATOR_EXT_IMAGE_WIDTH));
    EXPECT_EQ((std::vector<int32>{24, 24, 16, 32, 48, 32, 16}),
        int32s(message, B_TRANSLATOR_EXT_IMAGE_HEIGHT));
    EXPECT_EQ((std::vector<int32>{8, 8, 4, 32, 32, 1, 4}),
        int32s(message, B_TRANSLATOR_EXT_IMAGE_DEPTH));
    EXPECT_EQ((std::vector<int32>{bmp, bmp, bmp, bmp, png, bmp, bmp}),
        int32s(message, B_TRANSLATOR_EXT_IMAGE_STORAGE));
    // This list ties images to groups: groups 0 and 1 have one image each, group 2 has images 2 to
    // 4 and group 3 has images 5 and 6.
    EXPECT_EQ((std::vector<int32>{0, 1, 2, 2, 2, 3, 3}),
        int32s(message, B_TRANSLATOR_EXT_IMAGE_GROUP));
    // Icons have no hot spot, but they still get an entry of -1, because leaving it out would
    // shift the cursors' values away from indexes 5 and 6.
    EXPECT_EQ((std::vector<int32>{-1, -1, -1, -1, -1, 5, 2}),
        int32s(message, B_TRANSLATOR_EXT_IMAGE_HOTSPOT_X));
    EXPECT_EQ((std::vector<int32>{-1, -1, -1, -1, -1, 9, 3}),
        int32s(message, B_TRANSLATOR_EXT_IMAGE_HOTSPOT_Y));
    // Sizes are those of the stored image data, for a cursor image as for an icon. One of each
    // kind is compared.
    std::vector<int32> bytes = int32s(message, B_TRANSLATOR_EXT_IMAGE_BYTES);
    ASSERT_EQ(7u, bytes.size());
    EXPECT_EQ((int32)image_data(program.english).size(), bytes[0]);
    EXPECT_EQ((int32)image_data(program.arrow).size(), bytes[5]);
    // With nothing asked, the default is the largest image of the first icon group. It is image 0
    // although image 4 is larger, because other groups do not compete.
    EXPECT_EQ(std::vector<int32>{0}, int32s(message, B_TRANSLATOR_EXT_IMAGE_DEFAULT));
    EXPECT_EQ(std::vector<int32>{4}, int32s(message, B_TRANSLATOR_EXT_GROUP_COUNT));
    EXPECT_EQ((std::vector<int32>{'ICO ', 'ICO ', 'ICO ', 'CUR '}),
        int32s(message, B_TRANSLATOR_EXT_GROUP_KIND));
    // A group has either an id or a name. A named one reports the id -1 and a numbered one an
    // empty name, so both lists keep four entries.
    EXPECT_EQ((std::vector<int32>{-1, -1, 7, -1}), int32s(message, B_TRANSLATOR_EXT_GROUP_ID));
    EXPECT_EQ((std::vector<std::string>{"MAIN", "MAIN", "", "ARROW"}),
        strings(message, B_TRANSLATOR_EXT_GROUP_NAME));
    // The language is the only thing here that tells the two groups named MAIN apart.
    EXPECT_EQ((std::vector<int32>{1033, 1031, 1033, 1033}),
        int32s(message, B_TRANSLATOR_EXT_GROUP_LANGUAGE));
    EXPECT_TRUE(int32s(message, B_TRANSLATOR_EXT_FRAME_COUNT).empty());

    // The image a translation gives follows the request: a group's largest, or the image.
    const struct {
        const char* field;
        int32 value;
        // The index expected in the default image field: group 2 gives image 4, its 48 × 48 one,
        // and group 3 gives image 5, as 32 is more than 16. Image 70 does not exist, and
        // identification then falls back to image 0, where translation refuses an index out of
        // range.
        int32 chosen;
        const char* name;
    } requests[] = {
        {B_TRANSLATOR_EXT_GROUP_INDEX, 2, 4, "3 icon groups, 1 cursor group, 48 \u00d7 48 32 bit"},
        {B_TRANSLATOR_EXT_GROUP_INDEX, 3, 5, "3 icon groups, 1 cursor group, 32 \u00d7 32 1 bit"},
        {B_TRANSLATOR_EXT_IMAGE_INDEX, 3, 3, "3 icon groups, 1 cursor group, 32 \u00d7 32 32 bit"},
        {B_TRANSLATOR_EXT_IMAGE_INDEX, 70, 0, "3 icon groups, 1 cursor group, 24 \u00d7 24 8 bit"},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.name);
        // Each request gets a message of its own, so the report of one cannot influence the next.
        BMessage asked;
        asked.AddInt32(request.field, request.value);
        ASSERT_EQ(B_OK, Identify(file, info, &asked));
        EXPECT_EQ(std::vector<int32>{request.chosen},
            int32s(asked, B_TRANSLATOR_EXT_IMAGE_DEFAULT));
        EXPECT_EQ(std::string("Windows library (PE32+), ") + request.name, info.name);
    }
}

// One row of the translation table. Filled colors mean that a bitmap of side by side pixels is
// expected; with empty colors a successful row compares the output with bytes. A failing row
// expects no output, and failure is the exact text left in the message.
struct TranslateCase {
    const char* name;
    Bytes file;
    int32 image; // -1: none named
    int32 group;
    uint32 type;
    status_t status;
    // What is written: a bitmap stream of these colours (at that side), or these bytes.
    std::vector<uint32> colors;
    uint32 side;
    Bytes bytes;
    const char* failure;
};

TEST_F(WinProgramTranslatorTest, TranslatesTheImageOrGroupAsked)
{
    Program program;
    Bytes file = pe_file(program.resources).bytes;
    // This program has an icon group and no cursor, for the row where a cursor is asked of a
    // program that has none.
    std::vector<PeResource> iconsOnly;
    add_icon_group(iconsOnly, program.icon, "", 1, 1);
    Bytes noCursors = pe_file(iconsOnly).bytes;
    // One group that lists its 1,000-byte image 600 times, in a file of 10 KB.
    std::vector<PeResource> repeats = {{kIconResource, "", 1, 1033, Bytes(1000, 5)}};
    // The group's header: a reserved 0, type 1 for icons, and the count 0x0258, which is 600, low
    // byte first.
    Bytes group = {0, 0, 1, 0, 0x58, 0x02};
    for (int i = 0; i < 600; i++) {
        // An entry in a program's group has 14 bytes and ends in a two-byte resource id. This one
        // is 16 × 16 with 32 bits, has the size 0x03E8, which is 1,000, and the id 1. The
        // directory takes 6 + 600 × 14 = 8,406 bytes, yet its images would add up to 600,000, far
        // more than the file's 10,240.
        const uint8 entry[14] = {16, 16, 0, 0, 1, 0, 32, 0, 0xE8, 3, 0, 0, 1, 0};
        group.insert(group.end(), entry, entry + 14);
    }
    repeats.push_back({kIconGroupResource, "", 1, 1033, group});
    std::vector<PeResource> unreadable;
    add_icon_group(unreadable, program.englishIcon, "", 1, 1);
    unreadable[1].data.assign(60, 0x11);
    // An image asked for by its index becomes an icon file with that image alone, not with its
    // whole group.
    Bytes png = icon_file({png_entry(48, 48, program.pngColors)});
    const std::vector<uint32> none;
    // An image index outranks a group index: image 6 with group 0 gives the pointer of group 3.
    // With neither, a bitmap or an icon comes from the first icon group and a cursor from the
    // first cursor group. The failures differ in status: B_BAD_INDEX for a number out of range or
    // of the wrong kind, B_NO_TRANSLATOR when there is nothing of the kind, and B_BAD_DATA for
    // contents that cannot be used.
    const TranslateCase cases[] = {
        {"the first icon group's largest image", file, -1, -1, B_TRANSLATOR_BITMAP, B_OK,
            expected_colors(program.english), 24, {}, ""},
        {"a group's largest image", file, -1, 2, B_TRANSLATOR_BITMAP, B_OK,
            keyed(program.pngColors), 48, {}, ""},
        {"an image", file, 3, -1, B_TRANSLATOR_BITMAP, B_OK, expected_colors(program.middle), 32,
            {}, ""},
        {"an image whatever the group", file, 6, 0, B_TRANSLATOR_BITMAP, B_OK,
            expected_colors(program.pointer), 16, {}, ""},
        {"a cursor group's largest image", file, -1, 3, B_TRANSLATOR_BITMAP, B_OK,
            expected_colors(program.arrow), 32, {}, ""},
        {"the first icon group", file, -1, -1, 'ICO ', B_OK, none, 0,
            rebuilt_file(program.englishIcon), ""},
        {"an icon group", file, -1, 2, 'ICO ', B_OK, none, 0, rebuilt_file(program.icon), ""},
        {"an image as an icon", file, 4, -1, 'ICO ', B_OK, none, 0, png, ""},
        {"the first cursor group", file, -1, -1, 'CUR ', B_OK, none, 0,
            rebuilt_file(program.cursor), ""},
        {"an icon group as a cursor", file, -1, 0, 'CUR ', B_BAD_INDEX, none, 0, {},
            "group 0 is an icon group, which converts to 'ICO '"},
        {"a cursor image as an icon", file, 5, -1, 'ICO ', B_BAD_INDEX, none, 0, {},
            "image 5 is a cursor image, which converts to 'CUR '"},
        {"an image beyond", file, 7, -1, B_TRANSLATOR_BITMAP, B_BAD_INDEX, none, 0, {},
            "there is no image 7: it holds 7 images, counted from 0"},
        {"a group beyond", file, -1, 4, 'ICO ', B_BAD_INDEX, none, 0, {},
            "there is no group 4: it holds 4 groups, counted from 0"},
        {"another output type", file, -1, -1, 'PNG ', B_NO_TRANSLATOR, none, 0, {}, ""},
        {"no icons, to a bitmap", program_without_icons(), -1, -1, B_TRANSLATOR_BITMAP,
            B_NO_TRANSLATOR, none, 0, {}, "has no icons"},
        {"no icons, to an icon", program_without_icons(), -1, -1, 'ICO ', B_NO_TRANSLATOR, none, 0,
            {}, "has no icons"},
        {"no cursors", noCursors, -1, -1, 'CUR ', B_NO_TRANSLATOR, none, 0, {}, "has no cursors"},
        {"damaged", damaged(file), -1, -1, B_TRANSLATOR_BITMAP, B_BAD_DATA, none, 0, {},
            "damaged program: the program has no optional header"},
        {"no image that reads", pe_file(unreadable).bytes, -1, -1, B_TRANSLATOR_BITMAP, B_BAD_DATA,
            none, 0, {},
            "icon group 1: no image of the icon can be read: image 0 begins with neither a PNG "
            "signature nor a bitmap header"},
        {"an image that does not read", pe_file(unreadable).bytes, 0, -1, B_TRANSLATOR_BITMAP,
            B_BAD_DATA, none, 0, {},
            "image 0: no image of the icon can be read: image 0 begins with neither a PNG "
            "signature nor a bitmap header"},
        {"a group that repeats its image", pe_file(repeats).bytes, -1, -1, 'ICO ', B_BAD_DATA, none,
            0, {},
            "the images of the group take 600,000 bytes, more than the 10,240 of the file: it "
            "lists an image more than once"},
    };
    for (const TranslateCase& c : cases) {
        SCOPED_TRACE(c.name);
        BMessage message;
        // A negative number leaves the field out altogether, so the translator sees a message
        // without that request.
        if (c.image >= 0)
            message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, c.image);
        if (c.group >= 0)
            message.AddInt32(B_TRANSLATOR_EXT_GROUP_INDEX, c.group);
        Bytes out;
        ASSERT_EQ(c.status, Translate(c.file, out, &message, c.type));
        // The empty start value stands for a message without the field. A success must therefore
        // leave no failure text, and so must the refused output type.
        const char* failure = "";
        (void)message.FindString(B_TRANSLATOR_EXT_FAILURE_TEXT, &failure);
        EXPECT_STREQ(c.failure, failure);
        if (c.status != B_OK) {
            // A failure must come before the first byte is written, so that a caller never
            // receives part of an image.
            EXPECT_TRUE(out.empty());
        } else if (!c.colors.empty()) {
            Bitmap bitmap = read_bits(out);
            // The size and colours mean something only if the stream was read, so a bad one stops
            // the test here.
            ASSERT_TRUE(bitmap.valid);
            EXPECT_EQ(c.side, bitmap.width);
            EXPECT_EQ(c.side, bitmap.height);
            EXPECT_EQ(c.colors, bitmap.colors);
        } else {
            EXPECT_EQ(c.bytes, out);
        }
    }
}

TEST_F(WinProgramTranslatorTest, TheConfigurationView)
{
    BView* view = NULL;
    // The odd starting rectangle shows that the call sets all four sides instead of keeping or
    // enlarging what it was given.
    BRect extent(-5, -5, 999, 999);
    ASSERT_EQ(B_OK, translator->MakeConfigurationView(NULL, &view, &extent));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(BRect(0, 0, 225, 175), extent);
    EXPECT_STREQ("Windows Program Settings", view->Name());
    ASSERT_EQ(7, view->CountChildren());
    BStringView* title = dynamic_cast<BStringView*>(view->ChildAt(0));
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ("Windows Programs", title->Text());
    // Starting below 0 lets the first child sit at the very top. After that each child must begin
    // strictly lower than the one before, so two on the same line fail.
    float previous = -1;
    for (int32 i = 0; i < view->CountChildren(); i++) {
        EXPECT_GT(view->ChildAt(i)->Frame().top, previous) << i;
        previous = view->ChildAt(i)->Frame().top;
    }
    // The view was never attached to a window, so the test still owns it; deleting it deletes its
    // children too.
    delete view;
}
