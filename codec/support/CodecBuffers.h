// Heap buffers owned by a scope, and the one rule by which every codec sizes them: a size
// taken from untrusted input is computed in 64 bits, checked for overflow and held to
// kMaxBufferBytes (and to its format's own limits) before anything is allocated.
#ifndef CODEC_BUFFERS_H
#define CODEC_BUFFERS_H

#include <SupportDefs.h>

#include <stdlib.h>

#include <memory>

namespace Codec {

struct FreeDeleter {
    void operator()(void* memory) const { free(memory); }
};

// A malloc'ed buffer, freed when the owning scope ends on any path.
typedef std::unique_ptr<uint8[], FreeDeleter> HeapBuffer;

// The largest buffer a codec asks the heap for in one piece.
const uint64 kMaxBufferBytes = (uint64)1 << 33;

// a * b in 64 bits; false when it overflows or exceeds kMaxBufferBytes.
[[nodiscard]] inline bool checked_product(uint64 a, uint64 b, uint64& product)
{
    if (__builtin_mul_overflow(a, b, &product))
        return false;
    return product <= kMaxBufferBytes;
}

// A buffer of size bytes; null when the size is above kMaxBufferBytes or the heap refuses.
// A size of 0 still gets a block of its own, so that no path depends on what the heap does
// with malloc(0).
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
    (void)buffer.release();
    buffer.reset(static_cast<uint8*>(memory));
    return true;
}

} // namespace Codec

#endif
