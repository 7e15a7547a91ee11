// What a PNG's first 33 bytes say: the signature and the IHDR chunk, read and checked
// without decoding anything. Apart from the PNG codec so that readers of files that hold
// PNG images (icons keep their large images as PNG) can tell a PNG and its size without
// libspng.
#ifndef PNG_HEADER_H
#define PNG_HEADER_H

#include <DataIO.h>
#include <SupportDefs.h>

#include <stddef.h>

namespace PNG {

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

// The signature that every PNG starts with.
extern const uint8 kSignature[8];
// The signature and the IHDR chunk: length, type, 13 bytes of data, CRC.
const size_t kHeaderBytes = 8 + 8 + 13 + 4;

// "PNG image, 48 × 48, RGBA, 8 bit" (", interlaced" when it is), cut to size bytes.
void describe(const ImageInfo& info, char* text, size_t size);
// Channels a pixel of the colour type has.
uint32 channels_of(uint8 colorType);

// Bits a pixel: the channels times their bit depth.
uint16 bits_per_pixel(const ImageInfo& info);
// The CRC-32 of a PNG chunk (ISO 3309, as zlib computes it) over size bytes.
uint32 chunk_crc(const uint8* bytes, size_t size);

// Reads the signature and the IHDR chunk from the stream's position, and nothing more.
// B_OK with info filled when both are valid (whatever the image's size): the chunk's length
// 13, its type, its CRC, width and height 1 to 2^31 - 1, a bit depth the colour type allows,
// compression, filter and interlace methods the format knows, rows (of every Adam7 pass)
// whose bytes count in 32 bits. B_NO_TRANSLATOR for anything else.
[[nodiscard]] status_t identify(BPositionIO& source, ImageInfo& info);
// identify() for a PNG held in memory.
[[nodiscard]] status_t identify_png_buffer(const void* data, size_t size, ImageInfo& info);

} // namespace PNG

#endif
