// A view that shows one line of text.
#ifndef _STRING_VIEW_H
#define _STRING_VIEW_H

#include <View.h>

class BStringView : public BView {
public:
    BStringView(BRect frame, const char* name, const char* text,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    virtual ~BStringView();

    void SetText(const char* text);
    const char* Text() const;

    virtual void Draw(BRect updateRect);
    // The text's width and the font's line height (ascent + descent + leading), rounded up.
    virtual void GetPreferredSize(float* width, float* height);

private:
    char* text;
};

#endif
