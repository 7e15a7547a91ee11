// A stream over a file descriptor, for files read in place and files written whole.
#include <DescriptorIO.h>

#include "../support/StreamSeek.h"

#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

// Reads, writes and resizes a file through a descriptor, with offsets counted from start, so a
// stream may begin partway into the file. ReadAt() and WriteAt() work at the offset they are given
// and leave position alone; Seek() moves it. The descriptor is closed at the end only if the
// object owns it.
BDescriptorIO::BDescriptorIO(int descriptor, bool owned, off_t start)
    : fd(descriptor), owned(owned), start(start), position(0), firstError(B_OK)
{
}

BDescriptorIO::~BDescriptorIO()
{
    if (owned && fd >= 0)
        close(fd);
}

// Remembers only the first failure but returns the present one.
status_t BDescriptorIO::Failed(int error)
{
    status_t status = status_from_errno(error);
    if (firstError == B_OK)
        firstError = status;
    return status;
}

ssize_t BDescriptorIO::ReadAt(off_t at, void* buffer, size_t size)
{
    // Compared by subtraction, because start + at could itself overflow.
    if (at < 0 || at > INT64_MAX - start)
        return B_BAD_VALUE;
    ssize_t got;
    do {
        got = pread(fd, buffer, size, start + at);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? Failed(errno) : got;
}

ssize_t BDescriptorIO::WriteAt(off_t at, const void* buffer, size_t size)
{
    if (at < 0 || at > INT64_MAX - start || size > (size_t)SSIZE_MAX ||
        (off_t)size > INT64_MAX - start - at)
        return B_BAD_VALUE;
    const char* bytes = static_cast<const char*>(buffer);
    size_t written = 0;
    // Continues after short writes: if 4 of 10 bytes are taken, the next call writes 6 at at + 4.
    // An error midway returns the error, not the count already written.
    while (written < size) {
        ssize_t put = pwrite(fd, bytes + written, size - written, start + at + (off_t)written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return Failed(errno);
        // No byte taken and no cause given: nothing to wait for, and no cause to name.
        if (put == 0)
            return Failed(EIO);
        written += (size_t)put;
    }
    return (ssize_t)written;
}

off_t BDescriptorIO::Seek(off_t offset, uint32 mode)
{
    off_t end = 0;
    if (mode == SEEK_END) {
        status_t status = GetSize(&end);
        if (status != B_OK)
            return status;
    }
    off_t target = BPrivate::resolve_seek(position, end, offset, mode);
    // A negative target is an error code, so position stays as it was.
    if (target >= 0)
        position = target;
    return target;
}

off_t BDescriptorIO::Position() const
{
    return position;
}

status_t BDescriptorIO::SetSize(off_t size)
{
    if (size < 0 || size > INT64_MAX - start)
        return B_BAD_VALUE;
    return ftruncate(fd, start + size) == 0 ? B_OK : Failed(errno);
}

// With start at 100, a file of 150 bytes has size 50 and one of 80 bytes has size 0. Errors here
// are returned without being kept in firstError.
status_t BDescriptorIO::GetSize(off_t* size) const
{
    if (size == NULL)
        return B_BAD_VALUE;
    struct stat info;
    if (fstat(fd, &info) != 0)
        return status_from_errno(errno);
    *size = info.st_size > start ? info.st_size - start : 0;
    return B_OK;
}
