// Status codes as names and words, and the system's errno values as status codes.
#include <Errors.h>

#include <errno.h>
#include <stddef.h>
#include <stdio.h>

namespace {

// Two constant tables drive everything here: one gives a status its name and description, the
// other turns an errno value into a status. The three lookups by status go through find_status,
// and each picks its own answer for a status without a row. The errno lookup scans its own table
// and falls back to a general input/output error. Nothing is changed after start, so calls need no
// order or lock.
struct StatusText {
    int32_t status;
    const char* name;
    const char* description;
};

// A status without a row here has no name, and its description tells only its sign. Descriptions
// may repeat, as for B_DONT_DO_THAT and B_UNSUPPORTED, so only the name tells such statuses apart.
const StatusText kStatusTexts[] = {
    {B_OK, "B_OK", "No error"},
    {B_ERROR, "B_ERROR", "General error"},
    {B_NO_MEMORY, "B_NO_MEMORY", "Out of memory"},
    {B_IO_ERROR, "B_IO_ERROR", "Input/output error"},
    {B_PERMISSION_DENIED, "B_PERMISSION_DENIED", "Permission denied"},
    {B_BAD_INDEX, "B_BAD_INDEX", "Index not in range"},
    {B_BAD_TYPE, "B_BAD_TYPE", "Bad argument type"},
    {B_BAD_VALUE, "B_BAD_VALUE", "Bad value"},
    {B_MISMATCHED_VALUES, "B_MISMATCHED_VALUES", "Mismatched values"},
    {B_NAME_NOT_FOUND, "B_NAME_NOT_FOUND", "Name not found"},
    {B_NAME_IN_USE, "B_NAME_IN_USE", "Name in use"},
    {B_TIMED_OUT, "B_TIMED_OUT", "Operation timed out"},
    {B_INTERRUPTED, "B_INTERRUPTED", "Interrupted"},
    {B_WOULD_BLOCK, "B_WOULD_BLOCK", "Operation would block"},
    {B_CANCELED, "B_CANCELED", "Operation canceled"},
    {B_NO_INIT, "B_NO_INIT", "Initialization failed"},
    {B_BUSY, "B_BUSY", "Device or resource busy"},
    {B_NOT_ALLOWED, "B_NOT_ALLOWED", "Operation not allowed"},
    {B_BAD_DATA, "B_BAD_DATA", "Bad data"},
    {B_DONT_DO_THAT, "B_DONT_DO_THAT", "Operation not supported"},
    {B_FILE_ERROR, "B_FILE_ERROR", "File error"},
    {B_FILE_NOT_FOUND, "B_FILE_NOT_FOUND", "File not found"},
    {B_FILE_EXISTS, "B_FILE_EXISTS", "File exists"},
    {B_ENTRY_NOT_FOUND, "B_ENTRY_NOT_FOUND", "No such file or directory"},
    {B_NAME_TOO_LONG, "B_NAME_TOO_LONG", "File or path name too long"},
    {B_NOT_A_DIRECTORY, "B_NOT_A_DIRECTORY", "Not a directory"},
    {B_DIRECTORY_NOT_EMPTY, "B_DIRECTORY_NOT_EMPTY", "Directory not empty"},
    {B_DEVICE_FULL, "B_DEVICE_FULL", "No space left on device"},
    {B_READ_ONLY_DEVICE, "B_READ_ONLY_DEVICE", "Read-only file system"},
    {B_IS_A_DIRECTORY, "B_IS_A_DIRECTORY", "Is a directory"},
    {B_NO_MORE_FDS, "B_NO_MORE_FDS", "Too many open files"},
    {B_CROSS_DEVICE_LINK, "B_CROSS_DEVICE_LINK", "Cross-device link"},
    {B_LINK_LIMIT, "B_LINK_LIMIT", "Too many symbolic links"},
    {B_BUSTED_PIPE, "B_BUSTED_PIPE", "Broken pipe"},
    {B_UNSUPPORTED, "B_UNSUPPORTED", "Operation not supported"},
    {B_PARTITION_TOO_SMALL, "B_PARTITION_TOO_SMALL", "Partition too small"},
    {B_FILE_TOO_LARGE, "B_FILE_TOO_LARGE", "File too large"},
    {B_NO_FREE_INODES, "B_NO_FREE_INODES", "No free inodes left on device"},
    {B_NO_TRANSLATOR, "B_NO_TRANSLATOR", "No translator found"},
    {B_ILLEGAL_DATA, "B_ILLEGAL_DATA", "Illegal data"},
    {B_NOT_INITIALIZED, "B_NOT_INITIALIZED", "Not initialized"},
    {B_BAD_HANDLER, "B_BAD_HANDLER", "Bad handler"},
    {B_NOT_A_MESSAGE, "B_NOT_A_MESSAGE", "Not a message"},
};

// Several errors may share one status: ENOSPC and EDQUOT both give B_DEVICE_FULL, so the original
// errno value cannot be recovered from the result.
struct ErrnoStatus {
    int error;
    int32_t status;
};

// Every errno value that has a status of its own; the others are B_IO_ERROR.
const ErrnoStatus kErrnoStatuses[] = {
    {0, B_OK},
    {ENOMEM, B_NO_MEMORY},
    {EACCES, B_PERMISSION_DENIED},
    {EPERM, B_PERMISSION_DENIED},
    {ENOENT, B_ENTRY_NOT_FOUND},
    {EEXIST, B_FILE_EXISTS},
    {ENAMETOOLONG, B_NAME_TOO_LONG},
    {ENOTDIR, B_NOT_A_DIRECTORY},
    {EISDIR, B_IS_A_DIRECTORY},
    {ENOTEMPTY, B_DIRECTORY_NOT_EMPTY},
    {ENOSPC, B_DEVICE_FULL},
    {EDQUOT, B_DEVICE_FULL},
    {EROFS, B_READ_ONLY_DEVICE},
    {EMFILE, B_NO_MORE_FDS},
    {ENFILE, B_NO_MORE_FDS},
    {EXDEV, B_CROSS_DEVICE_LINK},
    {ELOOP, B_LINK_LIMIT},
    {EPIPE, B_BUSTED_PIPE},
    {EFBIG, B_FILE_TOO_LARGE},
    {EINVAL, B_BAD_VALUE},
    {ESPIPE, B_BAD_VALUE},
    {EINTR, B_INTERRUPTED},
    {EBADF, B_FILE_ERROR},
    {EOPNOTSUPP, B_UNSUPPORTED},
    {EBUSY, B_BUSY},
};

// Scans from the top, so the first row would win if two had the same status. The result points
// into the constant table and is NULL when no row matches.
const StatusText* find_status(int32_t status)
{
    for (const StatusText& entry : kStatusTexts) {
        if (entry.status == status)
            return &entry;
    }
    return NULL;
}

} // namespace

