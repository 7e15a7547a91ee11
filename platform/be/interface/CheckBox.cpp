/*
 * Draws a two-state box with a label beside it and toggles it by mouse. MouseDown arms the
 * control, and MouseUp changes the value and sends the message if the button is released inside
 * the view. BoxFrame derives the box from the font, and both Draw and GetPreferredSize build on
 * it, so picture and size stay in step. Value, label and enabled state live in BControl, whose
 * setters ask for the redraw.
 */
#include <CheckBox.h>

#include <math.h>

namespace {

const float kLabelGap = 6;

// Colours of the box: border, inside and tick, enabled and disabled.
const rgb_color kBorder = {96, 96, 96, 255};
const rgb_color kBorderDisabled = {160, 160, 160, 255};
const rgb_color kInside = {255, 255, 255, 255};
const rgb_color kInsideDisabled = {236, 236, 236, 255};
const rgb_color kTick = {0, 0, 0, 255};
const rgb_color kTickDisabled = {128, 128, 128, 255};
const rgb_color kLabelDisabled = {128, 128, 128, 255};

} // namespace

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags), tracking(false)
{
}

BCheckBox::~BCheckBox() {}

// The box is as tall as the font's ascent plus half its descent, centred on the line.
BRect BCheckBox::BoxFrame() const
{
    // With ascent 10, descent 3 and no leading, side is ceil(11.5) = 12 and line is 13, so top is
    // floor(0.5) = 0 and the box runs from 0 to 11, which covers 12 pixels.
    font_height height;
    GetFontHeight(&height);
    float side = ceilf(height.ascent + height.descent / 2);
    float line = ceilf(height.ascent + height.descent + height.leading);
    float top = floorf((line - side) / 2);
    if (top < 0)
        top = 0;
    return BRect(0, top, side - 1, top + side - 1);
}

void BCheckBox::Draw(BRect)
{
    bool enabled = IsEnabled();
    BRect box = BoxFrame();
    SetHighColor(enabled ? kInside : kInsideDisabled);
    FillRect(box);
    SetHighColor(enabled ? kBorder : kBorderDisabled);
    StrokeRect(box);
    if (Value() != B_CONTROL_OFF) {
        SetHighColor(enabled ? kTick : kTickDisabled);
        float side = box.Width();
        BPoint start(box.left + 2, box.top + floorf(side / 2));
        BPoint corner(box.left + floorf(side / 2) - 1, box.bottom - 2);
        BPoint end(box.right - 2, box.top + 2);
        // The second pass repeats both strokes one pixel higher, which thickens the tick.
        for (int thickness = 0; thickness < 2; thickness++) {
            BPoint lift(0, -thickness);
            StrokeLine(start + lift, corner + lift);
            StrokeLine(corner + lift, end + lift);
        }
    }
    font_height height;
    GetFontHeight(&height);
    SetHighColor(enabled ? ui_color(B_CONTROL_TEXT_COLOR) : kLabelDisabled);
    DrawString(Label(), BPoint(box.right + 1 + kLabelGap, ceilf(height.ascent)));
}

void BCheckBox::MouseDown(BPoint)
{
    tracking = IsEnabled();
}

void BCheckBox::MouseUp(BPoint where)
{
    if (!tracking)
        return;
    tracking = false;
    // Asked again because the control may have been disabled since MouseDown. A release anywhere
    // in the view counts, label included.
    if (!IsEnabled() || !Bounds().Contains(where))
        return;
    SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
    Invoke();
}

void BCheckBox::GetPreferredSize(float* width, float* height)
{
    font_height fontHeight;
    GetFontHeight(&fontHeight);
    BRect box = BoxFrame();
    float line = ceilf(fontHeight.ascent + fontHeight.descent + fontHeight.leading);
    if (width != NULL)
        *width = ceilf(box.right + 1 + kLabelGap + StringWidth(Label()));
    if (height != NULL)
        *height = line > box.bottom ? line : box.bottom;
}
