// Helpers that the codec's source units share and nobody else sees: heap buffers owned by a
// scope, the one idiom by which sizes taken from a stream are computed, record reads, and the
// mark of a loop built for wider vectors too.
#ifndef ICO_PRIVATE_H
#define ICO_PRIVATE_H

#include <math.h>
#include <stdlib.h>

#include <memory>

#include <DataIO.h>
#include <SupportDefs.h>

// The loops that wider vectors speed up are built twice, for AVX2 and for any x86-64
// processor; the one that suits the processor is bound when the program is loaded (by GCC;
// clang 14 leaves member functions' clones undefined). A ThreadSanitizer build gets the
// plain loops: its runtime is not ready when the binding code runs, and the program would
// crash at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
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

// ceil(high - low) + 1: the pixels between a bitmap's two edges, both inclusive; 0 (which
// no caller accepts) when that is no int32.
inline int32 edge_length(float low, float high)
{
    float span = ceilf(high - low);
    if (!(span > -2147483648.0f && span < 2147483648.0f))
        return 0;
    return (int32)span + 1;
}

// Reads a record from the stream's position; true when exactly size bytes arrived.
[[nodiscard]] inline bool read_record(BPositionIO& stream, void* record, size_t size)
{
    return stream.Read(record, size) == (ssize_t)size;
}

// The stream header of a width x height B_RGBA32 bitmap, written big-endian; a target that
// takes fewer than its 32 bytes gives B_BAD_DATA, as a short row write does.
[[nodiscard]] status_t write_bits_header(uint32 width, uint32 height, BPositionIO& target);
// One pixel row of a bitmap stream in one write; B_BAD_DATA when the target takes part of it.
[[nodiscard]] status_t write_bits_row(const uint32* pixels, uint32 width, BPositionIO& target);

} // namespace ICO

#endif
