// What a translator add-on says about itself when it runs as its settings program. Every
// add-on built as a program defines sProgramInfo beside its translator; the program's entry
// and the writer of the program's resources read it.
#ifndef PROGRAM_INFO_H
#define PROGRAM_INFO_H

#include <SupportDefs.h>

// The file type that every settings program's resources name.
#define QUORVEN_PROGRAM_FILE_TYPE "application/x-vnd.Be-elfexecutable"

struct ProgramInfo {
    // The settings window's title.
    const char* windowTitle;
    // The application's signature, which the resources carry as BEOS:APP_SIG.
    const char* signature;
    // The short text of the application's version record, and its long text's first word.
    const char* name;
    // The translator's version code: major << 8 | middle << 4 | minor.
    int32 version;
    // The maker's notice line, which ends the long text.
    const char* notice;
};

extern const ProgramInfo sProgramInfo;

#endif
