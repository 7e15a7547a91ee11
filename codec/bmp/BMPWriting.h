// The row routines that write bitmap images: colours counted and indexed (ColorTable), rows
// packed for the chosen depth (pack_indices, pack_colors, pack_mask), padding included; the
// depth a bitmap stream's colour space starts from and the fixed palettes of the colour
// spaces whose pixels are indices. A source row's colours come from the bitmap stream's
// rules (BitmapStream.h).
#ifndef BMP_WRITING_H
#define BMP_WRITING_H

#include <stddef.h>

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include "BMPRecords.h"
#include "CodecResult.h"

class BMallocIO;

namespace BMP {

// True when some pixel's alpha is neither 0 nor 255. Branch-free over the row.
[[nodiscard]] bool has_partial_alpha(const uint32* colors, int32 width);
// The same for count colour words stored little-endian at words (any alignment).
[[nodiscard]] bool has_partial_alpha_words(const uint8* words, int32 count);

// The distinct colours of an image in order of first appearance, up to 256, keyed by blue,
// green and red (alpha plays no part): a table of open addressing, for the count and for
// every index lookup after it, that can be started again for the next image.
class ColorTable {
public:
    static const int32 kMaxColors = 256;

    // A table for an image of the given number of pixels: more slots for more pixels,
    // where the colours repeat and a miss costs the most.
    explicit ColorTable(int32 pixels = kMaxColors);
    ColorTable(const ColorTable&) = delete;
    ColorTable& operator=(const ColorTable&) = delete;
    // Empties the table for an image of the given number of pixels, as a new one would be,
    // without clearing its slots (but once in 255 times): a table kept for image after image
    // costs nothing to start again.
    void Restart(int32 pixels);
    // The index of color's blue, green and red, appended when new; -1 when it is new and
    // the table already holds kMaxColors colours (it is then left as it was).
    [[nodiscard]] int32 Add(uint32 color);
    // The index of color's blue, green and red, or -1.
    [[nodiscard]] int32 Find(uint32 color) const;
    // Add for each pixel of a row, its index into indices; false at the first colour that
    // does not fit (indices then hold only the pixels before it).
    [[nodiscard]] bool AddRow(const uint32* colors, int32 width, uint8* indices);
    // AddRow for count colour words stored little-endian at words (any alignment): a whole
    // image whose rows lie end to end, counted in one pass.
    [[nodiscard]] bool AddWords(const uint8* words, int32 count, uint8* indices);
    // AddWords for rows of width colour words lying end to end, each row's indices stride
    // bytes after the row before's (negative for rows kept bottom row first): the XOR rows of
    // an 8-bit image made where they are stored, as the pixels are counted.
    [[nodiscard]] bool AddRows(const uint8* words, int32 width, int32 rows, uint8* indices,
        ptrdiff_t stride);
    [[nodiscard]] int32 Count() const { return count; }
    // The colours as kMaxColors palette entries (alpha 0), in order; the entries from
    // Count() on are zero.
    void CopyPalette(ICO::rgba32_color* out) const;

private:
    static const int32 kMaxSlotBits = 12;
    static const int32 kMaxSlots = 1 << kMaxSlotBits; // sixteen times kMaxColors
    // Bits 24 to 31 of a key: a slot whose key bears another stamp (0, where the slots were
    // cleared) is free.
    static const uint32 kFirstStamp = 1u << 24;
    // Pixels whose keys AddRow and AddWords compute ahead of their lookups.
    static const int32 kHashRun = 256;

    uint32 KeyOf(uint32 color) const { return (color & 0x00FFFFFF) | stamp; }
    bool IsFree(uint32 key) const { return (key ^ stamp) >> 24 != 0; }
    // The slots for an image of that many pixels, those never used before cleared.
    void UseSlots(int32 pixels);
    // The colour's high bits folded onto the low ones, then Fibonacci hashing: ramps, greys
    // and gradients, which a bare multiplication crowds together, spread over the slots. The
    // stamp plays no part, so that a colour keeps its slot from image to image.
    uint32 SlotOf(uint32 key) const
    {
        uint32 color = (key & 0x00FFFFFF) | kFirstStamp;
        return ((color ^ color >> 12) * 0x9E3779B1u) >> slotShift;
    }
    uint32 NextSlot(uint32 slot) const { return (slot + 1) & slotMask; }
    // The index of key, found by probing on from slot or appended there; -1 when full.
    int32 Place(uint32 key, uint32 slot);
    // Key as the next colour, in the free slot; the table must not be full.
    uint8 Append(uint32 key, uint32 slot)
    {
        keys[slot] = key;
        indices[slot] = (uint8)count;
        palette[count] = {(uint8)key, (uint8)(key >> 8), (uint8)(key >> 16), 0};
        return (uint8)count++;
    }
    // The indices of rows runs of width pixels whose keys and slots are worked out, each
    // run's indices stride bytes after the one before's; false at the first colour that does
    // not fit.
    bool LookUpRun(const uint32* runKeys, const uint32* runSlots, int32 width, int32 rows,
        uint8* runIndices, ptrdiff_t stride);
    // The keys and slots of run pixels' colour words.
    void HashRun(const uint8* runWords, int32 run, uint32* runKeys, uint32* runSlots) const;
    // HashRun, built twice (WideLoops.h).
    static void HashRunLoop(const ColorTable& table, const uint8* runWords, int32 run,
        uint32* runKeys, uint32* runSlots);

