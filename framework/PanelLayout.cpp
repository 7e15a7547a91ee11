/*
 * Stacks a panel's children with one rectangle as the cursor: it is shifted down before a child is
 * placed, so between calls it marks the last child added. The constructor must set the cursor and
 * the plain line height first, because every later step builds on both. Resizing a view never
 * alters the cursor.
 */
#include "PanelLayout.h"

#include <CheckBox.h>
#include <Font.h>
#include <InterfaceDefs.h>
#include <StringView.h>

#include <stdio.h>

namespace {

const uint32 kChildResizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP;

float line_height(const font_height& height)
{
    return height.ascent + height.descent + height.leading;
}

void add_string_view(BView* parent, const BRect& frame, const char* name, const char* text)
{
    BStringView* view = new BStringView(frame, name, text, kChildResizingMode, B_WILL_DRAW);
    view->ResizeToPreferred();
    parent->AddChild(view);
}

} // namespace

PanelLayout::PanelLayout(BView* panel, const char* title, int major, int middle, int minor,
    const char* notice)
    : panel(panel), plainHeight(0)
{
    panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));

    font_height boldHeight;
    be_bold_font->GetHeight(&boldHeight);
    float bold = line_height(boldHeight);
    frame.Set(10, 10, 200, 10 + bold);

    BStringView* titleView =
        new BStringView(frame, "title", title, kChildResizingMode, B_WILL_DRAW);
    // The font goes in before the resize, so that the preferred size is measured in bold.
    titleView->SetFont(be_bold_font, B_FONT_ALL);
    titleView->ResizeToPreferred();
    panel->AddChild(titleView);
    frame.OffsetBy(0, bold + 10);

    // Three ints of 11 characters at most make 57 bytes with the terminator, so nothing is cut.
    char version[64];
    snprintf(version, sizeof(version), "Version %d.%d.%d, %s", major, middle, minor, __DATE__);
    add_string_view(panel, frame, "version", version);

    font_height plain;
    panel->GetFontHeight(&plain);
    plainHeight = line_height(plain);
    // With a bold line of 14 and a plain one of 12, the tops are 10, 34 and 51.
    AddNote(5, "copyright", notice);
}

void PanelLayout::MoveDown(float gap)
{
    frame.OffsetBy(0, plainHeight + gap);
}

void PanelLayout::AddNote(float gap, const char* name, const char* text)
{
    MoveDown(gap);
    add_string_view(panel, frame, name, text);
}

void PanelLayout::AddDisabledCheckBox(float gap, const char* name, const char* label, int32 value)
{
    MoveDown(gap);
    BCheckBox* box =
        new BCheckBox(frame, name, label, NULL, kChildResizingMode, B_WILL_DRAW | B_NAVIGABLE);
    box->ResizeToPreferred();
    if (value != 0)
        box->SetValue(value);
    box->SetEnabled(false);
    panel->AddChild(box);
}
