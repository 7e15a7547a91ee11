// The whole-image PNG writer: rows filtered in memory (or left as they are), compressed by
// libdeflate in one call, and the chunks laid out around the compressed data in the buffer
// in memory, so that the PNG is written with one call.
#include "PNGWriter.h"

#include <string.h>

#include <initializer_list>
#include <memory>

#include "CodecBuffers.h"
#include "CodecStreams.h"
#include "PNGFilters.h"
#include "PNGHeader.h"
#include "PNGLibraries.h"

namespace PNG {

namespace {

using Codec::allocate_buffer;
using Codec::Failure;
using Codec::HeapBuffer;
using Codec::Result;

// Measured on icon-like pictures (drawn shapes, gradients and soft edges, this project's
// samples) and on noise, at 64 to 256 pixels, against zlib's default level with the usual
// per-row filter choice: each form of the rows is first compressed at libdeflate's fastest
// level, which also tells how far the image compresses; the smallest form is compressed
// again at kFinalLevel, the lowest level at which every picture came out no larger; data
// that the trial left at most kDenseShare of (drawn shapes on a plain ground) is small
// and quick to compress, and is compressed at kDenseLevel too, the smaller kept: by a few
// bytes either level can come out ahead, and those bytes are the margin to zlib's size.
const int kTrialLevel = 1;
const int kFinalLevel = 7;
const int kDenseLevel = 8;
const double kDenseShare = 0.08;
// Image data of more than kLargeBytes (a 256-pixel icon in RGBA) that is not dense comes out
// no larger than zlib's at kLargeLevel already, by 4 % at the least, in half the time.
const size_t kLargeBytes = (size_t)128 << 10;
const int kLargeLevel = 6;
// Filtered rows that keep more than this share at the fastest level are noise: no other
// form is tried (noise compresses no better unfiltered), and higher levels make it no
// smaller (often larger).
const double kNoiseShare = 0.5;

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const
    {
        deflate().free_compressor(compressor);
    }
};
typedef std::unique_ptr<libdeflate_compressor, CompressorFree> Compressor;

// The compressor of a level (1 to 12), made once a thread: making one allocates its
// tables, which at 64 pixels cost as much as compressing.
libdeflate_compressor* compressor_of(int level)
{
    thread_local Compressor kept[13];
    if (!kept[level])
        kept[level].reset(deflate().alloc_compressor(level));
    return kept[level].get();
}

void store_u32be(uint8* out, uint32 value)
{
    out[0] = (uint8)(value >> 24);
    out[1] = (uint8)(value >> 16);
    out[2] = (uint8)(value >> 8);
    out[3] = (uint8)value;
}

// The length and type of a chunk of size data bytes at out; its data follows them.
void begin_chunk(uint8* out, const char* type, size_t size)
{
    store_u32be(out, (uint32)size);
    memcpy(out + 4, type, 4);
}

// The CRC behind the data of the chunk that begins at chunk; the bytes the chunk takes.
size_t end_chunk(uint8* chunk, size_t size)
{
    store_u32be(chunk + 8 + size, (uint32)deflate().crc32(0, chunk + 4, size + 4));
    return size + 12;
}

// The bytes of the signature and of every chunk before the image data's.
size_t head_bytes(const ChunkHead& head)
{
    size_t bytes = sizeof(kSignature) + 12 + 13;
    if (head.palette != NULL)
        bytes += 12 + 3 * (size_t)head.paletteEntries;
    if (head.alphas != NULL)
        bytes += 12 + (size_t)head.alphaEntries;
    return bytes;
}

// Signature, IHDR, PLTE and tRNS at out.
void write_head(const ChunkHead& head, uint8* out)
{
    memcpy(out, kSignature, sizeof(kSignature));
    uint8* chunk = out + sizeof(kSignature);
    begin_chunk(chunk, "IHDR", 13);
    store_u32be(chunk + 8, head.width);
    store_u32be(chunk + 12, head.height);
    const uint8 fields[5] = {head.bitDepth, head.colorType, 0, 0, 0};
    memcpy(chunk + 16, fields, sizeof(fields));
    chunk += end_chunk(chunk, 13);
    if (head.palette != NULL) {
        size_t size = 3 * (size_t)head.paletteEntries;
        begin_chunk(chunk, "PLTE", size);
        memcpy(chunk + 8, head.palette, size);
        chunk += end_chunk(chunk, size);
    }
    if (head.alphas != NULL) {
        begin_chunk(chunk, "tRNS", head.alphaEntries);
        memcpy(chunk + 8, head.alphas, head.alphaEntries);
        chunk += end_chunk(chunk, head.alphaEntries);
    }
}

// One form of the image data (the rows as they are, or filtered), compressed.
struct Compressed {
    HeapBuffer bytes;
    size_t size = 0; // 0 until compressed
};

// size bytes of data compressed at level into out; false when memory ran out.
[[nodiscard]] bool compress(const uint8* data, size_t size, int level, Compressed& out)
{
    libdeflate_compressor* compressor = compressor_of(level);
    if (compressor == NULL)
        return false;
    size_t bound = deflate().zlib_compress_bound(compressor, size);
    out.bytes = allocate_buffer(bound);
    if (!out.bytes)
        return false;
    out.size = deflate().zlib_compress(compressor, data, size, out.bytes.get(), bound);
    return out.size != 0;
}

// A form of the rows tried at the fastest level: kept in best, and chosen, when it comes
// out smaller than best.
[[nodiscard]] bool try_form(const uint8* form, size_t size, Compressed& best, const uint8*& chosen)
{
    Compressed trial;
    if (!compress(form, size, kTrialLevel, trial))
        return false;
    if (best.size == 0 || trial.size < best.size) {
        best = std::move(trial);
        chosen = form;
    }
    return true;
}

// The smallest compressed form of the lines. Without filters, the lines as they are. With
// them: each row with the filter of the smallest signed byte sum, then (unless that shows
// noise) the rows as they are, all rows with sub and all with up; on icons each of these
// wins somewhere (flat colours; soft shapes; shading across; shading down), by up to a
// third, where the per-row choice alone would come out larger than zlib's.
[[nodiscard]] Result<> compress_lines(const uint8* lines, uint32 height, size_t rowBytes,
    size_t bpp, bool filter, Compressed& best)
{
    size_t dataBytes = (rowBytes + 1) * height;
    const uint8* chosen = lines;
    HeapBuffer adaptive, sub, up;
    if (filter) {
        adaptive = allocate_buffer(dataBytes);
        HeapBuffer scratch = allocate_buffer((uint64)kFilterCount * rowBytes);
        if (!adaptive || !scratch)
            return Failure(B_NO_MEMORY);
        filter_rows_adaptively(lines + 1, rowBytes + 1, height, rowBytes, bpp, scratch.get(),
            adaptive.get());
        if (!try_form(adaptive.get(), dataBytes, best, chosen))
            return Failure(B_NO_MEMORY);
        if ((double)best.size > kNoiseShare * (double)dataBytes)
            return Result<>();
        sub = allocate_buffer(dataBytes);
        up = allocate_buffer(dataBytes);
        if (!sub || !up)
            return Failure(B_NO_MEMORY);
        filter_rows_with(kFilterSub, lines + 1, rowBytes + 1, height, rowBytes, bpp, sub.get());
        filter_rows_with(kFilterUp, lines + 1, rowBytes + 1, height, rowBytes, bpp, up.get());
        if (!try_form(sub.get(), dataBytes, best, chosen) ||
            !try_form(up.get(), dataBytes, best, chosen))
            return Failure(B_NO_MEMORY);
    }
    if (!try_form(lines, dataBytes, best, chosen))
        return Failure(B_NO_MEMORY);
    if ((double)best.size > kRecompressedShare * (double)dataBytes)
        return Result<>();
    bool dense = (double)best.size <= kDenseShare * (double)dataBytes;
    int finalLevel = dataBytes > kLargeBytes && !dense ? kLargeLevel : kFinalLevel;
    for (int level : {finalLevel, kDenseLevel}) {
        if (level == kDenseLevel && !dense)
            break;
        Compressed harder;
        if (!compress(chosen, dataBytes, level, harder))
            return Failure(B_NO_MEMORY);
        if (harder.size < best.size)
            best = std::move(harder);
    }
    return Result<>();
}

} // namespace

Result<> build_whole_png(const ChunkHead& head, uint8* lines, size_t rowBytes, size_t bpp,
    bool filter, WholePng& png)
{
    if (!deflate().problem.empty())
        return Failure(B_UNSUPPORTED, "libdeflate cannot be loaded: %s", deflate().problem.c_str());
    for (uint32 y = 0; y < head.height; y++)
        lines[(size_t)y * (rowBytes + 1)] = kFilterNone;
    Compressed data;
    CODEC_TRY(compress_lines(lines, head.height, rowBytes, bpp, filter, data));
    size_t before = head_bytes(head);
    png.size = before + 12 + data.size + 12;
    png.bytes = allocate_buffer(png.size);
    if (!png.bytes)
        return Failure(B_NO_MEMORY);
    write_head(head, png.bytes.get());
    uint8* idat = png.bytes.get() + before;
    begin_chunk(idat, "IDAT", data.size);
    memcpy(idat + 8, data.bytes.get(), data.size);
    uint8* iend = idat + end_chunk(idat, data.size);
    begin_chunk(iend, "IEND", 0);
    (void)end_chunk(iend, 0);
    return Result<>();
}

} // namespace PNG
