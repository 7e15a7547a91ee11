#include "PNGConfigView.h"

#include <Font.h>
#include <InterfaceDefs.h>
#include <StringView.h>

#include <stdio.h>

#include "PNG.h"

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

PNGConfigView::PNGConfigView(const BRect& frame, uint32 resizingMode, uint32 flags)
    : BView(frame, "PNG Settings", resizingMode, flags)
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));

    font_height boldHeight;
    be_bold_font->GetHeight(&boldHeight);
    float bold = line_height(boldHeight);
    BRect rect(10, 10, 200, 10 + bold);

    BStringView* title = new BStringView(rect, "title", "PNG Images", kChildResizingMode,
        B_WILL_DRAW);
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
    add_string_view(this, rect, "copyright", PNG_TRANSLATOR_NOTICE);
    rect.OffsetBy(0, plain + 20);

    add_string_view(this, rect, "reads", "Reads every kind of PNG.");
    rect.OffsetBy(0, plain + 5);
    add_string_view(this, rect, "writes", "Writes the smallest lossless PNG.");
    rect.OffsetBy(0, plain + 15);

    char limits[64];
    snprintf(limits, sizeof(limits), "Up to %u pixels a side", (unsigned)PNG::kMaxSide);
    add_string_view(this, rect, "limits", limits);
    rect.OffsetBy(0, plain + 5);
    char pixels[64];
    snprintf(pixels, sizeof(pixels), "and %u MiB of pixels.",
        (unsigned)(PNG::kMaxPixelBytes >> 20));
    add_string_view(this, rect, "limits2", pixels);
}

PNGConfigView::~PNGConfigView() {}
