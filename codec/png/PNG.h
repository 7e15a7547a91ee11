// PNG images on libspng: recognition, decoding to the platform's B_RGBA32 pixels and
// encoding from the bitmap stream's colour spaces. The codec knows streams, headers and
// pixel buffers, not translators.
//
// Two levels of use: whole streams (a PNG stream to a translator bitmap stream and back),
// and pixel buffers in memory (a PNG held in a buffer to B_RGBA32 pixels, and B_RGBA32
// pixels to a PNG written to a stream), for PNG images stored inside other files.
//
// Every PNG is read under the same limits, enforced before any pixel is allocated: at most
// kMaxSide pixels a side and kMaxPixelBytes of decoded B_RGBA32 pixels.
//
// Statuses, on every entry point:
//   B_OK             success
//   B_NO_TRANSLATOR  the bytes do not begin with the PNG signature (not a PNG at all)
//   B_BAD_VALUE      a PNG, a bitmap or pixels beyond the limits, or arguments the codec
//                    cannot encode (colour space, size, row bytes)
//   B_BAD_DATA       a damaged or truncated PNG, or bitmap pixel data cut short
//   B_NO_MEMORY      a buffer could not be had
//   B_IO_ERROR       the target took fewer bytes than offered while encoding
//   a negative status from a stream call, passed on unchanged
#ifndef PNG_CODEC_H
#define PNG_CODEC_H

#include <DataIO.h>
#include <SupportDefs.h>
#include <TranslatorFormats.h>

#include <stdlib.h>

#include <memory>

namespace PNG {

// Larger images are refused with B_BAD_VALUE before their pixels are allocated.
const uint32 kMaxSide = 16384;
const uint64 kMaxPixelBytes = (uint64)256 << 20; // decoded, at 4 bytes a pixel

// The colour types of a PNG's IHDR chunk.
enum ColorType {
    kColorGrey = 0,
    kColorRGB = 2,
    kColorPalette = 3,
    kColorGreyAlpha = 4,
    kColorRGBA = 6,
};

// What a PNG's signature and IHDR chunk say about it.
struct ImageInfo {
    uint32 width;
    uint32 height;
    uint8 bitDepth;  // bits a channel (a palette index at colour type 3): 1, 2, 4, 8 or 16
    uint8 colorType; // a ColorType
    bool interlaced; // Adam7
};

// "PNG image, 48 × 48, RGBA, 8 bit" (", interlaced" when it is), cut to size bytes.
void describe(const ImageInfo& info, char* text, size_t size);

// --- Streams -----------------------------------------------------------------------------

// Reads the signature and the IHDR chunk from the stream's position, and nothing more.
// B_OK with info filled when both are valid (whatever the image's size), B_NO_TRANSLATOR
// for anything else.
[[nodiscard]] status_t identify(BPositionIO& source, ImageInfo& info);

// Decodes the PNG at the source's position (every colour type, bit depth and interlace
// method the format has) and writes it to target as a B_RGBA32 translator bitmap stream,
// top row first, alpha kept. Nothing is written unless the whole image decoded.
[[nodiscard]] status_t convert_png_to_bits(BPositionIO& source, BPositionIO& target);

// Encodes the bitmap whose host-order header has already been read from source (which
// stands at the first pixel byte) as a PNG written to target. Colour spaces: B_RGBA32,
// B_RGB32 (opaque), B_RGB24, B_GRAY8, B_GRAY1, B_CMAP8 and B_RGB16; a pixel equal to
// B_TRANSPARENT_MAGIC_RGBA32 (and B_CMAP8's transparent index) is written fully
// transparent. The PNG is the most compact lossless one of: palette, grey, RGB, grey and
// alpha, 8-bit RGBA. Every refusal comes before the first byte is written.
[[nodiscard]] status_t convert_bits_to_png(BPositionIO& source, const TranslatorBitmap& header,
    BPositionIO& target);

// --- Pixel buffers -----------------------------------------------------------------------

struct FreeDeleter {
    void operator()(void* memory) const { free(memory); }
};

// Decoded pixels: height rows of rowBytes (width * 4) bytes, top row first, each pixel
// blue, green, red, alpha (B_RGBA32).
struct Image {
    uint32 width = 0;
    uint32 height = 0;
    uint32 rowBytes = 0;
    std::unique_ptr<uint8[], FreeDeleter> pixels;
};

// identify() for a PNG held in memory.
[[nodiscard]] status_t identify_png_buffer(const void* data, size_t size, ImageInfo& info);

// Decodes a PNG held in memory, under the limits above. On any failure image is left
// empty.
[[nodiscard]] status_t decode_png_buffer(const void* data, size_t size, Image& image);

// How encode_rgba32_pixels chooses the PNG's colour type.
enum EncodeChoice {
    kEncodeCompact, // the most compact lossless type, as convert_bits_to_png does
    kEncodeRGBA,    // always 8-bit RGBA
};

// Encodes height rows of width B_RGBA32 pixels, rowBytes apart, as a PNG written to target
// at its position. Pixels equal to B_TRANSPARENT_MAGIC_RGBA32 are written fully
// transparent. B_BAD_VALUE for a size of 0 or beyond the limits, or rowBytes below
// width * 4.
[[nodiscard]] status_t encode_rgba32_pixels(const uint8* pixels, uint32 width, uint32 height,
    uint32 rowBytes, BPositionIO& target, EncodeChoice choice = kEncodeCompact);

} // namespace PNG

#endif
