// Starts the settings window the way the add-on's program does, with a chosen translator
// and rectangle:
//   launch_probe no-view           a translator that makes no configuration view
//   launch_probe rect L T R B      the ICO translator, launched with that rectangle
#include <Application.h>
#include <Translator.h>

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

int usage()
{
    fprintf(stderr, "usage: launch_probe no-view | rect LEFT TOP RIGHT BOTTOM\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    BTranslator* translator = NULL;
    BRect rect(0, 0, 225, 175);
    if (argc == 2 && strcmp(argv[1], "no-view") == 0) {
        translator = new ViewlessTranslator();
    } else if (argc == 6 && strcmp(argv[1], "rect") == 0) {
        rect.Set(atof(argv[2]), atof(argv[3]), atof(argv[4]), atof(argv[5]));
        translator = new Quorven();
    } else {
        return usage();
    }
    BApplication app("application/x-vnd.marnoc-quorven-probe");
    if (LaunchTranslatorWindow(translator, "ICO Settings", rect) != B_OK) {
        translator->Release();
        return 1;
    }
    app.Run();
    return 0;
}
