// Status codes. 0 is success, every error is negative.
#ifndef _ERRORS_H
#define _ERRORS_H

#include <stdint.h>

#define B_GENERAL_ERROR_BASE INT32_MIN
#define B_STORAGE_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x6000)
#define B_TRANSLATION_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x4800)
#define B_APP_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x2000)
#define B_INTERFACE_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x3000)

// Plain constants of one type, so that codes of different groups compare and mix freely.

constexpr int32_t B_NO_MEMORY = B_GENERAL_ERROR_BASE;
constexpr int32_t B_IO_ERROR = B_NO_MEMORY + 1;
constexpr int32_t B_PERMISSION_DENIED = B_NO_MEMORY + 2;
constexpr int32_t B_BAD_INDEX = B_NO_MEMORY + 3;
constexpr int32_t B_BAD_TYPE = B_NO_MEMORY + 4;
constexpr int32_t B_BAD_VALUE = B_NO_MEMORY + 5;
constexpr int32_t B_MISMATCHED_VALUES = B_NO_MEMORY + 6;
constexpr int32_t B_NAME_NOT_FOUND = B_NO_MEMORY + 7;
constexpr int32_t B_NAME_IN_USE = B_NO_MEMORY + 8;
constexpr int32_t B_TIMED_OUT = B_NO_MEMORY + 9;
constexpr int32_t B_INTERRUPTED = B_NO_MEMORY + 10;
constexpr int32_t B_WOULD_BLOCK = B_NO_MEMORY + 11;
constexpr int32_t B_CANCELED = B_NO_MEMORY + 12;
constexpr int32_t B_NO_INIT = B_NO_MEMORY + 13;
constexpr int32_t B_BUSY = B_NO_MEMORY + 14;
constexpr int32_t B_NOT_ALLOWED = B_NO_MEMORY + 15;
constexpr int32_t B_BAD_DATA = B_NO_MEMORY + 16;
constexpr int32_t B_DONT_DO_THAT = B_NO_MEMORY + 17;
constexpr int32_t B_ERROR = -1;
constexpr int32_t B_OK = 0;
constexpr int32_t B_NO_ERROR = 0;

constexpr int32_t B_FILE_ERROR = B_STORAGE_ERROR_BASE;
constexpr int32_t B_FILE_NOT_FOUND = B_FILE_ERROR + 1;
constexpr int32_t B_FILE_EXISTS = B_FILE_ERROR + 2;
constexpr int32_t B_ENTRY_NOT_FOUND = B_FILE_ERROR + 3;
constexpr int32_t B_NAME_TOO_LONG = B_FILE_ERROR + 4;
constexpr int32_t B_NOT_A_DIRECTORY = B_FILE_ERROR + 5;
constexpr int32_t B_DIRECTORY_NOT_EMPTY = B_FILE_ERROR + 6;
constexpr int32_t B_DEVICE_FULL = B_FILE_ERROR + 7;
constexpr int32_t B_READ_ONLY_DEVICE = B_FILE_ERROR + 8;
constexpr int32_t B_IS_A_DIRECTORY = B_FILE_ERROR + 9;
constexpr int32_t B_NO_MORE_FDS = B_FILE_ERROR + 10;
constexpr int32_t B_CROSS_DEVICE_LINK = B_FILE_ERROR + 11;
constexpr int32_t B_LINK_LIMIT = B_FILE_ERROR + 12;
constexpr int32_t B_BUSTED_PIPE = B_FILE_ERROR + 13;
constexpr int32_t B_UNSUPPORTED = B_FILE_ERROR + 14;
constexpr int32_t B_PARTITION_TOO_SMALL = B_FILE_ERROR + 15;
constexpr int32_t B_FILE_TOO_LARGE = B_FILE_ERROR + 16;
// This stand-in's own storage codes, apart from the platform's numbering.
constexpr int32_t B_NO_FREE_INODES = B_FILE_ERROR + 0x40;

constexpr int32_t B_NO_TRANSLATOR = B_TRANSLATION_ERROR_BASE;
constexpr int32_t B_ILLEGAL_DATA = B_NO_TRANSLATOR + 1;
constexpr int32_t B_NOT_INITIALIZED = B_NO_TRANSLATOR + 2;

constexpr int32_t B_BAD_REPLY = B_APP_ERROR_BASE;
constexpr int32_t B_DUPLICATE_REPLY = B_BAD_REPLY + 1;
constexpr int32_t B_MESSAGE_TO_SELF = B_BAD_REPLY + 2;
constexpr int32_t B_BAD_HANDLER = B_BAD_REPLY + 3;
constexpr int32_t B_ALREADY_RUNNING = B_BAD_REPLY + 4;
constexpr int32_t B_LAUNCH_FAILED = B_BAD_REPLY + 5;
constexpr int32_t B_AMBIGUOUS_APP_LAUNCH = B_BAD_REPLY + 6;
constexpr int32_t B_UNKNOWN_MIME_TYPE = B_BAD_REPLY + 7;
constexpr int32_t B_BAD_SCRIPT_SYNTAX = B_BAD_REPLY + 8;
constexpr int32_t B_LAUNCH_FAILED_NO_RESOLVE_LINK = B_BAD_REPLY + 9;
constexpr int32_t B_LAUNCH_FAILED_EXECUTABLE = B_BAD_REPLY + 10;
constexpr int32_t B_LAUNCH_FAILED_APP_NOT_FOUND = B_BAD_REPLY + 11;
constexpr int32_t B_LAUNCH_FAILED_APP_IN_TRASH = B_BAD_REPLY + 12;
constexpr int32_t B_LAUNCH_FAILED_NO_PREFERRED_APP = B_BAD_REPLY + 13;
constexpr int32_t B_LAUNCH_FAILED_FILES_APP_NOT_FOUND = B_BAD_REPLY + 14;
constexpr int32_t B_BAD_MIME_SNIFFER_RULE = B_BAD_REPLY + 15;
constexpr int32_t B_NOT_A_MESSAGE = B_BAD_REPLY + 16;

#ifdef __cplusplus
extern "C" {
#endif

// Symbolic name of a status code ("B_NO_TRANSLATOR"), or NULL when the code has none.
const char* status_name(int32_t status);

// The symbolic name of a status code, or, for a code without one, the code in hexadecimal
// ("0x80001234") written into code, which that call's answer then points at.
const char* status_name_or_code(int32_t status, char code[16]);

// A short English description of a status code; never NULL.
const char* status_description(int32_t status);

#ifdef __cplusplus
}

// The status that stands for a system errno value (ENOENT is B_ENTRY_NOT_FOUND, EFBIG
// B_FILE_TOO_LARGE, ...); values without a status of their own give B_IO_ERROR.
[[nodiscard]] int32_t status_from_errno(int error);
#endif

#endif
