// Writing in order to a descriptor that cannot seek, behind a buffer a writer may go back in.
#include "SequentialOutput.h"

#include "../support/StreamSeek.h"

#include <errno.h>
#include <unistd.h>

// Bytes gather in a memory stream until its length passes the limit or Finish is called. Spill
// then sends them all to the descriptor, and from there on WriteAt hands its data straight to
// Send. The first failed write is kept in firstError, which refuses all later writes. Finish must
// come before destruction, because the destructor sends nothing.
SequentialOutput::SequentialOutput(int descriptor, size_t holdLimit)
    : fd(descriptor), holdLimit(holdLimit), spilled(false), sent(0), position(0), firstError(B_OK)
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
        // A write that moves no bytes counts as a failure too, or the loop might never end.
        if (put <= 0) {
            if (firstError == B_OK)
                firstError = put < 0 ? status_from_errno(errno) : B_IO_ERROR;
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
    // Nothing was sent before this, so after a full send the count equals the held length and
    // offsets carry on unbroken.
    status_t status = Send(held.Buffer(), held.BufferLength());
    (void)held.SetSize(0); // shrinking a heap stream cannot fail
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
    // With a limit of 10 and 8 bytes held, 4 more at offset 8 make 12 and spill; the next write
    // must be at 12.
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
    off_t target = BPrivate::resolve_seek(position, end, offset, mode);
    if (target >= 0)
        position = target;
    return target;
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
