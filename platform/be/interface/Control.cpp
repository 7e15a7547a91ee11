/*
 * Holds the label, value, enabled state and message that controls share. A setter that changes
 * what is shown asks for a redraw, and Invoke posts the message to the window the control is
 * attached to.
 */
#include <Control.h>

#include <Message.h>
#include <Window.h>

#include <stdlib.h>
#include <string.h>

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), label(strdup(label != NULL ? label : "")),
      value(B_CONTROL_OFF), enabled(true), message(message)
{
    SetViewColor(B_TRANSPARENT_COLOR);
    SetHighColor(ui_color(B_CONTROL_TEXT_COLOR));
}

BControl::~BControl()
{
    free(label);
    // The control owns its message.
    delete message;
}

void BControl::SetLabel(const char* newLabel)
{
    // Copied before the old label is freed, so newLabel may point into the current label, and a
    // failed allocation leaves that label in place.
    char* copy = strdup(newLabel != NULL ? newLabel : "");
    if (copy == NULL)
        return;
    free(label);
    label = copy;
    Invalidate();
}

const char* BControl::Label() const
{
    return label;
}

void BControl::SetValue(int32 newValue)
{
    if (newValue == value)
        return;
    value = newValue;
    Invalidate();
}

int32 BControl::Value() const
{
    return value;
}

void BControl::SetEnabled(bool newEnabled)
{
    if (newEnabled == enabled)
        return;
    enabled = newEnabled;
    Invalidate();
}

bool BControl::IsEnabled() const
{
    return enabled;
}

BMessage* BControl::Message() const
{
    return message;
}

status_t BControl::Invoke()
{
    if (message == NULL)
        return B_BAD_VALUE;
    if (Window() == NULL)
        return B_ERROR;
    return Window()->PostMessage(message);
}
