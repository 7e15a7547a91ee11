// The add-on run as a program: the "Icon Set Settings" window, the application's signature
// and what the program's resources say of it.
#include "ProgramInfo.h"

#include "IconSetConfigView.h"
#include "IconSetTranslator.h"

const ProgramInfo sProgramInfo = {
    "Icon Set Settings",
    "application/x-vnd.marnoc-quorven-iconset",
    "IconSetTranslator",
    ICON_SET_TRANSLATOR_VERSION,
    ICON_SET_TRANSLATOR_NOTICE,
};
