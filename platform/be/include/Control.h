// A view that the user works: it has a label, a value and may be disabled.
#ifndef _CONTROL_H
#define _CONTROL_H

#include <View.h>

class BMessage;

enum {
    B_CONTROL_OFF = 0,
    B_CONTROL_ON = 1,
};

class BControl : public BView {
public:
    // Takes ownership of message, which may be NULL.
    BControl(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode, uint32 flags);
    virtual ~BControl();

    virtual void SetLabel(const char* label);
    const char* Label() const;
    virtual void SetValue(int32 value);
    int32 Value() const;
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;

    BMessage* Message() const;
    // Posts a copy of the control's message, if any, to its window; B_BAD_VALUE without one.
    virtual status_t Invoke();

private:
    char* label;
    int32 value;
    bool enabled;
    BMessage* message;
};

#endif
