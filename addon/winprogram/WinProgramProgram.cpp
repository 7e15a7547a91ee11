// The add-on run as a program: the "Windows Program Settings" window, the application's
// signature and what the program's resources say of it.
#include "ProgramInfo.h"

#include "WinProgramConfigView.h"
#include "WinProgramTranslator.h"

const ProgramInfo sProgramInfo = {
    "Windows Program Settings",
    "application/x-vnd.marnoc-quorven-winprogram",
    "WinProgramTranslator",
    WIN_PROGRAM_TRANSLATOR_VERSION,
    WIN_PROGRAM_TRANSLATOR_NOTICE,
};
