// PNG images on libspng: decoding to the platform's B_RGBA32 pixels and encoding from the
// bitmap stream's colour spaces; recognition is PNGHeader.h's. The codec knows streams,
// headers and pixel buffers, not translators.
//
// Two levels of use: whole streams (a PNG stream to a translator bitmap stream and back),
// and pixel buffers in memory (a PNG held in a buffer to B_RGBA32 pixels, and B_RGBA32
// pixels to a PNG written to a stream), for PNG images stored inside other files.
//
// Every PNG is read under the same limits, enforced before any pixel is allocated: at most
// kMaxSide pixels a side and kMaxPixelBytes of decoded B_RGBA32 pixels.
//
// Every entry point answers a Codec::Result whose failure says in words what went wrong:
//   B_NO_TRANSLATOR  the bytes do not begin with the PNG signature (not a PNG at all)
//   B_BAD_VALUE      a PNG, a bitmap or pixels beyond the limits, or arguments the codec
//                    cannot encode (colour space, size, row bytes)
//   B_BAD_DATA       a damaged or truncated PNG, or bitmap pixel data cut short
//   B_NO_MEMORY      a buffer could not be had
//   B_IO_ERROR       the target took fewer bytes than offered
//   a negative status from a stream call, passed on unchanged
#ifndef PNG_CODEC_H
#define PNG_CODEC_H

#include <DataIO.h>
#include <SupportDefs.h>
#include <TranslatorFormats.h>

#include "CodecBuffers.h"
#include "CodecResult.h"
#include "PNGHeader.h"

namespace PNG {

// Larger images are refused with B_BAD_VALUE before their pixels are allocated.
const uint32 kMaxSide = 16384;
const uint64 kMaxPixelBytes = (uint64)256 << 20; // decoded, at 4 bytes a pixel

// --- Streams -----------------------------------------------------------------------------

// Decodes the PNG at the source's position (every colour type, bit depth and interlace
// method the format has) and writes it to target as a B_RGBA32 translator bitmap stream,
// top row first, alpha kept. Nothing is written unless the whole image decoded.
[[nodiscard]] Codec::Result<> convert_png_to_bits(BPositionIO& source, BPositionIO& target);

// Encodes the bitmap whose host-order header has already been read from source (which
// stands at the first pixel byte) as a PNG written to target. Colour spaces: B_RGBA32,
// B_RGB32 (a fourth byte from 0x80 up opaque, below it transparent), B_RGB24, B_GRAY8,
// B_GRAY1, B_CMAP8 and B_RGB16; a pixel equal to B_TRANSPARENT_MAGIC_RGBA32 (and B_CMAP8's
// transparent index) is written fully transparent black. The PNG is the most compact
// lossless one of: palette, grey, RGB, grey and alpha, 8-bit RGBA. Every refusal comes
// before the first byte is written.
[[nodiscard]] Codec::Result<> convert_bits_to_png(BPositionIO& source,
    const TranslatorBitmap& header, BPositionIO& target);

// --- Pixel buffers -----------------------------------------------------------------------

// Decoded pixels: height rows of rowBytes (width * 4) bytes, top row first, each pixel
// blue, green, red, alpha (B_RGBA32).
struct Image {
    uint32 width = 0;
    uint32 height = 0;
    uint32 rowBytes = 0;
    Codec::HeapBuffer pixels;
};

// Decodes a PNG held in memory, under the limits above. On any failure image is left
// empty.
[[nodiscard]] Codec::Result<> decode_png_buffer(const void* data, size_t size, Image& image);

// How encode_rgba32_pixels chooses the PNG's colour type.
enum EncodeChoice {
    kEncodeCompact, // the most compact lossless type, as convert_bits_to_png does
    kEncodeRGBA,    // always 8-bit RGBA
};

// Encodes height rows of width B_RGBA32 pixels, rowBytes apart, as a PNG written to target
// at its position. Pixels equal to B_TRANSPARENT_MAGIC_RGBA32 are written fully
// transparent. B_BAD_VALUE for a size of 0 or beyond the limits, or rowBytes below
// width * 4.
[[nodiscard]] Codec::Result<> encode_rgba32_pixels(const uint8* pixels, uint32 width, uint32 height,
    uint32 rowBytes, BPositionIO& target, EncodeChoice choice = kEncodeCompact);

} // namespace PNG

#endif
