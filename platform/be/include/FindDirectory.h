// Well-known directories.
#ifndef _FIND_DIRECTORY_H
#define _FIND_DIRECTORY_H

#include <SupportDefs.h>

class BPath;

typedef enum {
    B_USER_DIRECTORY = 3000,
    B_USER_CONFIG_DIRECTORY = 3001,
    B_USER_ADDONS_DIRECTORY = 3002,
    B_USER_BOOT_DIRECTORY = 3003,
    B_USER_FONTS_DIRECTORY = 3004,
    B_USER_LIB_DIRECTORY = 3005,
    B_USER_SETTINGS_DIRECTORY = 3006,
    B_USER_DESKBAR_DIRECTORY = 3007,
} directory_which;

// B_USER_SETTINGS_DIRECTORY and B_USER_CONFIG_DIRECTORY are $XDG_CONFIG_HOME when it is
// an absolute path, else $HOME/.config when HOME is an absolute path; otherwise
// B_ENTRY_NOT_FOUND. B_USER_DIRECTORY is $HOME. With createIt the directory is made
// (with its parents) when missing. volume must be NULL.
[[nodiscard]] status_t find_directory(directory_which which, BPath* path, bool createIt = false,
    void* volume = NULL);

#endif
