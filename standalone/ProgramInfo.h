// What the settings program says about itself.
#ifndef PROGRAM_INFO_H
#define PROGRAM_INFO_H

#define QUORVEN_SIGNATURE "application/x-vnd.marnoc-quorven"
#define QUORVEN_FILE_TYPE "application/x-vnd.Be-elfexecutable"
#define QUORVEN_PROGRAM_NAME "Quorven"
#define QUORVEN_VERSION_TEXT "0.1.0"

#endif
