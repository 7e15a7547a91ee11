#include <DataIO.h>

#include "StreamSeek.h"

#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

BDataIO::BDataIO() {}
BDataIO::~BDataIO() {}

ssize_t BDataIO::Read(void*, size_t)
{
    return B_NOT_ALLOWED;
}

ssize_t BDataIO::Write(const void*, size_t)
{
    return B_NOT_ALLOWED;
}

status_t BDataIO::ReadExactly(void* buffer, size_t size, size_t* bytesRead)
{
    uint8* out = static_cast<uint8*>(buffer);
    size_t done = 0;
    status_t status = B_OK;
    while (done < size) {
        ssize_t got = Read(out + done, size - done);
        if (got < 0) {
            status = got;
            break;
        }
        if (got == 0) {
            status = B_IO_ERROR;
            break;
        }
        done += got;
    }
    if (bytesRead != NULL)
        *bytesRead = done;
    return status;
}

status_t BDataIO::WriteExactly(const void* buffer, size_t size, size_t* bytesWritten)
{
    const uint8* in = static_cast<const uint8*>(buffer);
    size_t done = 0;
    status_t status = B_OK;
    while (done < size) {
        ssize_t put = Write(in + done, size - done);
        if (put < 0) {
            status = put;
            break;
        }
        if (put == 0) {
            status = B_IO_ERROR;
            break;
        }
        done += put;
    }
    if (bytesWritten != NULL)
        *bytesWritten = done;
    return status;
}

BPositionIO::BPositionIO() {}
BPositionIO::~BPositionIO() {}

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
    off_t position = Position();
    if (position < 0)
        return position;
    ssize_t got = ReadAt(position, buffer, size);
    if (got > 0)
        Seek(position + got, SEEK_SET);
    return got;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
    off_t position = Position();
    if (position < 0)
        return position;
    ssize_t put = WriteAt(position, buffer, size);
    if (put > 0)
        Seek(position + put, SEEK_SET);
    return put;
}

status_t BPositionIO::SetSize(off_t)
{
    return B_ERROR;
}

status_t BPositionIO::GetSize(off_t* size) const
{
    if (size == NULL)
        return B_BAD_VALUE;
    // The end is where a seek to it lands; the position is put back afterwards.
    BPositionIO* self = const_cast<BPositionIO*>(this);
    off_t position = Position();
    if (position < 0)
        return position;
    off_t end = self->Seek(0, SEEK_END);
    self->Seek(position, SEEK_SET);
    if (end < 0)
        return end;
    *size = end;
    return B_OK;
}

namespace {

// Largest count of bytes one call may move, so that results fit in ssize_t.
const size_t kMaxTransfer = SSIZE_MAX;

// From this size on, glibc's memcpy copies with "rep movsb", which runs up to thirty times
// slower when the destination lies 1 to 63 bytes past the source modulo 4096 (the processor
// takes each load for one that depends on a store just made, comparing the low 12 address
// bits only); back-to-back heap blocks land there.
const size_t kAliasedCopyBytes = 4096;
const uintptr_t kAliasWindow = 64;
const size_t kBlockBytes = 64;

// memcpy, except that a large copy whose destination sits in the aliasing window runs
// backward in blocks: each load then follows only stores to higher addresses.
void copy_bytes(void* to, const void* from, size_t size)
{
    uintptr_t distance = ((uintptr_t)to - (uintptr_t)from) % 4096;
    if (size < kAliasedCopyBytes || distance == 0 || distance >= kAliasWindow) {
        memcpy(to, from, size);
        return;
    }
    uint8* out = static_cast<uint8*>(to);
    const uint8* in = static_cast<const uint8*>(from);
    size_t end = size;
    for (; end >= kBlockBytes; end -= kBlockBytes)
        memcpy(out + end - kBlockBytes, in + end - kBlockBytes, kBlockBytes);
    memcpy(out, in, end);
}

// A memory stream's Read and Write: as BPositionIO's, without asking the virtual Position
// and Seek for what is a member here. The position moves by what the call moved.
ssize_t advance(off_t& position, ssize_t moved)
{
    if (moved > 0)
        position += moved;
    return moved;
}

// Copies what lies at at of the length bytes of data; what a memory stream's ReadAt does.
ssize_t read_bytes(const char* data, size_t length, off_t at, void* out, size_t size)
{
    if ((out == NULL && size != 0) || at < 0)
        return B_BAD_VALUE;
    if ((uint64)at >= length)
        return 0;
    size_t available = length - (size_t)at;
    size_t count = size < available ? size : available;
    if (count > kMaxTransfer)
        count = kMaxTransfer;
    // A zero-byte read may come with a null buffer, which memcpy must never see.
    if (count == 0)
        return 0;
    copy_bytes(out, data + at, count);
    return count;
}

} // namespace

