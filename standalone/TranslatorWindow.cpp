#include "TranslatorWindow.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Screen.h>
#include <View.h>

namespace {

// Keeps the window's corner off the screen's edges.
const float kHorizontalInset = 10;
const float kVerticalInset = 23;

void show_no_view_alert()
{
    BAlert* alert = new BAlert("Error", "Unable to create the view.", "OK", NULL, NULL,
        B_WIDTH_AS_USUAL, B_INFO_ALERT);
    alert->Go();
}

// Where the window's left-top corner goes so that its centre falls on the mouse, kept
// inside the screen's inset frame.
BPoint window_position(BView* view, const BRect& rect)
{
    BPoint position = B_ORIGIN;
    BScreen* screen = new BScreen(B_MAIN_SCREEN_ID);
    BRect area = screen->Frame();
    area.InsetBy(kHorizontalInset, kVerticalInset);
    if (!area.Contains(position)) {
        uint32 buttons;
        view->GetMouse(&position, &buttons, false);
        position.x -= rect.Width() * 0.5f;
        position.y -= rect.Height() * 0.5f;
        if (position.x < area.left)
            position.x = area.left;
        if (position.y < area.top)
            position.y = area.top;
        if (position.x > area.right)
            position.x = area.right;
        if (position.y > area.bottom)
            position.y = area.bottom;
    }
    delete screen;
    return position;
}

} // namespace

TranslatorWindow::TranslatorWindow(BRect frame, const char* title)
    : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE)
{
}

TranslatorWindow::~TranslatorWindow()
{
    if (be_app != NULL)
        be_app->PostMessage(B_QUIT_REQUESTED);
}

status_t LaunchTranslatorWindow(BTranslator* translator, const char* title, BRect rect)
{
    BView* view = NULL;
    // On success the extent replaces rect: from here on it is the view's bounds.
    if (translator->MakeConfigurationView(NULL, &view, &rect) != B_OK) {
        show_no_view_alert();
        return B_ERROR;
    }
    translator->Release();

    BWindow* window = new TranslatorWindow(rect, title);
    view->ResizeTo(rect.Width(), rect.Height());
    window->AddChild(view);
    window->MoveTo(window_position(view, rect));
    window->Show();
    return B_OK;
}
