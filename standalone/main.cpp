// An add-on started as a program: its translator's settings in a window of their own. The
// translator, the window's title and the application's signature are the add-on's.
#include <Application.h>
#include <TranslatorAddOn.h>

#include <errno.h>
#include <stdio.h>

#include "ProgramInfo.h"
#include "TranslatorWindow.h"

int main()
{
    BApplication app(sProgramInfo.signature);
    BRect rect(0, 0, 225, 175);
    // The add-on's own entry, as the roster would call it; the program is its only image.
    BTranslator* translator = make_nth_translator(0, 0, 0);
    if (translator == NULL) {
        fprintf(stderr, "%s: the add-on makes no translator\n", program_invocation_short_name);
        return 1;
    }
    if (LaunchTranslatorWindow(translator, sProgramInfo.windowTitle, rect) != B_OK) {
        // The launch keeps no reference when it fails, so ours is still to give back.
        translator->Release();
        return 1;
    }
    app.Run();
    return 0;
}
