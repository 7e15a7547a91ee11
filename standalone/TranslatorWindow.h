// The window that shows a translator's configuration view, and the function that opens it.
#ifndef TRANSLATOR_WINDOW_H
#define TRANSLATOR_WINDOW_H

#include <Rect.h>
#include <Translator.h>
#include <Window.h>

class TranslatorWindow : public BWindow {
public:
    TranslatorWindow(BRect frame, const char* title);
    // Ends the application: the window is the program's only one.
    virtual ~TranslatorWindow();
};

// Shows the translator's configuration view in a window centred on the mouse. Takes over
// the caller's reference to the translator on success only; B_ERROR, after an alert, when
// the translator gives no view.
status_t LaunchTranslatorWindow(BTranslator* translator, const char* title, BRect rect);

#endif
