// errno values as status codes, and status codes as message text.

#include "Status.h"

#include <Errors.h>

#include <errno.h>
#include <stdio.h>
#include <sys/statvfs.h>

namespace {

struct ErrnoStatus {
    int error;
    status_t status;
};

const ErrnoStatus kErrnoStatuses[] = {
    {ENOMEM, B_NO_MEMORY},
    {EACCES, B_PERMISSION_DENIED},
    {EPERM, B_PERMISSION_DENIED},
    {ENOENT, B_ENTRY_NOT_FOUND},
    {EEXIST, B_FILE_EXISTS},
    {ENAMETOOLONG, B_NAME_TOO_LONG},
    {ENOTDIR, B_NOT_A_DIRECTORY},
    {EISDIR, B_IS_A_DIRECTORY},
    {ENOSPC, B_DEVICE_FULL},
    {EDQUOT, B_DEVICE_FULL},
    {EROFS, B_READ_ONLY_DEVICE},
    {EMFILE, B_NO_MORE_FDS},
    {ENFILE, B_NO_MORE_FDS},
    {EXDEV, B_CROSS_DEVICE_LINK},
    {ELOOP, B_LINK_LIMIT},
    {EPIPE, B_BUSTED_PIPE},
    {EINVAL, B_BAD_VALUE},
    {ESPIPE, B_BAD_VALUE},
    {EINTR, B_INTERRUPTED},
    {EBADF, B_FILE_ERROR},
    {EOPNOTSUPP, B_UNSUPPORTED},
    {EBUSY, B_BUSY},
    {EFBIG, B_FILE_TOO_LARGE},
};

} // namespace

// The first matching row wins. An errno without a row, such as EIO, becomes B_IO_ERROR, and 0
// becomes B_OK.
status_t status_for_errno(int error)
{
    for (const ErrnoStatus& entry : kErrnoStatuses) {
        if (entry.error == error)
            return entry.status;
    }
    return error == 0 ? B_OK : B_IO_ERROR;
}

status_t status_for_create_errno(int error, int directory)
{
    // ENOSPC and EDQUOT do not tell blocks from inodes, so the file system is asked. One that
    // reports no inode total (f_files 0) also shows 0 available, which must not count as running
    // out: it gives B_DEVICE_FULL, as does a failed fstatvfs.
    struct statvfs info;
    if ((error == ENOSPC || error == EDQUOT) && directory >= 0 && fstatvfs(directory, &info) == 0 &&
        info.f_files > 0 && info.f_favail == 0)
        return B_NO_FREE_INODES;
    return status_for_errno(error);
}

std::string status_label_name(status_t status)
{
    char code[16];
    // The string is built while code still exists, so a result that points into that buffer is
    // copied in time.
    return status_name_or_code(status, code);
}

std::string status_label(status_t status)
{
    return std::string(status_description(status)) + " (" + status_label_name(status) + ")";
}
