// The translator's configuration panel, built without any display.
#include <CheckBox.h>
#include <Font.h>
#include <InterfaceDefs.h>
#include <StringView.h>
#include <TranslatorAddOn.h>
#include <View.h>

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <regex>
#include <string>

#include "ConfigView.h"
#include "Quorven.h"
#include "TranslatorSettings.h"

namespace {

// The sum includes the leading, so it is the full distance from one text line to the next. Every
// expected top edge in these tests is built from it.
float line_height(const font_height& height)
{
    return height.ascent + height.descent + height.leading;
}

float bold_height()
{
    font_height height;
    be_bold_font->GetHeight(&height);
    return line_height(height);
}

float plain_height()
{
    font_height height;
    be_plain_font->GetHeight(&height);
    return line_height(height);
}

// Compares all four channels, alpha included, because rgb_color is a plain struct.
bool same_color(rgb_color a, rgb_color b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// One child of the panel: its top edge is offset + Hb + plainCount * Hp.
struct ChildCase {
    const char* name;
    bool checkBox;
    const char* text; // NULL: checked separately
    // In pixels, the part of the top edge that does not depend on any font.
    float offset;
    // How many plain text lines stand above this row, below the title.
    int plainCount;
    int32 value;
};

// The order is that of ChildAt(), and the tests index both with the same number. With a bold line
// of 14 and a plain line of 12, for example, "color" is expected at 45 + 14 + 2 * 12 = 83.
const ChildCase kChildren[] = {
    {"title", false, "Windows Icon Images", 10, 0, 0},
    {"version", false, NULL, 20, 0, 0},
    {"copyright", false, QUORVEN_NOTICE, 25, 1, 0},
    {"color", true, "Write 32 bit images on true color input", 45, 2, B_CONTROL_OFF},
    {"size", true, "Enforce valid icon sizes", 55, 3, B_CONTROL_ON},
    {"valid1", false, "Valid icon sizes are 16, 32, or 48", 70, 4, 0},
    {"valid2", false, "pixel in either direction.", 75, 5, 0},
};

// Measures the fonts anew on each call, so a panel and its expectations must be made under the
// same pair of global fonts.
float expected_top(const ChildCase& child)
{
    // The title stands at 10 on its own; every later row is below the bold title line.
    if (strcmp(child.name, "title") == 0)
        return 10;
    return child.offset + bold_height() + child.plainCount * plain_height();
}

// Gives the visible text of either kind of child, or NULL for any other view. A NULL view also
// gives NULL, since dynamic_cast passes it through, so a failed FindView() ends in the caller's
// check and not in a crash.
const char* text_of(BView* view)
{
    if (BStringView* string = dynamic_cast<BStringView*>(view))
        return string->Text();
    if (BControl* control = dynamic_cast<BControl*>(view))
        return control->Label();
    return NULL;
}

// Uses the same frame, resizing mode and flags that PanelItself expects to read back. The caller
// owns the panel.
std::unique_ptr<BView> make_panel()
{
    return std::unique_ptr<BView>(new ConfigView(BRect(0, 0, 225, 175), B_FOLLOW_ALL, B_WILL_DRAW));
}

class ConfigViewTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test body from running, so with DISPLAY set no panel is
    // built at all.
    void SetUp() override { ASSERT_EQ(getenv("DISPLAY"), nullptr) << "runs without a display"; }
};

TEST_F(ConfigViewTest, FontHeightsAreRealAndDiffer)
{
    // A height near zero would mean that no real font was loaded, and the position checks would
    // then pass without proving anything.
    EXPECT_GT(bold_height(), 5);
    EXPECT_GT(plain_height(), 5);
    // The bold face is wider than the plain one for the same text.
    EXPECT_GT(be_bold_font->StringWidth("Windows Icon Images"),
        be_plain_font->StringWidth("Windows Icon Images"));
}

TEST_F(ConfigViewTest, SevenChildrenInOrderWithTheirTopEdges)
{
    std::unique_ptr<BView> panel = make_panel();
    // Has to be fatal: the loop below takes seven entries from kChildren and seven children from
    // the panel.
    ASSERT_EQ(panel->CountChildren(), 7);
    for (int32 i = 0; i < 7; i++) {
        const ChildCase& expected = kChildren[i];
        BView* child = panel->ChildAt(i);
        SCOPED_TRACE(expected.name);
        ASSERT_NE(child, nullptr);
        EXPECT_STREQ(child->Name(), expected.name);
        EXPECT_EQ(child->Frame().left, 10);
        EXPECT_FLOAT_EQ(child->Frame().top, expected_top(expected));
        EXPECT_EQ(child->Parent(), panel.get());
        // Only the version row has no fixed text, since it carries the build date; its form is
        // checked in a test of its own.
        if (expected.text != NULL) {
            EXPECT_STREQ(text_of(child), expected.text);
        }
        EXPECT_EQ(child->ResizingMode(), (uint32)(B_FOLLOW_LEFT | B_FOLLOW_TOP));
        if (expected.checkBox) {
            BCheckBox* box = dynamic_cast<BCheckBox*>(child);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->Value(), expected.value);
            EXPECT_FALSE(box->IsEnabled());
            // Without a message the box has nothing to send when its value changes.
            EXPECT_EQ(box->Message(), nullptr);
            EXPECT_EQ(child->Flags(), (uint32)(B_WILL_DRAW | B_NAVIGABLE));
        } else {
            EXPECT_NE(dynamic_cast<BStringView*>(child), nullptr);
            EXPECT_EQ(child->Flags(), (uint32)B_WILL_DRAW);
        }
    }
}

