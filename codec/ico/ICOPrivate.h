// Helpers that the codec's source units share and nobody else sees: heap buffers owned by a
// scope, the one idiom by which sizes taken from a stream are computed, record reads, and the
// mark of a loop built for wider vectors too.
#ifndef ICO_PRIVATE_H
#define ICO_PRIVATE_H

#include <stdlib.h>

#include <memory>

#include <DataIO.h>
#include <SupportDefs.h>

// The loops that wider vectors speed up are built twice, for AVX2 and for any x86-64
// processor; the one that suits the processor is bound when the program is loaded (by GCC;
// clang 14 leaves member functions' clones undefined). A ThreadSanitizer build gets the
// plain loops: its runtime is not ready when the binding code runs, and the program would
// crash at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__)
#define WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#endif
#ifndef WIDE_LOOP
#define WIDE_LOOP
#endif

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
