// A labelled box that is ticked (on) or not (off); clicking an enabled one toggles it.
#ifndef _CHECK_BOX_H
#define _CHECK_BOX_H

#include <Control.h>

class BCheckBox : public BControl {
public:
    BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    virtual ~BCheckBox();

    virtual void Draw(BRect updateRect);
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    // The box, a gap and the label; the box or the line height, whichever is taller.
    virtual void GetPreferredSize(float* width, float* height);

private:
    BRect BoxFrame() const;

    bool tracking;
};

#endif
