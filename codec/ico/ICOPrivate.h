// Helpers that the codec's source units share and nobody else sees: heap buffers owned by a
// scope, the one idiom by which sizes taken from a stream are computed, and record reads.
#ifndef ICO_PRIVATE_H
#define ICO_PRIVATE_H

#include <stdlib.h>

#include <memory>

#include <DataIO.h>
#include <SupportDefs.h>

namespace ICO {

struct FreeDeleter {
    void operator()(void* memory) const { free(memory); }
};

// A malloc'ed buffer, freed when the owning scope ends on any path.
typedef std::unique_ptr<uint8[], FreeDeleter> HeapBuffer;

// The largest buffer the codec asks the heap for in one piece.
const uint64 kMaxBufferBytes = (uint64)1 << 33;

// a * b, computed in 64 bits; false when it overflows or exceeds kMaxBufferBytes.
[[nodiscard]] inline bool checked_product(uint64 a, uint64 b, uint64& product)
{
    if (__builtin_mul_overflow(a, b, &product))
        return false;
    return product <= kMaxBufferBytes;
}

// A buffer of size bytes; null when the heap refuses. A size of 0 still gets a block of its
// own, so no path depends on what the heap does with malloc(0).
[[nodiscard]] inline HeapBuffer allocate_buffer(uint64 size)
{
    if (size > kMaxBufferBytes)
        return HeapBuffer();
    return HeapBuffer(static_cast<uint8*>(malloc(size == 0 ? 1 : (size_t)size)));
}

// Gives buffer size bytes, keeping its contents; false (buffer unchanged) when the heap
// refuses.
[[nodiscard]] inline bool resize_buffer(HeapBuffer& buffer, uint64 size)
{
    if (size == 0 || size > kMaxBufferBytes)
        return false;
    void* memory = realloc(buffer.get(), (size_t)size);
    if (memory == NULL)
        return false;
    buffer.release();
    buffer.reset(static_cast<uint8*>(memory));
    return true;
}

// Reads a record from the stream's position; true when exactly size bytes arrived.
[[nodiscard]] inline bool read_record(BPositionIO& stream, void* record, size_t size)
{
    return stream.Read(record, size) == (ssize_t)size;
}

} // namespace ICO

#endif