    uint32 slotShift; // 32 minus the bits of a slot number
    uint32 slotMask;
    uint32 stamp;
    uint32 clearedSlots;    // the first slots, cleared since the stamps last started over
    uint32 keys[kMaxSlots]; // only the first slotMask + 1 are used
    uint8 indices[kMaxSlots];
    ICO::rgba32_color palette[kMaxColors]; // the first count entries are in use
    int32 count;
};

// An XOR row at depth 1, 4 or 8 from the pixels' palette indices: at 1 bit set for a
// non-zero index, at 4 bits the index's low nibble. Writes the whole row of rowBytes,
// padding included (as 0).
void pack_indices(const uint8* indices, int32 width, int32 depth, uint8* out, size_t rowBytes);
// An XOR row at depth 16, 24 or 32 from colour values, padding included.
void pack_colors(const uint32* colors, int32 width, int32 depth, uint8* out, size_t rowBytes);
// A mask row: bit set where a colour is transparent (the magic colour, or alpha 0),
// padding included.
void pack_mask(const uint32* colors, int32 width, uint8* out, size_t rowBytes);
// The same from colour words stored little-endian at words (any alignment).
void pack_mask_words(const uint8* words, int32 width, uint8* out, size_t rowBytes);
// pack_mask_words for each row of a whole image whose rows lie end to end, row y's mask
// at out + y * outStride.
void pack_mask_image(const uint8* words, int32 width, int32 height, uint8* out, size_t outStride,
    size_t rowBytes);
// The 16-bit pixel of a colour: bit 15 clear, then five bits each of red, green, blue.
inline uint16 color_to_16_bits(uint32 color)
{
    return (uint16)((color >> 9 & 0x7C00) | (color >> 6 & 0x03E0) | (color >> 3 & 0x001F));
}

// The depth a bitmap of the colour space starts from: 1 for B_GRAY1, 8 for B_GRAY8 and
// B_CMAP8, 16 for B_RGB16, 24 for B_RGB32, 32 for B_RGBA32; 0 for a colour space it is not
// written from.
[[nodiscard]] int32 starting_depth(color_space space);
// True for the colour spaces whose pixels are indices into a fixed palette of their own
// (B_GRAY1, B_GRAY8, B_CMAP8).
bool has_fixed_palette(color_space space);
// For those: the palette (room for 256 entries, reserved bytes 0); the pixel is its index.
// B_GRAY1 is white, black; B_GRAY8 the 256 greys; B_CMAP8 the platform's colour map, whose
// transparent index holds the magic colour's red, green and blue.
void fill_fixed_palette(color_space space, ICO::rgba32_color* palette);

// A whole bitmap image in memory: width x height colour words (top row first) appended to
// data as bitmap header, palette, XOR rows and AND mask rows, both bottom row first, every
// depth with its mask. The depth is the one-image encoder's choice from startDepth (32, 24
// or 16): 32 for partial alpha at 32; 1, 4 or 8 for up to 2, 16 or 256 colours (blue,
// green and red; alpha plays no part); else the starting depth. depth receives it.
[[nodiscard]] Codec::Result<> encode_image(const uint32* colors, uint32 width, uint32 height,
    uint16 startDepth, BMallocIO& data, uint16& depth);
// Rewrites an image that encode_image stored at a palette depth of 1 or 4 bits at the deeper
// palette depth toDepth: the same colours and mask, a longer palette, wider indices.
[[nodiscard]] Codec::Result<> deepen_palette(BMallocIO& data, uint32 width, uint32 height,
    uint16 fromDepth, uint16 toDepth);

} // namespace BMP

#endif
