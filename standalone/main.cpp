// The add-on started as a program: the translator's settings in a window of their own.
#include <Application.h>

#include "ProgramInfo.h"
#include "Quorven.h"
#include "TranslatorWindow.h"

int main()
{
    BApplication app(QUORVEN_SIGNATURE);
    BRect rect(0, 0, 225, 175);
    BTranslator* translator = new Quorven();
    if (LaunchTranslatorWindow(translator, "ICO Settings", rect) != B_OK) {
        // The launch keeps no reference when it fails, so ours is still to give back.
        translator->Release();
        return 1;
    }
    app.Run();
    return 0;
}
