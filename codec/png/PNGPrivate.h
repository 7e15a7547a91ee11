// What the PNG codec's units share and nobody else sees: libspng contexts owned by a scope,
// the bridge between libspng and the platform's streams, and libspng's errors as failures
// with words.
#ifndef PNG_PRIVATE_H
#define PNG_PRIVATE_H

#include "PNG.h"
#include "PNGLibraries.h"

namespace PNG {

using Codec::allocate_buffer;
using Codec::checked_product;
using Codec::Failure;
using Codec::HeapBuffer;
using Codec::Result;

// True when an image of width x height B_RGBA32 pixels is inside the codec's limits.
[[nodiscard]] inline bool within_limits(uint64 width, uint64 height)
{
    uint64 bytes;
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
        checked_product(width * 4, height, bytes) && bytes <= kMaxPixelBytes;
}

struct ContextFree {
    void operator()(spng_ctx* context) const { spng().ctx_free(context); }
};

// A libspng context, freed (with everything it allocated) when the owning scope ends.
typedef std::unique_ptr<spng_ctx, ContextFree> Context;

// A new libspng context (encoding with SPNG_CTX_ENCODER), or the failure: libspng cannot be
// loaded, or memory ran out.
[[nodiscard]] Result<> new_context(int flags, Context& context);

// Follows the chunks of a PNG as its bytes pass, so that a failure can name the chunk it
// arose in.
class ChunkTracker {
public:
    void Pass(const uint8* bytes, size_t size);
    // The type of the chunk whose header passed last, "" before the first.
    const char* Current() const { return type; }
    // True when the bytes stop where a chunk would begin.
    bool AtChunkStart() const { return passed == headerStart; }
    // The width and height the IHDR chunk gave, once it has passed; 0 before.
    uint32 Width() const;
    uint32 Height() const;

private:
    uint8 head[kHeaderBytes] = {}; // the signature and IHDR, as they passed
    uint64 passed = 0;
    uint64 headerStart = sizeof(kSignature);
    uint8 header[8] = {};
    char type[5] = "";
};

// A platform stream as libspng's source or destination. The first negative status the
// stream gives is kept, so that it can be passed on unchanged.
// libspng reads no further than the end of the IEND chunk, so reaching the stream's end is
// a PNG cut short, even where libspng itself lets it pass (inside IEND's CRC).
struct StreamBridge {
    explicit StreamBridge(BPositionIO* stream) : stream(stream) {}

    BPositionIO* stream;
    status_t streamStatus = B_OK;
    bool reachedEnd = false;
    // A write the target took in part: its size and what it took.
    size_t shortWriteSize = 0;
    ssize_t shortWritten = -1;
    ChunkTracker chunks;
};

// libspng's read and write callbacks over a StreamBridge.
int read_from_stream(spng_ctx* context, void* bridge, void* buffer, size_t length);
int write_to_stream(spng_ctx* context, void* bridge, void* buffer, size_t length);

// The failure of a libspng error while decoding, a stream's own status taking precedence,
// then the end of the stream, in words that name the chunk.
[[nodiscard]] Failure decoding_failure(int error, const StreamBridge& bridge);
// The failure of a libspng error while encoding: the target's own status, a short write, or
// a fault of the encoder itself.
[[nodiscard]] Failure encoding_failure(int error, const StreamBridge& bridge);

// Limits on the ancillary chunks libspng keeps while reading (text, profiles, EXIF): one
// chunk, inflated, and all of them together. A PNG whose ancillary data goes beyond them is
// refused as being beyond the limits. Image data is not held to them.
const size_t kMaxChunkBytes = (size_t)16 << 20;
const size_t kMaxCachedChunkBytes = (size_t)64 << 20;

} // namespace PNG

#endif