TEST_F(ConfigViewTest, ChildrenHaveTheirPreferredSizes)
{
    std::unique_ptr<BView> panel = make_panel();
    for (int32 i = 0; i < panel->CountChildren(); i++) {
        BView* child = panel->ChildAt(i);
        SCOPED_TRACE(child->Name());
        float width, height;
        child->GetPreferredSize(&width, &height);
        // The frame must have been fitted to the font after construction, not left at a guessed
        // size.
        EXPECT_EQ(child->Frame().Width(), width);
        EXPECT_EQ(child->Frame().Height(), height);
        // Wide enough for its text in its own font.
        EXPECT_GE(width, child->StringWidth(text_of(child)));
    }
}

TEST_F(ConfigViewTest, OnlyTheTitleIsBold)
{
    std::unique_ptr<BView> panel = make_panel();
    for (int32 i = 0; i < panel->CountChildren(); i++) {
        BView* child = panel->ChildAt(i);
        BFont font;
        child->GetFont(&font);
        SCOPED_TRACE(child->Name());
        // Child 0 is the title, as the order test establishes; every other row must have the plain
        // font.
        EXPECT_TRUE(font == (i == 0 ? *be_bold_font : *be_plain_font));
    }
}

TEST_F(ConfigViewTest, PanelItself)
{
    std::unique_ptr<BView> panel = make_panel();
    EXPECT_STREQ(panel->Name(), "Quorven Settings");
    EXPECT_TRUE(same_color(panel->ViewColor(), ui_color(B_PANEL_BACKGROUND_COLOR)));
    EXPECT_EQ(panel->Bounds(), BRect(0, 0, 225, 175));
    EXPECT_EQ(panel->ResizingMode(), (uint32)B_FOLLOW_ALL);
    EXPECT_EQ(panel->Flags(), (uint32)B_WILL_DRAW);
    BFont font;
    panel->GetFont(&font);
    EXPECT_TRUE(font == *be_plain_font);
}

