// Streams over file descriptors, for the command's inputs and outputs.

#include "DescriptorIO.h"

#include "Status.h"

#include <Errors.h>

#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The position that a seek asks for, or a negative status.
off_t seek_target(off_t position, off_t end, off_t offset, uint32 mode)
{
    off_t base;
    switch (mode) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = position;
        break;
    case SEEK_END:
        base = end;
        if (base < 0)
            return base;
        break;
    default:
        return B_BAD_VALUE;
    }
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        return B_BAD_VALUE;
    return base + offset;
}

// Moves position where a seek of offset from mode lands, unless that is before 0 or
// overflows; the new position, or a negative status.
off_t seek_position(off_t& position, off_t end, off_t offset, uint32 mode)
{
    off_t target = seek_target(position, end, offset, mode);
    if (target >= 0)
        position = target;
    return target;
}

} // namespace

DescriptorIO::DescriptorIO(int fd, bool owned, off_t start)
    : fd(fd), owned(owned), start(start), position(0), firstError(B_OK)
{
}

DescriptorIO::~DescriptorIO()
{
    if (owned && fd >= 0)
        close(fd);
}

status_t DescriptorIO::Failed(int error)
{
    status_t status = status_for_errno(error);
    if (firstError == B_OK)
        firstError = status;
    return status;
}

ssize_t DescriptorIO::ReadAt(off_t at, void* buffer, size_t size)
{
    if (at < 0 || at > INT64_MAX - start)
        return B_BAD_VALUE;
    ssize_t got;
    do {
        got = pread(fd, buffer, size, start + at);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? Failed(errno) : got;
}

// Every byte is written, or the write fails with the system's cause: a disk that fills or a
// file-size limit reached part way is a failure of this stream, not a short count for the
// translator to take for something else.
ssize_t DescriptorIO::WriteAt(off_t at, const void* buffer, size_t size)
{
    if (at < 0 || at > INT64_MAX - start || size > (size_t)SSIZE_MAX ||
        (off_t)size > INT64_MAX - start - at)
        return B_BAD_VALUE;
    const char* bytes = static_cast<const char*>(buffer);
    size_t written = 0;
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

off_t DescriptorIO::Seek(off_t offset, uint32 mode)
{
    off_t end = 0;
    if (mode == SEEK_END) {
        status_t status = GetSize(&end);
        if (status != B_OK)
            return status;
    }
    return seek_position(position, end, offset, mode);
}

off_t DescriptorIO::Position() const
{
    return position;
}

status_t DescriptorIO::SetSize(off_t size)
{
    if (size < 0 || size > INT64_MAX - start)
        return B_BAD_VALUE;
    return ftruncate(fd, start + size) == 0 ? B_OK : Failed(errno);
}

status_t DescriptorIO::GetSize(off_t* size) const
{
    if (size == NULL)
        return B_BAD_VALUE;
    struct stat info;
    if (fstat(fd, &info) != 0)
        return status_for_errno(errno);
    *size = info.st_size > start ? info.st_size - start : 0;
    return B_OK;
}

SequentialOutput::SequentialOutput(int fd, size_t holdLimit)
    : fd(fd), holdLimit(holdLimit), spilled(false), sent(0), position(0), firstError(B_OK)
{
}

SequentialOutput::~SequentialOutput() {}

status_t SequentialOutput::Send(const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = write(fd, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (firstError == B_OK)
                firstError = put < 0 ? status_for_errno(errno) : B_IO_ERROR;
            return firstError;
        }
        bytes += put;
        size -= (size_t)put;
        sent += put;
    }
    return B_OK;
}

status_t SequentialOutput::Spill()
{
    spilled = true;
    status_t status = Send(held.Buffer(), held.BufferLength());
    held.SetSize(0);
    return status;
}

ssize_t SequentialOutput::ReadAt(off_t at, void* buffer, size_t size)
{
    if (spilled)
        return B_NOT_ALLOWED;
    return held.ReadAt(at, buffer, size);
}

ssize_t SequentialOutput::WriteAt(off_t at, const void* buffer, size_t size)
{
    if (firstError != B_OK)
        return firstError;
    if (spilled) {
        if (at != sent)
            return B_NOT_ALLOWED;
        status_t status = Send(buffer, size);
        return status != B_OK ? (ssize_t)status : (ssize_t)size;
    }
    ssize_t put = held.WriteAt(at, buffer, size);
    if (put >= 0 && held.BufferLength() > holdLimit) {
        status_t status = Spill();
        if (status != B_OK)
            return status;
    }
    return put;
}

off_t SequentialOutput::Seek(off_t offset, uint32 mode)
{
    off_t end = spilled ? sent : (off_t)held.BufferLength();
    return seek_position(position, end, offset, mode);
}

off_t SequentialOutput::Position() const
{
    return position;
}

status_t SequentialOutput::Finish()
{
    if (firstError != B_OK || spilled)
        return firstError;
    return Spill();
}