off_t BPrivate::resolve_seek(off_t current, off_t end, off_t offset, uint32 mode)
{
    off_t base;
    switch (mode) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = current;
        break;
    case SEEK_END:
        base = end;
        break;
    default:
        return B_BAD_VALUE;
    }
    off_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        return B_BAD_VALUE;
    return target;
}

BMemoryIO::BMemoryIO(void* data, size_t length)
    : readOnly(false), buffer(static_cast<char*>(data)), length(length), bufferSize(length),
      position(0)
{
}

BMemoryIO::BMemoryIO(const void* data, size_t length)
    : readOnly(true), buffer(static_cast<char*>(const_cast<void*>(data))), length(length),
      bufferSize(length), position(0)
{
}

BMemoryIO::~BMemoryIO() {}

ssize_t BMemoryIO::Read(void* out, size_t size)
{
    return advance(position, ReadAt(position, out, size));
}

ssize_t BMemoryIO::Write(const void* in, size_t size)
{
    return advance(position, WriteAt(position, in, size));
}

ssize_t BMemoryIO::ReadAt(off_t at, void* out, size_t size)
{
    return read_bytes(buffer, length, at, out, size);
}

ssize_t BMemoryIO::WriteAt(off_t at, const void* in, size_t size)
{
    if (readOnly)
        return B_NOT_ALLOWED;
    if ((in == NULL && size != 0) || at < 0)
        return B_BAD_VALUE;
    if ((uint64)at >= bufferSize)
        return 0;
    size_t room = bufferSize - (size_t)at;
    size_t count = size < room ? size : room;
    if (count > kMaxTransfer)
        count = kMaxTransfer;
    if (count == 0)
        return 0;
    copy_bytes(buffer + at, in, count);
    if ((size_t)at + count > length)
        length = (size_t)at + count;
    return count;
}

off_t BMemoryIO::Seek(off_t offset, uint32 mode)
{
    off_t target = BPrivate::resolve_seek(position, length, offset, mode);
    if (target < 0)
        return target;
    position = target;
    return position;
}

off_t BMemoryIO::Position() const
{
    return position;
}

status_t BMemoryIO::SetSize(off_t size)
{
    if (readOnly)
        return B_NOT_ALLOWED;
    if (size < 0 || (uint64)size > bufferSize)
        return B_ERROR;
    length = (size_t)size;
    return B_OK;
}

const void* BMemoryIO::Buffer() const
{
    return buffer;
}

size_t BMemoryIO::BufferLength() const
{
    return length;
}

namespace {

const size_t kDefaultBlockSize = 256;
// The first allocation holds a small image's whole bitmap stream.
const size_t kFirstAllocation = 4096;
// The largest buffer a thread keeps for its next BMallocIO.
const size_t kMaxKeptBuffer = 4 << 20;

// The buffer of the last BMallocIO that ended on this thread, for the next one to start
// with: a conversion that writes into a fresh BMallocIO each time then reuses warm memory
// instead of growing a new buffer, and glibc, which returns the top of its heap to the
// kernel when enough of it is free, cannot make every such conversion fault its pages in
// again.
class KeptBuffer {
public:
    ~KeptBuffer() { free(data); }

    // Hands over the kept buffer, if any, and its size.
    char* Take(size_t& size)
    {
        char* taken = data;
        size = this->size;
        data = NULL;
        this->size = 0;
        return taken;
    }

    // Keeps buffer when it is no larger than kMaxKeptBuffer and larger than the one kept;
    // frees the other one.
    void Offer(char* buffer, size_t bufferSize)
    {
        if (buffer == NULL)
            return;
        if (bufferSize > kMaxKeptBuffer || bufferSize <= size) {
            free(buffer);
            return;
        }
        free(data);
        data = buffer;
        size = bufferSize;
    }

private:
    char* data = NULL;
    size_t size = 0;
};

thread_local KeptBuffer sKeptBuffer;

} // namespace

