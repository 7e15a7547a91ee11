// A modal dialog with a message and up to three buttons.
#ifndef _ALERT_H
#define _ALERT_H

#include <InterfaceDefs.h>
#include <Window.h>

class BAlert : public BWindow {
public:
    // Buttons are laid out from left to right, the last one being the default, which the
    // Enter key presses.
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = NULL,
        const char* button2 = NULL, button_width width = B_WIDTH_AS_USUAL,
        alert_type type = B_INFO_ALERT);
    virtual ~BAlert();

    // Shows the alert, waits until a button is pressed, removes the alert and returns the
    // button's index. The alert is gone afterwards. On the application's thread the display
    // is served meanwhile.
    int32 Go();

    int32 CountButtons() const;
    const char* ButtonLabel(int32 index) const;
    const char* Text() const;
    alert_type AlertType() const;

    virtual void KeyDown(const char* bytes);
    virtual bool QuitRequested();
    virtual void MessageReceived(BMessage* message);

private:
    void LayOut(button_width width);
    void Choose(int32 index);

    struct Private;
    Private* alertData;
};

#endif
