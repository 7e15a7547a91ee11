// The faulty add-on run as a program.
#include "ProgramInfo.h"

const ProgramInfo sProgramInfo = {
    "Faulty Settings",
    "application/x-vnd.marnoc-quorven-faulty",
    "FaultyAddOn",
    0x100,
    "Copyright 2026 Marnoc",
};