BMallocIO::BMallocIO()
    : blockSize(kDefaultBlockSize), mallocSize(0), length(0), data(NULL), position(0)
{
}

BMallocIO::~BMallocIO()
{
    sKeptBuffer.Offer(data, mallocSize);
}

status_t BMallocIO::Reserve(size_t size)
{
    if (size <= mallocSize)
        return B_OK;
    if (data == NULL) {
        data = sKeptBuffer.Take(mallocSize);
        if (size <= mallocSize)
            return B_OK;
    }
    // Double at least, in whole blocks, so that appending stays linear with few copies.
    size_t wanted = size;
    if (mallocSize <= SIZE_MAX / 2 && 2 * mallocSize > wanted)
        wanted = 2 * mallocSize;
    if (wanted < kFirstAllocation)
        wanted = kFirstAllocation;
    if (wanted > SIZE_MAX - blockSize)
        return B_NO_MEMORY;
    wanted = (wanted + blockSize - 1) / blockSize * blockSize;
    char* grown = static_cast<char*>(realloc(data, wanted));
    if (grown == NULL)
        return B_NO_MEMORY;
    data = grown;
    mallocSize = wanted;
    return B_OK;
}

ssize_t BMallocIO::Read(void* out, size_t size)
{
    return advance(position, ReadAt(position, out, size));
}

ssize_t BMallocIO::Write(const void* in, size_t size)
{
    return advance(position, WriteAt(position, in, size));
}

ssize_t BMallocIO::ReadAt(off_t at, void* out, size_t size)
{
    return read_bytes(data, length, at, out, size);
}

ssize_t BMallocIO::WriteAt(off_t at, const void* in, size_t size)
{
    if ((in == NULL && size != 0) || at < 0)
        return B_BAD_VALUE;
    if (size == 0)
        return 0;
    // Appending within the buffer, which is what nearly every write does.
    if ((uint64)at == length && size <= mallocSize - length) {
        copy_bytes(data + length, in, size);
        length += size;
        return size;
    }
    if (size > kMaxTransfer)
        size = kMaxTransfer;
    uint64 end;
    status_t status = ReserveThrough((uint64)at, size, &end);
    if (status != B_OK)
        return status;
    if ((uint64)at > length) // writing past the end leaves a gap of zeros
        memset(data + length, 0, (size_t)at - length);
    copy_bytes(data + at, in, size);
    if (end > length)
        length = (size_t)end;
    return size;
}

off_t BMallocIO::Seek(off_t offset, uint32 mode)
{
    off_t target = BPrivate::resolve_seek(position, length, offset, mode);
    if (target < 0)
        return target;
    position = target;
    return position;
}

off_t BMallocIO::Position() const
{
    return position;
}

status_t BMallocIO::SetSize(off_t size)
{
    if (size < 0 || (uint64)size > SSIZE_MAX)
        return B_BAD_VALUE;
    status_t status = Reserve((size_t)size);
    if (status != B_OK)
        return status;
    if ((size_t)size > length)
        memset(data + length, 0, (size_t)size - length);
    length = (size_t)size;
    return B_OK;
}

void BMallocIO::SetBlockSize(size_t newBlockSize)
{
    blockSize = newBlockSize > 0 ? newBlockSize : 1;
}

const void* BMallocIO::Buffer() const
{
    return data;
}

size_t BMallocIO::BufferLength() const
{
    return length;
}

status_t BMallocIO::ReserveThrough(uint64 at, size_t size, uint64* end)
{
    if (__builtin_add_overflow(at, (uint64)size, end) || *end > SSIZE_MAX)
        return B_NO_MEMORY;
    return Reserve((size_t)*end);
}

status_t BMallocIO::AppendUncleared(size_t size, void** span)
{
    if (span == NULL)
        return B_BAD_VALUE;
    if (position < 0 || (uint64)position != length)
        return B_NOT_ALLOWED;
    uint64 end;
    status_t status = ReserveThrough((uint64)length, size, &end);
    if (status != B_OK)
        return status;
    *span = data + length;
    length = (size_t)end;
    position = (off_t)end;
    return B_OK;
}
