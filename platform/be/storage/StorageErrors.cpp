/*
 * Maps errno numbers to status codes through one stateless switch. Related errors share a code,
 * and a number not listed becomes B_IO_ERROR, so an unfamiliar failure is never mistaken for
 * success.
 */
#include "StorageErrors.h"

#include <errno.h>

status_t status_from_errno(int error)
{
    switch (error) {
    case 0:
        return B_OK;
    case ENOMEM:
        return B_NO_MEMORY;
    case EACCES:
    case EPERM:
        return B_PERMISSION_DENIED;
    case ENOENT:
        return B_ENTRY_NOT_FOUND;
    case EEXIST:
        return B_FILE_EXISTS;
    case ENAMETOOLONG:
        return B_NAME_TOO_LONG;
    case ENOTDIR:
        return B_NOT_A_DIRECTORY;
    case EISDIR:
        return B_IS_A_DIRECTORY;
    case ENOTEMPTY:
        return B_DIRECTORY_NOT_EMPTY;
    // An exhausted quota is reported like a full device.
    case ENOSPC:
    case EDQUOT:
        return B_DEVICE_FULL;
    case EROFS:
        return B_READ_ONLY_DEVICE;
    case EMFILE:
    case ENFILE:
        return B_NO_MORE_FDS;
    case EXDEV:
        return B_CROSS_DEVICE_LINK;
    case ELOOP:
        return B_LINK_LIMIT;
    case EPIPE:
        return B_BUSTED_PIPE;
    case EFBIG:
        return B_FILE_TOO_LARGE;
    // ESPIPE, a seek on something like a pipe, counts as a bad argument.
    case EINVAL:
    case ESPIPE:
        return B_BAD_VALUE;
    case EINTR:
        return B_INTERRUPTED;
    case EBADF:
        return B_FILE_ERROR;
    default:
        return B_IO_ERROR;
    }
}
