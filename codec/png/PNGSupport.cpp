// The bridge between libspng and the platform's streams, and libspng's errors as failures
// with words.
#include "PNGPrivate.h"

#include <Errors.h>

#include <string.h>

namespace PNG {

namespace {

uint32 load_u32be(const uint8* bytes)
{
    return (uint32)bytes[0] << 24 | (uint32)bytes[1] << 16 | (uint32)bytes[2] << 8 | bytes[3];
}

// Where a PNG cut short ends, in words.
Failure cut_failure(const ChunkTracker& chunks)
{
    // The type stays empty until the first chunk's eight header bytes have all passed, so this
    // covers the first 15 bytes of a file.
    if (chunks.Current()[0] == '\0')
        return Failure(B_BAD_DATA, "PNG data is cut short: it ends inside its signature or header");
    if (chunks.AtChunkStart())
        return Failure(B_BAD_DATA,
            "PNG data is cut short: it ends after its %s chunk, before the IEND chunk",
            chunks.Current());
    return Failure(B_BAD_DATA, "PNG data is cut short: it ends inside its %s chunk",
        chunks.Current());
}

} // namespace

// The IHDR chunk's data begins after the signature and the chunk's length and type.
const size_t kWidthOffset = 16;
const size_t kHeightOffset = 20;

uint32 ChunkTracker::Width() const
{
    // Bytes 16 to 19 hold the width, so it is known once 20 bytes have passed; until then the
    // answer is 0.
    return passed >= kWidthOffset + 4 ? load_u32be(head + kWidthOffset) : 0;
}

uint32 ChunkTracker::Height() const
{
    return passed >= kHeightOffset + 4 ? load_u32be(head + kHeightOffset) : 0;
}

// Works on pieces of any size, because libspng's reads need not match the chunks. passed counts
// the bytes of earlier calls, and headerStart is the offset of the next chunk header, or of the
// one partly read.
void ChunkTracker::Pass(const uint8* bytes, size_t size)
{
    // Only the first 33 bytes are copied; later calls find passed beyond them and skip the loop.
    for (size_t k = 0; k < size && passed + k < kHeaderBytes; k++)
        head[passed + k] = bytes[k];
    size_t i = 0;
    while (i < size) {
        uint64 at = passed + i;
        if (at < headerStart) {
            // Signature, chunk data and CRC are stepped over, as far as this piece reaches.
            uint64 skip = headerStart - at;
            i += skip < size - i ? (size_t)skip : size - i;
            continue;
        }
        // A header may be split between calls: with 3 of its bytes already in header, 5 are
        // wanted, and they are stored from index 3 on.
        size_t wanted = (size_t)(headerStart + sizeof(header) - at);
        size_t taken = wanted < size - i ? wanted : size - i;
        memcpy(header + (at - headerStart), bytes + i, taken);
        i += taken;
        if (taken == wanted) {
            memcpy(type, header + 4, 4);
            // A type of other bytes than letters is shown as it is: the words stay one line.
            for (int k = 0; k < 4; k++) {
                if (type[k] < 0x20 || type[k] > 0x7E)
                    type[k] = '?';
            }
            // The next header follows this one, its data and its 4-byte CRC: IHDR at 8 with 13
            // bytes of data puts it at 8 + 8 + 13 + 4 = 33. The sum is in 64 bits, so a length
            // near 4 GiB does not wrap.
            headerStart += sizeof(header) + (uint64)load_u32be(header) + 4;
        }
    }
    passed += size;
}

int read_from_stream(spng_ctx*, void* user, void* buffer, size_t length)
{
    StreamBridge* bridge = static_cast<StreamBridge*>(user);
    uint8* out = static_cast<uint8*>(buffer);
    // libspng expects the whole length or an error, so short reads are joined here.
    while (length > 0) {
        ssize_t got = bridge->stream->Read(out, length);
        if (got < 0) {
            bridge->streamStatus = (status_t)got;
            return SPNG_IO_ERROR;
        }
        if (got == 0) {
            bridge->reachedEnd = true;
            return SPNG_IO_EOF;
        }
        // Passed on before the next read, so that if that one fails the tracker already knows the
        // chunk.
        bridge->chunks.Pass(out, (size_t)got);
        out += got;
        length -= (size_t)got;
    }
    return 0;
}

// A write that the target takes only in part ends the encoding: a PNG is no use torn.
int write_to_stream(spng_ctx*, void* user, void* buffer, size_t length)
{
    StreamBridge* bridge = static_cast<StreamBridge*>(user);
    ssize_t put = bridge->stream->Write(buffer, length);
    if (put < 0) {
        bridge->streamStatus = (status_t)put;
        return SPNG_IO_ERROR;
    }
    // A write of 0 bytes counts as short too. Both numbers are kept for encoding_failure(), as the
    // return code cannot carry them.
    if ((size_t)put != length) {
        bridge->shortWriteSize = length;
        bridge->shortWritten = put;
        return SPNG_IO_ERROR;
    }
    return 0;
}

Failure decoding_failure(int error, const StreamBridge& bridge)
{
    // The order matters: libspng's error is only the consequence when the stream failed or ended,
    // so those causes are looked at first.
    if (bridge.streamStatus < B_OK)
        return Failure(bridge.streamStatus);
    if (bridge.reachedEnd)
        return cut_failure(bridge.chunks);
    const char* chunk = bridge.chunks.Current();
    switch (error) {
    // Without the signature the data is another format rather than a damaged PNG, so other
    // translators may still take it.
    case SPNG_ESIGNATURE:
        return Failure(B_NO_TRANSLATOR);
    // The sides come from the tracker's copy of IHDR, so no call into the failed context is
    // needed.
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
        return Failure(B_BAD_VALUE,
            "PNG images are read up to %s pixels a side, this one is %s x %s",
            Codec::grouped(kMaxSide).text, Codec::grouped(bridge.chunks.Width()).text,
            Codec::grouped(bridge.chunks.Height()).text);
    // The two sizes in words repeat kMaxChunkBytes and kMaxCachedChunkBytes, and must be changed
    // with them.
    case SPNG_ECHUNK_LIMITS:
        return Failure(B_BAD_VALUE,
            "PNG images are read with at most %s of text and metadata a chunk and %s in all; "
            "this one holds more",
            "16 MiB", "64 MiB");
    case SPNG_EMEM:
        return Failure(B_NO_MEMORY);
    case SPNG_ECHUNK_CRC:
        return Failure(B_BAD_DATA, "PNG data is damaged: the %s chunk's checksum is wrong", chunk);
    case SPNG_ECHUNK_UNKNOWN_CRITICAL:
        return Failure(B_BAD_DATA, "PNG data is damaged: it holds the unknown critical chunk %s",
            chunk);
    case SPNG_EIDAT_TOO_SHORT:
        return Failure(B_BAD_DATA, "PNG data is damaged: its image data ends before the last row");
    case SPNG_EZLIB:
    case SPNG_EIDAT_STREAM:
        return Failure(B_BAD_DATA, "PNG data is damaged: its image data does not inflate");
    case SPNG_EFILTER:
        return Failure(B_BAD_DATA, "PNG data is damaged: a row has a filter type the format lacks");
    default:
        // No chunk can be named when the error arose before the first chunk header was complete.
        if (chunk[0] != '\0')
            return Failure(B_BAD_DATA, "PNG data is damaged: %s (in the %s chunk)",
                spng().strerror(error), chunk);
        return Failure(B_BAD_DATA, "PNG data is damaged: %s", spng().strerror(error));
    }
}

Failure encoding_failure(int error, const StreamBridge& bridge)
{
    if (bridge.streamStatus < B_OK)
        return Failure(bridge.streamStatus);
    // shortWritten is -1 unless a write fell short, so 0 here means a target that took nothing.
    if (bridge.shortWritten >= 0)
        return Failure(B_IO_ERROR, "the target took %s of the %s of PNG data offered",
            Codec::grouped((uint64)bridge.shortWritten).text,
            Codec::byte_count(bridge.shortWriteSize).text);
    if (error == SPNG_EMEM)
        return Failure(B_NO_MEMORY);
    return Failure(B_ERROR, "the PNG encoder failed: %s", spng().strerror(error));
}

Result<> new_context(int flags, Context& context)
{
    const Spng& library = spng();
    // When loading failed the pointers may not be usable, so the problem is checked before ctx_new
    // is called.
    if (!library.problem.empty())
        return Failure(B_UNSUPPORTED, "libspng cannot be loaded: %s", library.problem.c_str());
    // Any context the caller still held is freed here. On failure context is left null, which its
    // deleter is never called for.
    context.reset(library.ctx_new(flags));
    if (!context)
        return Failure(B_NO_MEMORY);
    return Result<>();
}

} // namespace PNG
