// A screen of the display.
#ifndef _SCREEN_H
#define _SCREEN_H

#include <Rect.h>

class BWindow;

struct screen_id {
    int32 id;
};

extern const screen_id B_MAIN_SCREEN_ID;

class BScreen {
public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
    explicit BScreen(BWindow* window);
    ~BScreen();

    // False without a reachable display, or for a screen that does not exist.
    bool IsValid() const;
    status_t SetToNext();
    screen_id ID() const;
    // The screen's extent in pixels, edges inside it: (0, 0, 799, 599) for 800 x 600.
    // An invalid rectangle (right < left) when the screen is not valid.
    BRect Frame() const;

private:
    screen_id screenID;
    BRect frame;
    bool valid;
};

#endif
