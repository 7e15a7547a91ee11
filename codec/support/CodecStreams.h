// The stream calls every codec makes the same way: a record read in one call, a read at a
// position that reads on after a read that moves part (a stream may move fewer bytes than
// asked and then more, so one ReadAt does not settle what is there), a write that must take
// every byte, and the platform's memory streams read and appended to in place.
#ifndef CODEC_STREAMS_H
#define CODEC_STREAMS_H

#include <DataIO.h>
#include <SupportDefs.h>

#include "CodecResult.h"

namespace Codec {

// One Read of size bytes at the stream's position; true when exactly size arrived.
[[nodiscard]] inline bool read_record(BPositionIO& stream, void* record, size_t size)
{
    return stream.Read(record, size) == (ssize_t)size;
}

// The bytes from position to the stream's end (0 where the stream ends before it), or the
// stream's status where it cannot tell its size.
[[nodiscard]] inline status_t bytes_after(BPositionIO& stream, off_t position, uint64& size)
{
    off_t end;
    status_t status = stream.GetSize(&end);
    if (status != B_OK)
        return status;
    size = end > position ? (uint64)(end - position) : 0;
    return B_OK;
}

// Reads size bytes at position, reading on after a read that moves part; fewer only where
// the stream ends. A negative status of the stream is passed on.
[[nodiscard]] inline ssize_t read_at_fully(BPositionIO& stream, off_t position, void* buffer,
    size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t got =
            stream.ReadAt(position + (off_t)done, static_cast<uint8*>(buffer) + done, size - done);
        if (got < 0)
            return got;
        if (got == 0)
            break;
        done += (size_t)got;
    }
    return (ssize_t)done;
}

// The failure of a write of size bytes that moved written (a negative status, or part).
[[nodiscard]] Failure write_failure(ssize_t written, size_t size, status_t shortStatus,
    const char* what);

// One Write of size bytes. A negative status of the target is passed on without words; a
// target that takes part gives shortStatus, saying which part of what (what: "a pixel
// row", "the icon's header") it took. Inline, for the writes of every row.
[[nodiscard]] inline Result<> write_all(BPositionIO& target, const void* data, size_t size,
    status_t shortStatus, const char* what)
{
    ssize_t written = target.Write(data, size);
    if ((size_t)written == size)
        return Result<>();
    return write_failure(written, size, shortStatus, what);
}

// Room appended in place to the stream a target's writes reach: through each
// BWriteThroughFilter (at most kMostFilters of them, found once) to the stream behind it.
class InPlaceAppender {
public:
    static const int32 kMostFilters = 8;

    explicit InPlaceAppender(BPositionIO& target);
    // The stream behind the filters: target itself when it is no such filter, null past
    // kMostFilters.
    [[nodiscard]] const BPositionIO* Behind() const { return behind; }
    // Whether that stream is the platform's BMallocIO itself, standing at its end, where
    // room appended would be aligned to alignment (a power of two up to 16).
    [[nodiscard]] bool CanAppend(size_t alignment) const;
    // Room for size bytes appended to such a stream, which the caller must fill, each filter
    // on the way told of the write; null when the buffer cannot grow (or for any other
    // stream), which is then unchanged.
    [[nodiscard]] uint8* Append(size_t size);

private:
    BWriteThroughFilter* filters[kMostFilters];
    int32 filterCount = 0;
    BPositionIO* behind = NULL;
};

// Reads of a stream that is one of the platform's memory streams itself (a BMemoryIO or a
// BMallocIO, not a class made from one, whose Read could do anything), taken where the bytes
// lie: the same bytes, counts and positions as its Read, without the copy. Any other stream
// is not in place, and is read as usual.
class InPlaceReader {
public:
    explicit InPlaceReader(BPositionIO& stream);
    // A reader of stream that is not in place where the stream's bytes share memory with
    // those of the stream behind target, which writes to target could change or move.
    InPlaceReader(BPositionIO& stream, const InPlaceAppender& target);
    [[nodiscard]] bool IsInPlace() const { return inPlace; }
    // The bytes a Read of size would give from the position (got of them, fewer where the
    // stream ends), the position moved past them as that Read would move it.
    [[nodiscard]] const uint8* Take(size_t size, size_t& got);

private:
    BPositionIO& stream;
    bool inPlace;
    const uint8* data;
    size_t length;
};

} // namespace Codec

#endif
