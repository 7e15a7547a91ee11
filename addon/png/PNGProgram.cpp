// The add-on run as a program: the "PNG Settings" window, the application's signature and
// what the program's resources say of it.
#include "ProgramInfo.h"

#include "PNGConfigView.h"
#include "PNGTranslator.h"

const ProgramInfo sProgramInfo = {
    "PNG Settings",
    "application/x-vnd.marnoc-quorven-png",
    "PNGTranslator",
    PNG_TRANSLATOR_VERSION,
    PNG_TRANSLATOR_NOTICE,
};
