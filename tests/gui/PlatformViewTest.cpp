// The interface kit's views, controls and fonts, without a display.
#include <CheckBox.h>
#include <Font.h>
#include <Message.h>
#include <StringView.h>
#include <View.h>

#include <gtest/gtest.h>

#include <math.h>

#include <memory>

namespace {

// Counts the views of this kind that are alive.
class CountedView : public BView {
public:
    explicit CountedView(const char* name, BRect frame = BRect(0, 0, 9, 9),
        uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP)
        : BView(frame, name, mode, B_WILL_DRAW)
    {
        alive++;
    }
    ~CountedView() override { alive--; }
    static int alive;
};

// Shared by the tests in this program, so a view leaked by one of them would upset the counts of
// the next.
int CountedView::alive = 0;

TEST(PlatformView, ChildrenKeepTheirOrderAndMayBeInsertedBefore)
{
    CountedView parent("parent");
    // Children are made with new because the parent deletes them when it goes out of scope.
    BView* a = new CountedView("a");
    BView* c = new CountedView("c");
    BView* b = new CountedView("b");
    parent.AddChild(a);
    parent.AddChild(c);
    // The second argument names the sibling to insert before, which turns a, c into a, b, c.
    parent.AddChild(b, c);
    ASSERT_EQ(parent.CountChildren(), 3);
    EXPECT_EQ(parent.ChildAt(0), a);
    EXPECT_EQ(parent.ChildAt(1), b);
    EXPECT_EQ(parent.ChildAt(2), c);
    // Valid indexes here are 0 to 2; one past the end and a negative index both give null.
    EXPECT_EQ(parent.ChildAt(3), nullptr);
    EXPECT_EQ(parent.ChildAt(-1), nullptr);
    EXPECT_EQ(a->NextSibling(), b);
    EXPECT_EQ(c->PreviousSibling(), b);
    EXPECT_EQ(parent.FindView("b"), b);
    EXPECT_EQ(parent.FindView("nothing"), nullptr);
    // A view already in a tree is not added a second time.
    parent.AddChild(a);
    EXPECT_EQ(parent.CountChildren(), 3);
}

TEST(PlatformView, AParentDeletesItsChildrenAndARemovedChildIsTheCallers)
{
    // Checks the starting point, since the counts below are absolute.
    ASSERT_EQ(CountedView::alive, 0);
    BView* removed = NULL;
    {
        CountedView parent("parent");
        BView* child = new CountedView("child");
        child->AddChild(new CountedView("grandchild"));
        parent.AddChild(child);
        removed = new CountedView("removed");
        parent.AddChild(removed);
        // The four are parent, child, grandchild and removed.
        EXPECT_EQ(CountedView::alive, 4);
        EXPECT_TRUE(parent.RemoveChild(removed));
        // Once detached the view is no longer a child, so a second removal reports false and
        // changes nothing.
        EXPECT_FALSE(parent.RemoveChild(removed));
        EXPECT_EQ(removed->Parent(), nullptr);
    }
    // Leaving the block deleted the parent, its child and the grandchild, 4 - 3 = 1. The removed
    // view survives and has to be deleted by hand.
    EXPECT_EQ(CountedView::alive, 1);
    delete removed;
    EXPECT_EQ(CountedView::alive, 0);
}

TEST(PlatformView, BoundsStartAtTheOriginAndEdgesAreInside)
{
    // A width is right minus left: 235 - 10 = 225, and 195 - 20 = 175 for the height. As both
    // edges are inside, the view covers 226 x 176 pixels.
    BView view(BRect(10, 20, 235, 195), "view", B_FOLLOW_ALL, 0);
    EXPECT_EQ(view.Bounds(), BRect(0, 0, 225, 175));
    EXPECT_EQ(view.Frame(), BRect(10, 20, 235, 195));
    // Takes a width and a height, not a corner, and leaves the top left in place: 10 + 100 = 110
    // and 20 + 50 = 70.
    view.ResizeTo(100, 50);
    EXPECT_EQ(view.Frame(), BRect(10, 20, 110, 70));
    view.MoveTo(0, 0);
    EXPECT_EQ(view.Frame(), BRect(0, 0, 100, 50));
}

struct ResizeCase {
    const char* name;
    uint32 mode;
    BRect after; // the child's frame once the parent grew by 100 x 50
};

// Each child starts at 10, 10, 29, 29. An edge that follows the parent's right or bottom moves by
// 100 or 50, the others stay. Following only the right side shifts both edges, 10 to 110 and 29 to
// 129; following left and right keeps 10 and moves 29 to 129, so the child stretches.
const ResizeCase kResizeCases[] = {
    {"left and top", B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 29, 29)},
    {"right and bottom", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(110, 60, 129, 79)},
    {"all sides", B_FOLLOW_ALL, BRect(10, 10, 129, 79)},
    {"left and right", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 129, 29)},
    {"top and bottom", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 29, 79)},
};

