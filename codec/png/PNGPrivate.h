// Helpers that the PNG codec's units share and nobody else sees: the one idiom by which
// sizes taken from untrusted input are computed, heap buffers owned by a scope, libspng
// contexts owned by a scope, and the bridge between libspng and the platform's streams.
#ifndef PNG_PRIVATE_H
#define PNG_PRIVATE_H

#include <spng.h>

#include "PNG.h"

namespace PNG {

typedef std::unique_ptr<uint8[], FreeDeleter> HeapBuffer;

// a * b in 64 bits; false when it overflows or exceeds limit. Every size that comes from a
// PNG or a bitmap header goes through here before anything is allocated or read.
[[nodiscard]] inline bool checked_product(uint64 a, uint64 b, uint64 limit, uint64& product)
{
    if (__builtin_mul_overflow(a, b, &product))
        return false;
    return product <= limit;
}

// True when an image of width x height B_RGBA32 pixels is inside the codec's limits.
[[nodiscard]] inline bool within_limits(uint64 width, uint64 height)
{
    uint64 bytes;
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
        checked_product(width * 4, height, kMaxPixelBytes, bytes);
}

// A buffer of size bytes (at least one), or null when the heap refuses.
inline HeapBuffer allocate_buffer(uint64 size)
{
    if (size > kMaxPixelBytes * 2)
        return HeapBuffer();
    return HeapBuffer(static_cast<uint8*>(malloc(size == 0 ? 1 : (size_t)size)));
}

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

// A libspng context, freed (with everything it allocated) when the owning scope ends.
typedef std::unique_ptr<spng_ctx, ContextFree> Context;

// A platform stream as libspng's source or destination. The first negative status the
// stream gives is kept, so that it can be passed on unchanged.
// libspng reads no further than the end of the IEND chunk, so reaching the stream's end is
// a PNG cut short, even where libspng itself lets it pass (inside IEND's CRC).
struct StreamBridge {
    BPositionIO* stream;
    status_t streamStatus = B_OK;
    bool shortWrite = false;
    bool reachedEnd = false;
};

// libspng's read and write callbacks over a StreamBridge.
int read_from_stream(spng_ctx* context, void* bridge, void* buffer, size_t length);
int write_to_stream(spng_ctx* context, void* bridge, void* buffer, size_t length);

// The platform status for a libspng error, a stream's own status taking precedence.
[[nodiscard]] status_t status_from_spng(int error, const StreamBridge* bridge);

// The signature that every PNG starts with.
extern const uint8 kSignature[8];

// Limits on the ancillary chunks libspng keeps while reading (text, profiles, EXIF): one
// chunk, inflated, and all of them together. A PNG whose ancillary data goes beyond them is
// refused as being beyond the limits. Image data is not held to them.
const size_t kMaxChunkBytes = (size_t)16 << 20;
const size_t kMaxCachedChunkBytes = (size_t)64 << 20;

} // namespace PNG

#endif
