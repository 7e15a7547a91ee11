// What the units of icon sets share and nobody else sees: the layout of one bitmap image
// within its data, taken from its header, and the bit-field masks that some headers carry.
#ifndef ICO_SET_PRIVATE_H
#define ICO_SET_PRIVATE_H

#include <DataIO.h>
#include <SupportDefs.h>

#include "ICO.h"
#include "StreamReads.h"

namespace ICO {

// Bitmap header sizes: the 40-byte header, and its 108- and 124-byte versions, which carry
// four colour masks right after the first 40 bytes.
const uint32 kBitmapHeaderSize = 40;
const uint32 kBitmapV4HeaderSize = 108;
const uint32 kBitmapV5HeaderSize = 124;
// Compression values of an icon's bitmap header that the set reader takes.
const uint32 kCompressionNone = 0;
const uint32 kCompressionBitFields = 3;      // three masks (four in a larger header)
const uint32 kCompressionAlphaBitFields = 6; // four masks
// Bytes that hold everything a bitmap image's header can say: the largest header, or the
// 40-byte one followed by four masks.
const size_t kMaxBitmapHeaderBytes = kBitmapV5HeaderSize;
// The fewest bytes an image can take: a PNG signature and its IHDR chunk.
const uint32 kMinImageBytes = 33;
// The most an image's data may take; a directory entry that says more is left out.
const uint32 kMaxImageDataBytes = (uint32)256 << 20;
// The largest side of an image read from a set (PNG images are held to the PNG codec's
// limits as well).
const uint32 kMaxSetImageSide = 16384;

// Where the parts of one bitmap image lie within its data, and how its pixels read.
struct BitmapLayout {
    uint32 width;
    uint32 height;
    uint16 depth;
    bool bitFields;         // pixels are read through masks (16 and 32 bits only)
    ico_bitmap_masks masks; // in host order, when bitFields
    bool hasAlpha;          // the pixels carry alpha: 32 bits uncompressed, or an alpha mask
    bool impliedAlpha;      // the alpha is a fourth byte no mask names: it counts only when
                            // some pixel's is not 0
    uint32 paletteOffset;   // from the start of the image's data
    uint32 paletteCount;    // entries stored, at most 2^depth
    uint32 xorOffset;
    uint32 xorRowBytes;
    uint32 maskOffset;
    uint32 maskRowBytes;
    uint32 maskBytesStored; // of maskRowBytes x height, what the data holds (may be fewer)
};

// Reads a bitmap image's layout from the first bytes of its data (available of them, at
// most kMaxBitmapHeaderBytes needed). entryHeight is the directory entry's height (0 meaning
// 256), which tells a bitmap header whose height counts the mask rows from one that does
// not. False when the header is not one the set reader takes, or when the palette or the
// XOR rows do not fit in dataSize bytes; mask rows that do not fit count as clear.
[[nodiscard]] bool read_bitmap_layout(const uint8* data, size_t available, uint32 dataSize,
    uint32 entryHeight, BitmapLayout& layout);

// Decodes the bitmap image whose data (dataSize bytes, read in full) has the given layout
// and writes it to target as a B_RGBA32 bitmap stream: stream header, then one write per
// row, top row first.
[[nodiscard]] status_t write_bitmap_image(const uint8* data, const BitmapLayout& layout,
    BPositionIO& target);

// Colour words (0xAARRGGBB) to premultiplied alpha and back, in place. Downscaling works in
// premultiplied alpha so that transparent pixels lend no colour; the way back gives alpha 0
// the colour 0.
void premultiply_colors(uint32* colors, uint64 count);
void unpremultiply_colors(uint32* colors, uint64 count);

// Downscales width x height premultiplied colour words, rows width words apart, into the
// outWidth x outHeight words at out, rows outStride words apart, with pixman's separable
// convolution (box filters: each pixel the average of the source pixels under it) and the
// edges padded; out stays premultiplied. B_NO_MEMORY when pixman refuses.
[[nodiscard]] status_t downscale_premultiplied(const uint32* colors, uint32 width, uint32 height,
    uint32* out, uint32 outWidth, uint32 outHeight, uint32 outStride);

// Every read of the set's units reads on after a read that moves part.
using Bits::read_at_fully;

} // namespace ICO

#endif
