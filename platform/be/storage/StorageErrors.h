// Translation of the system's errno values into status codes.
#ifndef STORAGE_ERRORS_H
#define STORAGE_ERRORS_H

#include <SupportDefs.h>

[[nodiscard]] status_t status_from_errno(int error);

#endif
