#include "CodecStreams.h"

#include <stdint.h>
#include <stdio.h>

#include <typeinfo>

namespace Codec {

Failure write_failure(ssize_t written, size_t size, status_t shortStatus, const char* what)
{
    if (written < 0)
        return Failure((status_t)written);
    return Failure(shortStatus, "the target took %s of the %s of %s", grouped((uint64)written).text,
        byte_count(size).text, what);
}

namespace {

// The bytes of a stream that is one of the platform's memory streams itself, or false.
bool memory_bytes(const BPositionIO& stream, const uint8*& data, size_t& length)
{
    // The exact class: a class made from a memory stream may read otherwise.
    const std::type_info& type = typeid(stream);
    if (type == typeid(BMemoryIO)) {
        const BMemoryIO& memory = static_cast<const BMemoryIO&>(stream);
        data = static_cast<const uint8*>(memory.Buffer());
        length = memory.BufferLength();
        return true;
    }
    if (type == typeid(BMallocIO)) {
        const BMallocIO& malloced = static_cast<const BMallocIO&>(stream);
        data = static_cast<const uint8*>(malloced.Buffer());
        length = malloced.BufferLength();
        return true;
    }
    return false;
}

} // namespace

InPlaceReader::InPlaceReader(BPositionIO& stream)
    : stream(stream), inPlace(false), data(NULL), length(0)
{
    inPlace = memory_bytes(stream, data, length);
}

InPlaceReader::InPlaceReader(BPositionIO& stream, const InPlaceAppender& target)
    : InPlaceReader(stream)
{
    const uint8* targetData;
    size_t targetLength;
    const BPositionIO* behind = target.Behind();
    if (behind == &stream) {
        inPlace = false;
        return;
    }
    if (!inPlace || behind == NULL || !memory_bytes(*behind, targetData, targetLength))
        return;
    // Compared as addresses: the two buffers are unrelated objects.
    uintptr_t begin = (uintptr_t)data, end = begin + length;
    uintptr_t targetBegin = (uintptr_t)targetData, targetEnd = targetBegin + targetLength;
    if (begin < targetEnd && targetBegin < end)
        inPlace = false;
}

const uint8* InPlaceReader::Take(size_t size, size_t& got)
{
    // A memory stream's position is never negative, and a Read past its end moves nothing.
    off_t position = stream.Position();
    size_t available = (uint64)position < length ? length - (size_t)position : 0;
    got = size < available ? size : available;
    if (got > 0)
        (void)stream.Seek(position + (off_t)got, SEEK_SET);
    return data + (got > 0 ? (size_t)position : 0);
}

InPlaceAppender::InPlaceAppender(BPositionIO& target)
{
    BPositionIO* stream = &target;
    // A heap stream, the common target, is known by its class alone.
    while (typeid(*stream) != typeid(BMallocIO)) {
        BWriteThroughFilter* filter = dynamic_cast<BWriteThroughFilter*>(stream);
        if (filter == NULL)
            break;
        if (filterCount == kMostFilters || filter->WritesGoTo() == NULL)
            return;
        filters[filterCount++] = filter;
        stream = filter->WritesGoTo();
    }
    behind = stream;
}

bool InPlaceAppender::CanAppend(size_t alignment) const
{
    if (behind == NULL || typeid(*behind) != typeid(BMallocIO))
        return false;
    const BMallocIO& malloced = static_cast<const BMallocIO&>(*behind);
    size_t length = malloced.BufferLength();
    return malloced.Position() == (off_t)length && length % alignment == 0;
}

uint8* InPlaceAppender::Append(size_t size)
{
    if (behind == NULL || typeid(*behind) != typeid(BMallocIO))
        return NULL;
    void* span;
    if (static_cast<BMallocIO*>(behind)->AppendUncleared(size, &span) != B_OK)
        return NULL;
    for (int32 i = 0; i < filterCount; i++)
        filters[i]->NoteWrittenInPlace();
    return static_cast<uint8*>(span);
}

} // namespace Codec
