// Starts windows the way the add-on's program does, with what the test chooses:
//   launch_probe no-view           the settings window for a translator without a view
//   launch_probe rect L T R B      the settings window for the ICO translator, launched
//                                  with that rectangle
//   launch_probe addon FILE TITLE  the settings window titled TITLE for translator 0 of the
//                                  add-on FILE, loaded as a host loads it
//   launch_probe window FLAGS      a 200 x 100 window "Probe Window" with these window
//                                  flags (a number), ending when it is closed
//   launch_probe alert TITLE TEXT BUTTON WIDTH TYPE
//                                  an alert of one button; WIDTH and TYPE are numbers;
//                                  exits with the index of the button pressed
//   launch_probe measure           prints the heights and a width of the plain and bold
//                                  fonts and of the plain one at 13 pixels
#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Font.h>
#include <Translator.h>
#include <TranslatorAddOn.h>
#include <View.h>
#include <Window.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Quorven.h"
#include "TranslatorWindow.h"
#include "ViewlessTranslator.h"

namespace {

// Ends the application when the window manager closes it.
class ProbeWindow : public BWindow {
public:
    explicit ProbeWindow(uint32 flags)
        : BWindow(BRect(100, 100, 299, 199), "Probe Window", B_TITLED_WINDOW, flags)
    {
        BView* content = new BView(Bounds(), "content", B_FOLLOW_ALL, B_WILL_DRAW);
        content->SetViewColor(40, 90, 200);
        AddChild(content);
    }
    bool QuitRequested() override
    {
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }
};

int usage()
{
    fprintf(stderr,
        "usage: launch_probe no-view | rect LEFT TOP RIGHT BOTTOM |\n"
        "       addon FILE TITLE | window FLAGS |\n"
        "       alert TITLE TEXT BUTTON WIDTH TYPE | measure\n");
    return 2;
}

int launch(BTranslator* translator, BRect rect, const char* title = "ICO Settings")
{
    BApplication app("application/x-vnd.marnoc-quorven-probe");
    if (LaunchTranslatorWindow(translator, title, rect) != B_OK) {
        translator->Release();
        return 1;
    }
    app.Run();
    return 0;
}

// The add-on stays loaded to the end: the window's view is its code.
int launch_addon(const char* path, const char* title)
{
    void* addon = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (addon == NULL) {
        fprintf(stderr, "launch_probe: %s\n", dlerror());
        return 2;
    }
    make_nth_translator_func make =
        (make_nth_translator_func)dlsym(addon, B_MAKE_NTH_TRANSLATOR_SYMBOL);
    BTranslator* translator = make != NULL ? make(0, 0, 0) : NULL;
    if (translator == NULL) {
        fprintf(stderr, "launch_probe: %s makes no translator\n", path);
        return 2;
    }
    return launch(translator, BRect(0, 0, 225, 175), title);
}

int show_window(uint32 flags)
{
    BApplication app("application/x-vnd.marnoc-quorven-probe");
    (new ProbeWindow(flags))->Show();
    app.Run();
    return 0;
}

int show_alert(char** argv)
{
    BApplication app("application/x-vnd.marnoc-quorven-probe");
    BAlert* alert = new BAlert(argv[0], argv[1], argv[2], NULL, NULL, (button_width)atoi(argv[3]),
        (alert_type)atoi(argv[4]));
    return alert->Go();
}

void print_font(const char* name, const BFont* font)
{
    font_height height;
    font->GetHeight(&height);
    printf("%s %g %g %g %g\n", name, height.ascent, height.descent, height.leading,
        font->StringWidth("Windows Icon Images"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "no-view") == 0)
        return launch(new ViewlessTranslator(), BRect(0, 0, 225, 175));
    if (argc == 6 && strcmp(argv[1], "rect") == 0) {
        BRect rect(atof(argv[2]), atof(argv[3]), atof(argv[4]), atof(argv[5]));
        return launch(new Quorven(), rect);
    }
    if (argc == 4 && strcmp(argv[1], "addon") == 0)
        return launch_addon(argv[2], argv[3]);
    if (argc == 3 && strcmp(argv[1], "window") == 0)
        return show_window((uint32)strtoul(argv[2], NULL, 0));
    if (argc == 7 && strcmp(argv[1], "alert") == 0)
        return show_alert(argv + 2);
    if (argc == 2 && strcmp(argv[1], "measure") == 0) {
        print_font("plain", be_plain_font);
        print_font("bold", be_bold_font);
        BFont larger(be_plain_font);
        larger.SetSize(13);
        print_font("plain13", &larger);
        return 0;
    }
    return usage();
}