TEST_F(ConfigViewTest, VersionLineShowsZeroOneZeroAndTheBuildDate)
{
    std::unique_ptr<BView> panel = make_panel();
    const char* version = text_of(panel->FindView("version"));
    ASSERT_NE(version, nullptr);
    // The day may be padded with a blank, as the compiler's __DATE__ does it: "Version 0.1.0, Jan
    // 5 2026" has two blanks before the 5 and matches, the second one through [ 123].
    std::regex form("Version 0\\.1\\.0, (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                    "[ 123][0-9] [0-9]{4}");
    EXPECT_TRUE(std::regex_match(version, form)) << version;
}

TEST_F(ConfigViewTest, DisabledCheckBoxesIgnoreClicks)
{
    std::unique_ptr<BView> panel = make_panel();
    for (const char* name : {"color", "size"}) {
        BCheckBox* box = dynamic_cast<BCheckBox*>(panel->FindView(name));
        ASSERT_NE(box, nullptr);
        // The two boxes start with different values, off and on, so the value is compared with
        // what it was and not with a constant.
        int32 before = box->Value();
        // Press and release together make a whole click; a check box could change its value on
        // either of them.
        box->MouseDown(BPoint(3, 3));
        box->MouseUp(BPoint(3, 3));
        EXPECT_EQ(box->Value(), before) << name;
    }
}

// #pragma mark - fonts whose heights differ

// Stands other fonts in for the platform's plain and bold ones while it lives.
class ScopedFonts {
public:
    // The copies are made from the current fonts before the globals are redirected, so family and
    // style stay the platform's and only the sizes differ.
    ScopedFonts(float plainSize, float boldSize)
        : savedPlain(be_plain_font), savedBold(be_bold_font), plain(be_plain_font),
          bold(be_bold_font)
    {
        plain.SetSize(plainSize);
        bold.SetSize(boldSize);
        // From here on the globals point into this object, so whatever reads them must be finished
        // before it is destroyed.
        be_plain_font = &plain;
        be_bold_font = &bold;
    }
    // Puts the original pointers back also when a fatal assertion leaves the test early, so later
    // tests see the platform's fonts again.
    ~ScopedFonts()
    {
        be_plain_font = savedPlain;
        be_bold_font = savedBold;
    }

private:
    // Only remembered, not owned: these are the fonts that were current before.
    const BFont* savedPlain;
    const BFont* savedBold;
    BFont plain;
    BFont bold;
};

struct FontCase {
    const char* name;
    float plainSize;
    float boldSize;
};

// The platform's fonts give both lines the same height, so only fonts like these tell the
// bold height from the plain one.
const FontCase kFontCases[] = {
    {"bold line taller", 10, 16},
    {"plain line taller", 15, 10},
    {"both larger, bold taller", 12, 20},
};

TEST_F(ConfigViewTest, TopEdgesFollowTheBoldAndPlainHeightsWhereTheyDiffer)
{
    for (const FontCase& fonts : kFontCases) {
        SCOPED_TRACE(fonts.name);
        ScopedFonts scoped(fonts.plainSize, fonts.boldSize);
        // Were the two heights equal, a panel that mixed them up would still pass, so such a case
        // must stop the test.
        ASSERT_NE(bold_height(), plain_height());
        std::unique_ptr<BView> panel = make_panel();
        ASSERT_EQ(panel->CountChildren(), 7);
        for (int32 i = 0; i < 7; i++) {
            BView* child = panel->ChildAt(i);
            SCOPED_TRACE(kChildren[i].name);
            EXPECT_STREQ(child->Name(), kChildren[i].name);
            EXPECT_FLOAT_EQ(child->Frame().top, expected_top(kChildren[i]));
            EXPECT_EQ(child->Frame().left, 10);
            BFont font;
            child->GetFont(&font);
            EXPECT_TRUE(font == (i == 0 ? *be_bold_font : *be_plain_font));
        }
        // The panel keeps the plain font: the rows below the title are measured with it.
        BFont font;
        panel->GetFont(&font);
        EXPECT_TRUE(font == *be_plain_font);
    }
}

// #pragma mark - through the translator

TEST_F(ConfigViewTest, MakeConfigurationViewReportsTheViewsBounds)
{
    BTranslator* translator = make_nth_translator(0, 0, 0);
    ASSERT_NE(translator, nullptr);
    BView* view = NULL;
    // Filled with values that no panel has, so the check below passes only if the call really
    // writes the rectangle.
    BRect extent(-5, -5, 999, 999);
    ASSERT_EQ(translator->MakeConfigurationView(NULL, &view, &extent), B_OK);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(extent, BRect(0, 0, 225, 175));
    EXPECT_EQ(view->Bounds(), extent);
    EXPECT_NE(dynamic_cast<ConfigView*>(view), nullptr);
    EXPECT_EQ(view->CountChildren(), 7);
    // Each request gets a view of its own.
    BView* second = NULL;
    ASSERT_EQ(translator->MakeConfigurationView(NULL, &second, &extent), B_OK);
    EXPECT_NE(second, view);
    // The caller owns each view and deletes it; the translator is released separately.
    delete second;
    delete view;
    // Release() returns NULL when the last reference goes, so this also shows that neither view
    // kept the translator alive.
    EXPECT_EQ(translator->Release(), nullptr);
}

TEST_F(ConfigViewTest, EveryViewRequestGivesItsSettingsReferenceBack)
{
    BTranslator* translator = make_nth_translator(0, 0, 0);
    ASSERT_NE(translator, nullptr);
    BaseTranslator* base = dynamic_cast<BaseTranslator*>(translator);
    ASSERT_NE(base, nullptr);
    // A reference of our own, so that the store outlives the translator.
    TranslatorSettings* settings = base->AcquireSettings();
    ASSERT_NE(settings, nullptr);
    // Several requests, so that a reference lost on each one would add up to three and not hide
    // behind a single count.
    for (int request = 0; request < 3; request++) {
        BView* view = NULL;
        BRect extent;
        ASSERT_EQ(translator->MakeConfigurationView(NULL, &view, &extent), B_OK);
        delete view;
    }
    // The translator must go first, since it holds a reference to the settings too; only then can
    // ours be the last.
    EXPECT_EQ(translator->Release(), nullptr);
    // Ours is the last reference left: giving it back destroys the store.
    TranslatorSettings* left = settings->Release();
    EXPECT_EQ(left, nullptr) << "a view request kept its settings reference";
    // Runs only after the expectation has failed: it gives back the references left over, so that
    // the store is destroyed all the same.
    while (left != NULL)
        left = left->Release();
}

} // namespace
