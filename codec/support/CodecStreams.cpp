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

InPlaceReader::InPlaceReader(BPositionIO& stream, const BPositionIO& target) : InPlaceReader(stream)
{
    const uint8* targetData;
    size_t targetLength;
    const BPositionIO* behind = stream_behind(target);
    if (&stream == &target || behind == &stream) {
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

const BPositionIO* stream_behind(const BPositionIO& target)
{
    const BPositionIO* stream = &target;
    for (int32 passed = 0; stream != NULL; passed++) {
        const BWriteThroughFilter* filter = dynamic_cast<const BWriteThroughFilter*>(stream);
        if (filter == NULL)
            return stream;
        if (passed == kMostFilters)
            return NULL;
        stream = filter->WritesGoTo();
    }
    return NULL;
}

bool appends_in_place(const BPositionIO& target, size_t alignment)
{
    const BPositionIO* behind = stream_behind(target);
    if (behind == NULL || typeid(*behind) != typeid(BMallocIO))
        return false;
    const BMallocIO& malloced = static_cast<const BMallocIO&>(*behind);
    size_t length = malloced.BufferLength();
    return malloced.Position() == (off_t)length && length % alignment == 0;
}

uint8* append_in_place(BPositionIO& target, size_t size)
{
    BWriteThroughFilter* filters[kMostFilters];
    int32 count = 0;
    BPositionIO* stream = &target;
    while (BWriteThroughFilter* filter = dynamic_cast<BWriteThroughFilter*>(stream)) {
        if (count == kMostFilters)
            return NULL;
        filters[count++] = filter;
        stream = filter->WritesGoTo();
    }
    if (stream == NULL || typeid(*stream) != typeid(BMallocIO))
        return NULL;
    void* span;
    if (static_cast<BMallocIO*>(stream)->AppendUncleared(size, &span) != B_OK)
        return NULL;
    for (int32 i = 0; i < count; i++)
        filters[i]->NoteWrittenInPlace();
    return static_cast<uint8*>(span);
}

} // namespace Codec
