#include "ConfigView.h"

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

// The panel's options only show how icons are written: both stay disabled.
void add_disabled_check_box(BView* parent, const BRect& frame, const char* name,
    const char* label, int32 value)
{
    BCheckBox* box = new BCheckBox(frame, name, label, NULL, kChildResizingMode,
        B_WILL_DRAW | B_NAVIGABLE);
    box->ResizeToPreferred();
    if (value != 0)
        box->SetValue(value);
    box->SetEnabled(false);
    parent->AddChild(box);
}

} // namespace

ConfigView::ConfigView(const BRect& frame, uint32 resizingMode, uint32 flags)
    : BView(frame, "Quorven Settings", resizingMode, flags)
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));

    font_height boldHeight;
    be_bold_font->GetHeight(&boldHeight);
    float bold = line_height(boldHeight);
    BRect rect(10, 10, 200, 10 + bold);

    BStringView* title = new BStringView(rect, "title", "Windows Icon Images",
        kChildResizingMode, B_WILL_DRAW);
    title->SetFont(be_bold_font, B_FONT_ALL);
    title->ResizeToPreferred();
    AddChild(title);
    rect.OffsetBy(0, bold + 10);

    char version[64];
    snprintf(version, sizeof(version), "Version %d.%d.%d, %s", 0, 1, 0, __DATE__);
    add_string_view(this, rect, "version", version);

    font_height plainHeight;
    GetFontHeight(&plainHeight);
    float plain = line_height(plainHeight);
    rect.OffsetBy(0, plain + 5);
    add_string_view(this, rect, "copyright", QUORVEN_NOTICE);
    rect.OffsetBy(0, plain + 20);

    add_disabled_check_box(this, rect, "color", "Write 32 bit images on true color input", 0);
    rect.OffsetBy(0, plain + 10);
    add_disabled_check_box(this, rect, "size", "Enforce valid icon sizes", 1);
    rect.OffsetBy(0, plain + 15);

    add_string_view(this, rect, "valid1", "Valid icon sizes are 16, 32, or 48");
    rect.OffsetBy(0, plain + 5);
    add_string_view(this, rect, "valid2", "pixel in either direction.");
}

ConfigView::~ConfigView() {}
