// The add-on run as a program: the "Animated Cursor Settings" window, the application's
// signature and what the program's resources say of it.
#include "ProgramInfo.h"

#include "AniCursorConfigView.h"
#include "AniCursorTranslator.h"

const ProgramInfo sProgramInfo = {
    "Animated Cursor Settings",
    "application/x-vnd.marnoc-quorven-anicursor",
    "AniCursorTranslator",
    ANI_CURSOR_TRANSLATOR_VERSION,
    ANI_CURSOR_TRANSLATOR_NOTICE,
};
