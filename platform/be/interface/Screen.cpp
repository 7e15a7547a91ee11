#include <Screen.h>

#include "Backend.h"

const screen_id B_MAIN_SCREEN_ID = {0};

BScreen::BScreen(screen_id id) : screenID(id)
{
    valid = BPrivate::Display::QueryScreen(id.id, &frame);
    if (!valid)
        frame = BRect();
}

// Every window stands on the main screen.
BScreen::BScreen(BWindow*) : BScreen(B_MAIN_SCREEN_ID) {}

BScreen::~BScreen() {}

bool BScreen::IsValid() const
{
    return valid;
}

status_t BScreen::SetToNext()
{
    // The display is one screen wide.
    return B_ERROR;
}

screen_id BScreen::ID() const
{
    return screenID;
}

BRect BScreen::Frame() const
{
    return frame;
}
