// The add-on run as a program: the "ICO Settings" window, the application's signature and
// what the program's resources say of it.
#include "ProgramInfo.h"

#include "ConfigView.h"
#include "Quorven.h"

const ProgramInfo sProgramInfo = {
    "ICO Settings",
    "application/x-vnd.marnoc-quorven",
    "Quorven",
    QUORVEN_VERSION,
    QUORVEN_NOTICE,
};
