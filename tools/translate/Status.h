// Status codes for the system calls that the command makes itself, and the text that its
// messages give for a status.
#ifndef TRANSLATE_STATUS_H
#define TRANSLATE_STATUS_H

#include <SupportDefs.h>

#include <string>

// The status for an errno value.
status_t status_for_errno(int error);

// As status_for_errno, but a file system that is out of inodes rather than blocks gives
// B_NO_FREE_INODES; directory is any descriptor on that file system.
status_t status_for_create_errno(int error, int directory);

// The description and the name of a status, as messages show it: "Bad value (B_BAD_VALUE)".
std::string status_label(status_t status);

// The name alone, or the code in hexadecimal when it has none.
std::string status_label_name(status_t status);

#endif
