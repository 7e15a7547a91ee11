// The icon codec's row routines, one per pixel depth and direction, for every reader and
// writer of icon images in the codec. They work on rows in memory and know no streams, so
// they serve any image whose rows lie in a buffer: any width (256-pixel entries included)
// and whatever header came before the rows. Colours are the codec's 32-bit words
// 0xAARRGGBB (the value of a B_RGBA32 pixel read as a little-endian word).
//
// Reading an image: pick the routine for its depth once (color_row_routine, or RowDecoder
// for a whole image), turn each stored row into colours, then settle transparency with
// apply_and_mask or key_alpha_zero. Writing one: turn each source row into colour values
// (source_row_colors in ICOColor.h), find the palette index of each (ColorTable), and pack
// the row for the chosen depth (pack_indices, pack_colors, pack_mask).
#ifndef ICO_PIXELS_H
#define ICO_PIXELS_H

#include <stddef.h>

#include <SupportDefs.h>

#include "ICO.h"
#include "ICOColor.h"

namespace ICO {

const uint32 kOpaqueAlpha = 0xFF000000;

// ---------------------------------------------------------------------------------------
// Reading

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
// Depth 32 with transparency settled by alpha: alpha 0 gives kMagicTransparentColor, any
// other alpha stays. Branch-free, so that the compiler can vectorise it.
void colors_from_32_bits_keyed(const uint8* stored, int32 width, const uint32* palette,
    uint32* out);

// The routine for a depth (1, 4, 8, 16, 24, 32); at 32 the keyed one when keyAlpha is
// true; at 4 and 24 one that shuffles bytes with SSSE3 where the processor has it. Null for
// any other depth.
[[nodiscard]] ColorRowRoutine color_row_routine(uint16 depth, bool keyAlpha);

// Pixel x whose bit (bit 7 - x % 8 of byte x / 8) is set becomes kMagicTransparentColor;
// the others stay as they are.
void apply_and_mask(const uint8* maskRow, int32 width, uint32* pixels);
// Alpha 0 becomes kMagicTransparentColor, in place.
void key_alpha_zero(uint32* pixels, int32 width);
// Alpha 255 for every pixel, in place: a 32-bit image that the AND mask governs.
void make_opaque(uint32* pixels, int32 width);

// The palette of a file (blue, green, red, reserved) as colour words with alpha 255, for
// the palette depths' routines; count at most 256.
void opaque_palette(const rgba32_color* palette, uint32 count, uint32* words);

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

private:
    StoredImage image;
    ColorRowRoutine routine;
};

// ---------------------------------------------------------------------------------------
// Writing

// True when some pixel's alpha is neither 0 nor 255. Branch-free over the row.
[[nodiscard]] bool has_partial_alpha(const uint32* colors, int32 width);

// The distinct colours of an image in order of first appearance, up to 256, keyed by blue,
// green and red (alpha plays no part): a table of open addressing on the stack, for the
// count and for every index lookup after it.
class ColorTable {
public:
    static const int32 kMaxColors = 256;

    // A table for an image of the given number of pixels: twice the slots for more
    // pixels than kMaxColors, where the colours repeat and a miss costs the most.
    explicit ColorTable(int32 pixels = kMaxColors);
    // The index of color's blue, green and red, appended when new; -1 when it is new and
    // the table already holds kMaxColors colours (it is then left as it was).
    [[nodiscard]] int32 Add(uint32 color);
    // The index of color's blue, green and red, or -1.
    [[nodiscard]] int32 Find(uint32 color) const;
    // Add for each pixel of a row, its index into indices; false at the first colour that
    // does not fit (indices then hold only the pixels before it).
    [[nodiscard]] bool AddRow(const uint32* colors, int32 width, uint8* indices);
    [[nodiscard]] int32 Count() const { return count; }
    // The colours as kMaxColors palette entries (alpha 0), in order; the entries from
    // Count() on are zero.
    void CopyPalette(rgba32_color* out) const;

private:
    static const int32 kMaxSlotBits = 11;
    static const int32 kMaxSlots = 1 << kMaxSlotBits; // eight times kMaxColors
    // Marks a used slot: a key is 24 bits of colour and this bit, so no key is 0.
    static const uint32 kUsed = 1u << 24;
    // Pixels whose keys AddRow computes ahead of their lookups.
    static const int32 kHashRun = 64;

    static uint32 KeyOf(uint32 color) { return (color & 0x00FFFFFF) | kUsed; }
    // The high bits folded onto the low ones, then Fibonacci hashing: ramps, greys and
    // gradients, which a bare multiplication crowds together, spread over the slots.
    uint32 SlotOf(uint32 key) const { return ((key ^ key >> 12) * 0x9E3779B1u) >> slotShift; }
    uint32 NextSlot(uint32 slot) const { return (slot + 1) & slotMask; }
    // The index of key, found by probing on from slot or appended there; -1 when full.
    int32 Place(uint32 key, uint32 slot);

    uint32 slotShift; // 32 minus the bits of a slot number
    uint32 slotMask;
    uint32 keys[kMaxSlots]; // 0 for an empty slot; only the first slotMask + 1 are used
    uint8 indices[kMaxSlots];
    rgba32_color palette[kMaxColors]; // the first count entries are in use
    int32 count;
};

// An XOR row at depth 1, 4 or 8 from the pixels' palette indices: at 1 bit set for a
// non-zero index, at 4 bits the index's low nibble. Writes the whole row of rowBytes,
// padding included (as 0).
void pack_indices(const uint8* indices, int32 width, int32 depth, uint8* out, size_t rowBytes);
// An XOR row at depth 16, 24 or 32 from colour values, padding included.
void pack_colors(const uint32* colors, int32 width, int32 depth, uint8* out, size_t rowBytes);
// A mask row: bit set where a colour is transparent (kMagicTransparentColor, or alpha 0),
// padding included.
void pack_mask(const uint32* colors, int32 width, uint8* out, size_t rowBytes);
// The 16-bit pixel of a colour: bit 15 clear, then five bits each of red, green, blue.
inline uint16 color_to_16_bits(uint32 color)
{
    return (uint16)((color >> 9 & 0x7C00) | (color >> 6 & 0x03E0) | (color >> 3 & 0x001F));
}

} // namespace ICO

#endif
