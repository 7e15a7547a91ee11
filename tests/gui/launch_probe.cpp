// Starts windows the way the add-on's program does, with what the test chooses:
//   launch_probe no-view           the settings window for a translator without a view
//   launch_probe rect L T R B      the settings window for the ICO translator, launched
//                                  with that rectangle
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
#include <View.h>
#include <Window.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Quorven.h"
#include "TranslatorWindow.h"

namespace {

// A translator with nothing to offer, not even a view.
class ViewlessTranslator : public BTranslator {
public:
    const char* TranslatorName() const override { return "Viewless"; }
    const char* TranslatorInfo() const override { return "A translator without a view"; }
    int32 TranslatorVersion() const override { return 1; }
    const translation_format* InputFormats(int32* count) const override
    {
        *count = 0;
        return NULL;
    }
    const translation_format* OutputFormats(int32* count) const override
    {
        *count = 0;
        return NULL;
    }
    status_t Identify(BPositionIO*, const translation_format*, BMessage*, translator_info*,
        uint32) override
    {
        return B_NO_TRANSLATOR;
    }
    status_t Translate(BPositionIO*, const translator_info*, BMessage*, uint32,
        BPositionIO*) override
    {
        return B_NO_TRANSLATOR;
    }
};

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
    fprintf(stderr, "usage: launch_probe no-view | rect LEFT TOP RIGHT BOTTOM | window FLAGS |\n"
                    "       alert TITLE TEXT BUTTON WIDTH TYPE | measure\n");
    return 2;
}

int launch(BTranslator* translator, BRect rect)
{
    BApplication app("application/x-vnd.marnoc-quorven-probe");
    if (LaunchTranslatorWindow(translator, "ICO Settings", rect) != B_OK) {
        translator->Release();
        return 1;
    }
    app.Run();
    return 0;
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
    BAlert* alert = new BAlert(argv[0], argv[1], argv[2], NULL, NULL,
        (button_width)atoi(argv[3]), (alert_type)atoi(argv[4]));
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
