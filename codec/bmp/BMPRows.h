// The row routines that read bitmap images, one per pixel depth. They work on rows in memory
// and know no streams, so they serve any image whose rows lie in a buffer: any width
// (256-pixel entries included) and whatever header came before the rows. Colours are 32-bit
// words 0xAARRGGBB (the value of a B_RGBA32 pixel read as a little-endian word).
//
// Reading an image: pick the routine for its depth once (color_row_routine, or RowDecoder
// for a whole image), turn each stored row into colours, then settle transparency with
// apply_and_mask or key_alpha_zero. The writing routines are in BMPWriting.h.
#ifndef BMP_ROWS_H
#define BMP_ROWS_H

#include <stddef.h>

#include <SupportDefs.h>

#include "BMPRecords.h"

namespace BMP {

const uint32 kOpaqueAlpha = 0xFF000000;

// Turns one stored XOR row of width pixels into colours. Palette depths take each colour
// word from palette (2^depth words, used as they are: opaque_palette gives them alpha
// 255); depths 16 and 24 give alpha 255; depth 32 keeps the stored alpha. The stored row
// and out must not overlap.
typedef void (
    *ColorRowRoutine)(const uint8* stored, int32 width, const uint32* palette, uint32* out);

void colors_from_1_bit(const uint8* stored, int32 width, const uint32* palette, uint32* out);
void colors_from_4_bits(const uint8* stored, int32 width, const uint32* palette, uint32* out);
void colors_from_8_bits(const uint8* stored, int32 width, const uint32* palette, uint32* out);
// The 16-bit pixel: bit 15 unused, red in bits 10-14, green 5-9, blue 0-4, each widened by
// a shift of 3.
void colors_from_16_bits(const uint8* stored, int32 width, const uint32* palette, uint32* out);
// Blue, green, red bytes. Reads no byte beyond the width's 3 x width.
void colors_from_24_bits(const uint8* stored, int32 width, const uint32* palette, uint32* out);
void colors_from_32_bits(const uint8* stored, int32 width, const uint32* palette, uint32* out);
// Depth 32 with transparency settled by alpha: alpha 0 gives the magic colour
// (B_TRANSPARENT_MAGIC_RGBA32), any other alpha stays. Branch-free, so that the compiler can
// vectorise it.
void colors_from_32_bits_keyed(const uint8* stored, int32 width, const uint32* palette,
    uint32* out);

// The routine for a depth (1, 4, 8, 16, 24, 32); at 32 the keyed one when keyAlpha is
// true; at 4 and 24 one that shuffles bytes with SSSE3 where the processor has it. Null for
// any other depth.
[[nodiscard]] ColorRowRoutine color_row_routine(uint16 depth, bool keyAlpha);

// Pixel x whose bit (bit 7 - x % 8 of byte x / 8) is set becomes the magic colour
// (B_TRANSPARENT_MAGIC_RGBA32); the others stay as they are.
void apply_and_mask(const uint8* maskRow, int32 width, uint32* pixels);
// Alpha 0 becomes the magic colour (B_TRANSPARENT_MAGIC_RGBA32), in place.
void key_alpha_zero(uint32* pixels, int32 width);
// Alpha 255 for every pixel, in place: a 32-bit image that the AND mask governs.
void make_opaque(uint32* pixels, int32 width);

// The palette of a file (blue, green, red, reserved) as colour words with alpha 255, for
// the palette depths' routines; count at most 256.
void opaque_palette(const ICO::rgba32_color* palette, uint32 count, uint32* words);

// An image whose stored rows lie in memory, bottom row first, as an icon stores them.
struct StoredImage {
    int32 width;
    int32 height;
    uint16 depth;
    const uint8* xorData; // height rows of xorRowBytes
    size_t xorRowBytes;
    const uint8* maskData; // height rows of maskRowBytes; null when alpha decides (32 bits)
    size_t maskRowBytes;
    const uint32* palette; // 2^depth colour words at palette depths, else null
};

// Decodes the rows of one StoredImage, its routine chosen once: with a mask the mask
// decides every pixel's transparency (depth 32 becomes opaque first), without one alpha 0
// does at depth 32.
class RowDecoder {
public:
    explicit RowDecoder(const StoredImage& image);
    // False for a depth that has no routine.
    [[nodiscard]] bool IsValid() const { return routine != NULL; }
    // Output row y (0 is the top row, the last one stored) as width colour words.
    void DecodeRow(int32 y, uint32* out) const;
    // Every output row, top row first, each width words after the one above it; decoded in
    // the order they are stored, so that the reads go up through memory.
    void DecodeImage(uint32* out) const;

private:
    void DecodeStoredRow(const uint8* row, const uint8* mask, uint32* out) const;

    StoredImage image;
    ColorRowRoutine routine;
    uint32 bitPatterns[16][4]; // at depth 1: the four pixels of each half byte
};

} // namespace BMP

#endif
