// The one-image Windows icon (ICO) codec: recognition of icon streams, decoding of an icon's
// first image and encoding of a bitmap as an icon of one image. It is a policy on the icon
// container's records (IconRecords.h), read in order as they lie, and on the BMP room's
// records, rows and header validator (BMPRecords.h). Every multi-byte value in an icon file
// is little-endian; the records are read and written as raw bytes and converted in place by
// SwapToHost and SwapFromHost.
#ifndef ICO_H
#define ICO_H

#include <stddef.h>

#include <DataIO.h>
#include <SupportDefs.h>
#include <TranslatorFormats.h>

#include "BMPRecords.h"
#include "CodecResult.h"
#include "IconRecords.h"

namespace ICO {

// The row layout of the bitmap images (BMPRecords.h), under the icon format's names.
using BMP::mask_row_bytes;
using BMP::palette_entry_count;
using BMP::xor_row_bytes;

// The pixel that marks a transparent pixel in a decoded bitmap, laid out like rgba32_color:
// the platform's B_TRANSPARENT_MAGIC_RGBA32.
extern const uint32 kMagicTransparentColor;

// Whether stream holds an icon the codec can read, reading headers only (the icon header,
// each directory entry and, with ReadAt, the bitmap header each one points at) and
// allocating nothing.
// - B_OK: the header has reserved 0, type 1 and at most 31 entries, and every entry's
//   bitmap header is 40 bytes long, uncompressed and of depth 1, 4, 8, 16, 24 or 32.
//   bitsPerPixel holds the last image's depth; with no entries it is left untouched.
// - B_BAD_VALUE: anything else, a short or failing read included. bitsPerPixel then holds
//   the depth of the last image that passed, if any.
// No other status is returned.
[[nodiscard]] status_t identify(BPositionIO& stream, int32& bitsPerPixel);

// Writes the first image of the icon in source (which starts at stream position 0) to
// target as a B_RGBA32 translator bitmap stream: the 32-byte stream header, then one write
// per pixel row, top row first. A BMemoryIO or BMallocIO source is read where its bytes lie,
// and the rows are decoded in place into a BMallocIO target standing at its end (or one
// behind write-through filters, which are told): the same bytes, statuses and positions,
// without the copies.
// - B_OK: the stream header and every row are written. A width or height byte of 0 in the
//   directory entry stands for 256 pixels.
// - B_BAD_VALUE: the icon header, the first entry or its bitmap header is cut short, the
//   icon header is not acceptable, the bitmap header is not valid, or the palette is cut
//   short. Nothing is written.
// - B_BAD_DATA: the XOR data or the mask is cut short or its read fails, or the target
//   takes fewer bytes of the stream header or of a row than offered.
// - B_NO_MEMORY: a working buffer (XOR data and mask of a source not read in place, one
//   row) cannot be had.
// - Any negative status of a target write, unchanged.
// After the stream header is written, a failure leaves it and the rows before it in place.
[[nodiscard]] status_t convert_ico_to_bits(BPositionIO& source, BPositionIO& target);
// convert_ico_to_bits, whose failure also says in words what went wrong: the same stream
// calls, the same statuses and the same bytes written.
[[nodiscard]] Codec::Result<> decode_icon(BPositionIO& source, BPositionIO& target);

// Writes the bitmap whose host-order header has already been read from source (which stands
// at its first pixel byte) to target as a one-image icon at the depth it chooses, in one
// write: icon header, directory entry, bitmap header, palette, XOR rows and mask rows, both
// bottom row first.
// - B_OK: the whole icon is written.
// - B_BAD_VALUE: width or height is not 16, 32 or 48, the colour space is not one the
//   encoder writes (after the line "unsupported color space." on the standard error
//   stream), or rowBytes cannot hold a row. Nothing is read or written.
// - B_NO_MEMORY: the pixel buffer cannot be had. Nothing is written.
// - B_IO_ERROR: the target takes fewer bytes of the icon than offered.
// - Any negative status of the pixel read (nothing is written) or of the target's write,
//   unchanged.
// A pixel read that delivers fewer bytes than asked ends the data, not the conversion: the
// bytes that never arrived count as 0. What the target took before a failure stays in place.
[[nodiscard]] status_t convert_bits_to_ico(BPositionIO& source, TranslatorBitmap& header,
    BPositionIO& target);
// convert_bits_to_ico, whose failure also says in words what went wrong ("icons are 16, 32
// or 48 pixels a side, this bitmap is 24 x 24"): the same stream calls, the same statuses,
// the same bytes written and the same line on the standard error stream.
// missingBytes, when given, receives how many bytes of the pixel data the source did not
// deliver (which count as zero).
[[nodiscard]] Codec::Result<> encode_icon(BPositionIO& source, const TranslatorBitmap& header,
    BPositionIO& target, uint64* missingBytes = NULL);

} // namespace ICO

#endif
