// A bitmap image's header judged, its layout within its data worked out, and the image
// decoded by its layout: the one validator of bitmap headers, with the strictness a reader
// asks for.
#ifndef BMP_LAYOUT_H
#define BMP_LAYOUT_H

#include <DataIO.h>
#include <SupportDefs.h>

#include "BMPRecords.h"
#include "CodecResult.h"

namespace BMP {

// What a reader takes.
enum Strictness {
    // A 40-byte header, uncompressed, of depth 1, 4, 8, 16, 24 or 32 (IsValid).
    kPlainHeader,
    // Also the 108- and 124-byte headers, and bit-field compression (3, or 6 with an alpha
    // mask) at 16 and 32 bits.
    kAnyHeader,
};

// What is wrong with a header, judged by its own fields alone.
enum HeaderFault {
    kHeaderTaken,
    kUnknownHeaderSize,
    kUnknownDepth,
    kUnknownCompression,
    kBitFieldsAtDepth, // bit fields at a depth other than 16 and 32
};

// 1, 4, 8, 16, 24 or 32, one bit each.
inline bool is_known_depth(uint16 depth)
{
    const uint64 known = 1ull << 1 | 1ull << 4 | 1ull << 8 | 1ull << 16 | 1ull << 24 | 1ull << 32;
    return depth <= 32 && (known >> depth & 1) != 0;
}

inline bool is_header_size(uint32 size, Strictness strictness)
{
    if (strictness == kPlainHeader)
        return size == kHeaderSize;
    return size == kHeaderSize || size == kV4HeaderSize || size == kV5HeaderSize;
}

inline bool is_bit_fields(uint32 compression)
{
    return compression == kCompressionBitFields || compression == kCompressionAlphaBitFields;
}

// The fault of a header in host order, under the given strictness. Inline: recognition
// asks it of every image it sees.
[[nodiscard]] inline HeaderFault header_fault(const ICO::ico_bitmap_header& header,
    Strictness strictness)
{
    if (!is_header_size(header.header_size, strictness))
        return kUnknownHeaderSize;
    if (!is_known_depth(header.bits_per_pixel))
        return kUnknownDepth;
    if (header.compression == kCompressionNone)
        return kHeaderTaken;
    if (strictness == kPlainHeader || !is_bit_fields(header.compression))
        return kUnknownCompression;
    if (header.bits_per_pixel != 16 && header.bits_per_pixel != 32)
        return kBitFieldsAtDepth;
    return kHeaderTaken;
}
// The same as a result, whose words say what the header holds and what would be taken: "the
// bitmap header is 108 bytes long, not 40".
[[nodiscard]] Codec::Result<> check_header(const ICO::ico_bitmap_header& header,
    Strictness strictness);

// The 40 bytes of a bitmap header, converted to host order: at the stream's position in one
// Read, or at position in one ReadAt. A stream that ends inside it gives B_BAD_DATA with
// words, a failing read its status.
[[nodiscard]] Codec::Result<ICO::ico_bitmap_header> read_header(BPositionIO& stream);
[[nodiscard]] Codec::Result<ICO::ico_bitmap_header> read_header_at(BPositionIO& stream,
    off_t position);

// The largest side of a bitmap image that is read through its layout.
const uint32 kMaxSide = 16384;
// Bytes that hold everything a bitmap image's header can say: the largest header, or the
// 40-byte one followed by four masks.
const size_t kMaxHeaderBytes = kV5HeaderSize;

// Where the parts of one bitmap image lie within its data, and how its pixels read.
struct Layout {
    uint32 width;
    uint32 height;
    uint16 depth;
    bool bitFields;              // pixels are read through masks (16 and 32 bits only)
    ICO::ico_bitmap_masks masks; // in host order, when bitFields
    bool hasAlpha;               // the pixels carry alpha: 32 bits uncompressed, or an alpha mask
    bool impliedAlpha;           // the alpha is a fourth byte no mask names: it counts only when
                                 // some pixel's is not 0
    uint32 paletteOffset;        // from the start of the image's data
    uint32 paletteCount;         // entries stored, at most 2^depth
    uint32 xorOffset;
    uint32 xorRowBytes;
    uint32 maskOffset;
    uint32 maskRowBytes;
    uint32 maskBytesStored; // of maskRowBytes x height, what the data holds (may be fewer)
};

// Reads a bitmap image's layout from the first bytes of its data (available of them, at
// most kMaxHeaderBytes needed), under kAnyHeader. entryHeight is the directory entry's
// height (0 meaning 256), which tells a bitmap header whose height counts the mask rows
// from one that does not. B_BAD_DATA, with words, when the header is not taken, or when the
// palette or the XOR rows do not fit in dataSize bytes; mask rows that do not fit count as
// clear.
[[nodiscard]] Codec::Result<Layout> read_layout(const uint8* data, size_t available,
    uint32 dataSize, uint32 entryHeight);

// Decodes the bitmap image whose data (read in full) has the given layout and writes it to
// target as a B_RGBA32 bitmap stream: stream header, then one write per row, top row first.
// Below 32 bits, and under bit-field masks without an alpha mask, the AND mask decides
// transparency; alpha does otherwise, 0 giving the magic colour, except that an image
// whose alpha is 0 throughout and that has mask rows takes the AND mask. A target that
// takes part of a write gives shortWrite.
[[nodiscard]] Codec::Result<> decode_image(const uint8* data, const Layout& layout,
    BPositionIO& target, status_t shortWrite);

} // namespace BMP

#endif