// NULL for a status without a row; a caller that needs text in every case uses
// status_name_or_code.
extern "C" const char* status_name(int32_t status)
{
    const StatusText* entry = find_status(status);
    return entry != NULL ? entry->name : NULL;
}

// The result is either a constant string or code itself, so the caller's array must live as long
// as the result is used. The array is written only when the status has no name.
extern "C" const char* status_name_or_code(int32_t status, char code[16])
{
    if (const char* name = status_name(status))
        return name;
    // Eight digits with the prefix and the closing null take 11 of the 16 bytes. The cast prints a
    // negative status as its two's complement bits: -2 would give 0xfffffffe.
    snprintf(code, 16, "0x%08x", (unsigned)status);
    return code;
}

// Never NULL: a status without a row is described by its sign, negative values being errors.
extern "C" const char* status_description(int32_t status)
{
    const StatusText* entry = find_status(status);
    if (entry != NULL)
        return entry->description;
    return status < 0 ? "Unknown error" : "Not an error";
}

// Takes the errno value as an argument, so a caller must pass it before another call can overwrite
// errno.
int32_t status_from_errno(int error)
{
    for (const ErrnoStatus& entry : kErrnoStatuses) {
        if (entry.error == error)
            return entry.status;
    }
    return B_IO_ERROR;
}