TEST(PlatformView, ChildrenFollowTheirParentsEdgesByResizingMode)
{
    for (const ResizeCase& test : kResizeCases) {
        SCOPED_TRACE(test.name);
        // A new parent for each case, so one case's resize does not carry over into the next.
        BView parent(BRect(0, 0, 99, 99), "parent", B_FOLLOW_ALL, 0);
        BView* child = new BView(BRect(10, 10, 29, 29), "child", test.mode, 0);
        parent.AddChild(child);
        parent.ResizeBy(100, 50);
        EXPECT_EQ(child->Frame(), test.after);
    }
}

TEST(PlatformView, StringViewPrefersItsTextWidthAndLineHeight)
{
    // The starting size, 190 x 10, is deliberately unrelated to the text, so a view that ignored
    // ResizeToPreferred would fail the checks below.
    BStringView view(BRect(10, 10, 200, 20), "text", "Valid icon sizes");
    font_height height;
    be_plain_font->GetHeight(&height);
    view.ResizeToPreferred();
    EXPECT_EQ(view.Frame().LeftTop(), BPoint(10, 10));
    // Text widths are fractional, and the view rounds up to whole pixels so that the text is not
    // cut off.
    EXPECT_EQ(view.Frame().Width(), ceilf(be_plain_font->StringWidth("Valid icon sizes")));
    EXPECT_EQ(view.Frame().Height(), ceilf(height.ascent + height.descent + height.leading));
    // Empty text shrinks the view to width 0, so the width from the earlier text must not linger.
    view.SetText("");
    view.ResizeToPreferred();
    EXPECT_EQ(view.Frame().Width(), 0);
}

// The press is at 2, 2 in each case; only the enabled state and the place of release vary.
struct ClickCase {
    const char* name;
    bool enabled;
    BPoint release;
    int32 after;
};

const ClickCase kClicks[] = {
    {"enabled, released inside", true, BPoint(2, 2), B_CONTROL_ON},
    {"enabled, released outside", true, BPoint(-5, 2), B_CONTROL_OFF},
    {"disabled", false, BPoint(2, 2), B_CONTROL_OFF},
};

TEST(PlatformView, CheckBoxTogglesOnlyWhenEnabledAndReleasedOnIt)
{
    for (const ClickCase& click : kClicks) {
        SCOPED_TRACE(click.name);
        // A fresh box per case starts switched off, so the expected value does not depend on the
        // case before.
        BCheckBox box(BRect(0, 0, 100, 20), "box", "Label", NULL);
        box.ResizeToPreferred();
        box.SetEnabled(click.enabled);
        // The mouse methods are called directly, as no window is there to deliver events. The
        // press alone must not decide the value: a release at -5, 2, left of the box, leaves it
        // off.
        box.MouseDown(BPoint(2, 2));
        box.MouseUp(click.release);
        EXPECT_EQ(box.Value(), click.after);
    }
}

