/*
 * Shows one line of text at the top left of the view, in the view's font. The view keeps its own
 * copy of the text, which SetText replaces before asking for a redraw.
 */
#include <StringView.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
    uint32 flags)
    : BView(frame, name, resizingMode, flags), text(strdup(text != NULL ? text : ""))
{
    // Shows whatever the parent lays down behind the text.
    SetViewColor(B_TRANSPARENT_COLOR);
    SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
}

BStringView::~BStringView()
{
    free(text);
}

void BStringView::SetText(const char* newText)
{
    // The old text is freed only after the copy is made, so newText may be the pointer that Text
    // returned.
    char* copy = strdup(newText != NULL ? newText : "");
    if (copy == NULL)
        return;
    free(text);
    text = copy;
    Invalidate();
}

const char* BStringView::Text() const
{
    return text;
}

void BStringView::Draw(BRect)
{
    font_height height;
    GetFontHeight(&height);
    // DrawString takes a baseline, so the ascent moves the text down into the view.
    DrawString(text, BPoint(0, ceilf(height.ascent)));
}

void BStringView::GetPreferredSize(float* width, float* height)
{
    font_height fontHeight;
    GetFontHeight(&fontHeight);
    if (width != NULL)
        *width = ceilf(StringWidth(text));
    if (height != NULL)
        *height = ceilf(fontHeight.ascent + fontHeight.descent + fontHeight.leading);
}