TEST(PlatformView, CheckBoxIsAsTallAsALineAndWiderThanItsLabel)
{
    BCheckBox box(BRect(0, 0, 10, 10), "box", "Enforce valid icon sizes", new BMessage('tick'));
    box.ResizeToPreferred();
    font_height height;
    be_plain_font->GetHeight(&height);
    // Height() is bottom minus top, one less than the rows covered, hence the - 1.
    EXPECT_GE(box.Frame().Height(), ceilf(height.ascent + height.descent + height.leading) - 1);
    // Strictly greater, because the box itself needs room beside the label.
    EXPECT_GT(box.Frame().Width(), be_plain_font->StringWidth("Enforce valid icon sizes"));
    ASSERT_NE(box.Message(), nullptr);
    EXPECT_EQ(box.Message()->what, (uint32)'tick');
    // Outside a window there is nobody to tell.
    EXPECT_EQ(box.Invoke(), B_ERROR);
}

TEST(PlatformFont, HeightsComeFromTheFontFile)
{
    font_height plain, bold;
    be_plain_font->GetHeight(&plain);
    be_bold_font->GetHeight(&bold);
    for (const font_height& height : {plain, bold}) {
        EXPECT_GT(height.ascent, 0);
        // The descent is a positive distance below the baseline, which is why line heights
        // elsewhere add it to the ascent.
        EXPECT_GT(height.descent, 0);
        EXPECT_GE(height.leading, 0);
    }
    BFont big(be_plain_font);
    big.SetSize(be_plain_font->Size() * 2);
    font_height bigHeight;
    big.GetHeight(&bigHeight);
    // Doubling the size should about double the measures; asking for only 1.5 times leaves room
    // for rounding.
    EXPECT_GT(bigHeight.ascent, plain.ascent * 1.5f);
    EXPECT_GT(big.StringWidth("Quorven"), be_plain_font->StringWidth("Quorven") * 1.5f);
}

TEST(PlatformFont, WidthsAddUpAndOddInputIsHarmless)
{
    EXPECT_EQ(be_plain_font->StringWidth(""), 0);
    EXPECT_EQ(be_plain_font->StringWidth(NULL), 0);
    // Exact equality means that widths are plain sums of the characters' advances, with no kerning
    // between a and b.
    EXPECT_EQ(be_plain_font->StringWidth("ab"),
        be_plain_font->StringWidth("a") + be_plain_font->StringWidth("b"));
    // The second argument limits how many bytes are measured, so the c is left out.
    EXPECT_EQ(be_plain_font->StringWidth("abc", 2), be_plain_font->StringWidth("ab"));
    // Broken UTF-8 and a family nobody has are measured all the same.
    EXPECT_GT(be_plain_font->StringWidth("\xff\xfe\xc3"), 0);
    BFont unknown;
    unknown.SetFamilyAndStyle("No Such Family At All", "Regular");
    font_height height;
    unknown.GetHeight(&height);
    EXPECT_GT(height.ascent + height.descent, 0);
    EXPECT_GT(unknown.StringWidth("text"), 0);
}

TEST(PlatformFont, FacesAndFamilies)
{
    font_family family;
    font_style style;
    be_bold_font->GetFamilyAndStyle(&family, &style);
    // Ties the test to a machine where this font is installed.
    EXPECT_STREQ(family, "DejaVu Sans");
    EXPECT_STREQ(style, "Bold");
    EXPECT_TRUE((be_bold_font->Face() & B_BOLD_FACE) != 0);
    BFont font;
    EXPECT_TRUE(font == *be_plain_font);
    // Changing only the face makes the plain font equal to the bold one, so the two must agree in
    // the other properties that the comparison looks at.
    font.SetFace(B_BOLD_FACE);
    EXPECT_TRUE(font == *be_bold_font);
}

} // namespace
