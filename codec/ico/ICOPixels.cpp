// The row routines: one loop per depth with the depth decided before it, whole-word loads
// and stores through memcpy (which the compiler turns into single moves), and selects
// made of masks instead of branches, so that the loops vectorise.
#include "ICOPixels.h"
#include "ICOPrivate.h"

#include <string.h>

#include "ColorSpaceRows.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#define HAS_SSSE3_ROUTINES 1
#endif

namespace ICO {

namespace {

using Bits::load_half;
using Bits::load_word;

// All ones when bit is 1, else 0.
uint32 all_or_none(uint32 bit)
{
    return 0u - bit;
}

uint32 select(uint32 mask, uint32 ifSet, uint32 ifClear)
{
    return (ifSet & mask) | (ifClear & ~mask);
}

bool is_transparent(uint32 color, uint32 magic)
{
    return color == magic || (color >> 24) == 0;
}

// Eight bytes of 0 or 1 as one byte, the first in the top bit: the multiplication moves
// each byte's low bit to its place in the top byte, and no two of them meet.
uint8 gather_flags(uint64 eight)
{
    return (uint8)((eight * 0x8040201008040201ull) >> 56);
}

// Eight palette indices as one byte of bits, set for a non-zero index: each byte's bits
// are folded onto its lowest one first.
uint8 gather_nonzero(uint64 eight)
{
    eight |= eight >> 4;
    eight |= eight >> 2;
    eight |= eight >> 1;
    return gather_flags(eight & 0x0101010101010101ull);
}

// Eight palette indices as the four bytes of a 4-bit row: the low nibbles of each pair
// side by side, the first on top, then the even bytes gathered.
uint32 pair_nibbles(uint64 eight)
{
    uint64 nibbles = eight & 0x0F0F0F0F0F0F0F0Full;
    uint64 pairs = (nibbles << 4 | nibbles >> 8) & 0x00FF00FF00FF00FFull;
    pairs = (pairs | pairs >> 8) & 0x0000FFFF0000FFFFull;
    return (uint32)(pairs | pairs >> 16);
}

// Zeroes the row's bytes from used up to rowBytes.
void clear_padding(uint8* out, size_t used, size_t rowBytes)
{
    if (used < rowBytes)
        memset(out + used, 0, rowBytes - used);
}

} // namespace

// Each half byte gives four pixels at once from a table of the sixteen patterns.
WIDE_LOOP void colors_from_1_bit(const uint8* __restrict stored, int32 width, const uint32* palette,
    uint32* __restrict out)
{
    uint32 patterns[16][4];
    for (uint32 nibble = 0; nibble < 16; nibble++) {
        for (uint32 i = 0; i < 4; i++)
            patterns[nibble][i] = palette[nibble >> (3 - i) & 1];
    }
    int32 x = 0;
    for (; x + 8 <= width; x += 8) {
        uint8 bits = stored[x / 8];
        memcpy(out + x, patterns[bits >> 4], sizeof(patterns[0]));
        memcpy(out + x + 4, patterns[bits & 0xF], sizeof(patterns[0]));
    }
    for (; x < width; x++)
        out[x] = palette[stored[x / 8] >> (7 - x % 8) & 1];
}

void colors_from_4_bits(const uint8* __restrict stored, int32 width, const uint32* palette,
    uint32* __restrict out)
{
    int32 x = 0;
    for (; x + 2 <= width; x += 2) {
        uint8 pair = stored[x / 2];
        out[x] = palette[pair >> 4];
        out[x + 1] = palette[pair & 0xF];
    }
    if (x < width)
        out[x] = palette[stored[x / 2] >> 4];
}

void colors_from_8_bits(const uint8* __restrict stored, int32 width, const uint32* palette,
    uint32* __restrict out)
{
    for (int32 x = 0; x < width; x++)
        out[x] = palette[stored[x]];
}

WIDE_LOOP void colors_from_16_bits(const uint8* __restrict stored, int32 width, const uint32*,
    uint32* __restrict out)
{
    for (int32 x = 0; x < width; x++) {
        uint32 word = load_half(stored + 2 * x);
        out[x] = kOpaqueAlpha | (word & 0x7C00) << 9 | (word & 0x03E0) << 6 | (word & 0x001F) << 3;
    }
}

// Four pixels from three words; the pixels behind the last whole group byte by byte, since
// a word load there could reach past the row.
WIDE_LOOP void colors_from_24_bits(const uint8* __restrict stored, int32 width, const uint32*,
    uint32* __restrict out)
{
    int32 x = 0;
    for (; x + 4 <= width; x += 4) {
        const uint8* group = stored + 3 * x;
        uint32 first = load_word(group);
        uint32 second = load_word(group + 4);
        uint32 third = load_word(group + 8);
        out[x] = kOpaqueAlpha | (first & 0x00FFFFFF);
        out[x + 1] = kOpaqueAlpha | first >> 24 | (second & 0xFFFF) << 8;
        out[x + 2] = kOpaqueAlpha | second >> 16 | (third & 0xFF) << 16;
        out[x + 3] = kOpaqueAlpha | third >> 8;
    }
    for (; x < width; x++) {
        const uint8* bytes = stored + 3 * x;
        out[x] = kOpaqueAlpha | (uint32)bytes[2] << 16 | (uint32)bytes[1] << 8 | bytes[0];
    }
}

#ifdef HAS_SSSE3_ROUTINES
// Four pixels a step with one byte shuffle, for processors that have it (nearly all): each
// 16-byte load reaches 4 bytes past the group, so the last pixels go one by one.
__attribute__((target("ssse3"))) void colors_from_24_bits_shuffled(const uint8* __restrict stored,
    int32 width, const uint32*, uint32* __restrict out)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32((int)kOpaqueAlpha);
    int32 x = 0;
    for (; x + 6 <= width; x += 4) {
        __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
            _mm_or_si128(_mm_shuffle_epi8(group, spread), opaque));
    }
    for (; x < width; x++) {
        const uint8* bytes = stored + 3 * x;
        out[x] = kOpaqueAlpha | (uint32)bytes[2] << 16 | (uint32)bytes[1] << 8 | bytes[0];
    }
}

// Sixteen pixels a step: the palette's 16 colours as four planes of bytes (blue, green,
// red, alpha), each looked up for all sixteen indices by one byte shuffle, then
// interleaved back into colour words.
__attribute__((target("ssse3"))) void colors_from_4_bits_shuffled(const uint8* __restrict stored,
    int32 width, const uint32* palette, uint32* __restrict out)
{
    // Each group of four colours with its bytes sorted by plane, then the groups' planes
    // put side by side.
    const __m128i byPlane = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    __m128i groups[4];
    for (int32 i = 0; i < 4; i++) {
        groups[i] =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(palette + 4 * i)),
                byPlane);
    }
    __m128i lowPairs = _mm_unpacklo_epi32(groups[0], groups[1]);
    __m128i highPairs = _mm_unpackhi_epi32(groups[0], groups[1]);
    __m128i lowRest = _mm_unpacklo_epi32(groups[2], groups[3]);
    __m128i highRest = _mm_unpackhi_epi32(groups[2], groups[3]);
    __m128i blue = _mm_unpacklo_epi64(lowPairs, lowRest);
    __m128i green = _mm_unpackhi_epi64(lowPairs, lowRest);
    __m128i red = _mm_unpacklo_epi64(highPairs, highRest);
    __m128i alpha = _mm_unpackhi_epi64(highPairs, highRest);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    int32 x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(stored + x / 2));
        __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
        __m128i indices = _mm_unpacklo_epi8(high, _mm_and_si128(bytes, nibble));
        __m128i blueGreen =
            _mm_unpacklo_epi8(_mm_shuffle_epi8(blue, indices), _mm_shuffle_epi8(green, indices));
        __m128i blueGreenHigh =
            _mm_unpackhi_epi8(_mm_shuffle_epi8(blue, indices), _mm_shuffle_epi8(green, indices));
        __m128i redAlpha =
            _mm_unpacklo_epi8(_mm_shuffle_epi8(red, indices), _mm_shuffle_epi8(alpha, indices));
        __m128i redAlphaHigh =
            _mm_unpackhi_epi8(_mm_shuffle_epi8(red, indices), _mm_shuffle_epi8(alpha, indices));
        __m128i* to = reinterpret_cast<__m128i*>(out + x);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(blueGreen, redAlpha));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(blueGreen, redAlpha));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(blueGreenHigh, redAlphaHigh));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(blueGreenHigh, redAlphaHigh));
    }
    colors_from_4_bits(stored + x / 2, width - x, palette, out + x);
}
#endif

void colors_from_32_bits(const uint8* __restrict stored, int32 width, const uint32*,
    uint32* __restrict out)
{
    memcpy(out, stored, (size_t)width * 4);
}

WIDE_LOOP void colors_from_32_bits_keyed(const uint8* __restrict stored, int32 width, const uint32*,
    uint32* __restrict out)
{
    uint32 magic = kMagicTransparentColor;
    for (int32 x = 0; x < width; x++) {
        uint32 color = load_word(stored + 4 * x);
        out[x] = select(all_or_none((color >> 24) == 0), magic, color);
    }
}

ColorRowRoutine color_row_routine(uint16 depth, bool keyAlpha)
{
    switch (depth) {
    case 1:
        return colors_from_1_bit;
    case 4:
#ifdef HAS_SSSE3_ROUTINES
        if (__builtin_cpu_supports("ssse3"))
            return colors_from_4_bits_shuffled;
#endif
        return colors_from_4_bits;
    case 8:
        return colors_from_8_bits;
    case 16:
        return colors_from_16_bits;
    case 24:
#ifdef HAS_SSSE3_ROUTINES
        if (__builtin_cpu_supports("ssse3"))
            return colors_from_24_bits_shuffled;
#endif
        return colors_from_24_bits;
    case 32:
        return keyAlpha ? colors_from_32_bits_keyed : colors_from_32_bits;
    default:
        return NULL;
    }
}

#ifdef __SSE2__
// Eight pixels against one mask byte: the byte in every lane, each lane's bit tested, and
// the magic colour blended in where it is set (the compiler does not find this itself). A
// byte of clear bits, which opaque runs are made of, costs one test.
void apply_and_mask(const uint8* maskRow, int32 width, uint32* pixels)
{
    const __m128i high = _mm_setr_epi32(0x80, 0x40, 0x20, 0x10);
    const __m128i low = _mm_setr_epi32(0x08, 0x04, 0x02, 0x01);
    const __m128i magic = _mm_set1_epi32((int)kMagicTransparentColor);
    int32 x = 0;
    for (; x + 8 <= width; x += 8) {
        if (maskRow[x / 8] == 0)
            continue;
        __m128i bits = _mm_set1_epi32(maskRow[x / 8]);
        __m128i* first = reinterpret_cast<__m128i*>(pixels + x);
        __m128i* second = reinterpret_cast<__m128i*>(pixels + x + 4);
        __m128i setFirst = _mm_cmpeq_epi32(_mm_and_si128(bits, high), high);
        __m128i setSecond = _mm_cmpeq_epi32(_mm_and_si128(bits, low), low);
        _mm_storeu_si128(first,
            _mm_or_si128(_mm_and_si128(setFirst, magic),
                _mm_andnot_si128(setFirst, _mm_loadu_si128(first))));
        _mm_storeu_si128(second,
            _mm_or_si128(_mm_and_si128(setSecond, magic),
                _mm_andnot_si128(setSecond, _mm_loadu_si128(second))));
    }
    for (; x < width; x++) {
        uint32 bit = (uint32)maskRow[x / 8] >> (7 - x % 8) & 1;
        pixels[x] = select(all_or_none(bit), kMagicTransparentColor, pixels[x]);
    }
}
#else
void apply_and_mask(const uint8* maskRow, int32 width, uint32* pixels)
{
    uint32 magic = kMagicTransparentColor;
    for (int32 x = 0; x < width; x++) {
        uint32 bit = (uint32)maskRow[x / 8] >> (7 - x % 8) & 1;
        pixels[x] = select(all_or_none(bit), magic, pixels[x]);
    }
}
#endif

WIDE_LOOP void key_alpha_zero(uint32* pixels, int32 width)
{
    uint32 magic = kMagicTransparentColor;
    for (int32 x = 0; x < width; x++)
        pixels[x] = select(all_or_none((pixels[x] >> 24) == 0), magic, pixels[x]);
}

void make_opaque(uint32* pixels, int32 width)
{
    for (int32 x = 0; x < width; x++)
        pixels[x] |= kOpaqueAlpha;
}

void opaque_palette(const rgba32_color* palette, uint32 count, uint32* words)
{
    memcpy(words, palette, (size_t)count * sizeof(uint32));
    for (uint32 i = 0; i < count; i++)
        words[i] |= kOpaqueAlpha;
}

RowDecoder::RowDecoder(const StoredImage& image)
    : image(image), routine(color_row_routine(image.depth, image.maskData == NULL))
{
}

void RowDecoder::DecodeRow(int32 y, uint32* out) const
{
    // The last stored row is the top row.
    size_t stored = (size_t)(image.height - 1 - y);
    routine(image.xorData + stored * image.xorRowBytes, image.width, image.palette, out);
    if (image.maskData == NULL)
        return;
    if (image.depth == 32)
        make_opaque(out, image.width);
    apply_and_mask(image.maskData + stored * image.maskRowBytes, image.width, out);
}

bool has_partial_alpha(const uint32* colors, int32 width)
{
    // Alpha - 1 is below 254 exactly for the alphas 1 to 254.
    uint32 partial = 0;
    for (int32 x = 0; x < width; x++)
        partial |= (colors[x] >> 24) - 1 < 254;
    return partial != 0;
}

ColorTable::ColorTable(int32 pixels) : count(0)
{
    // Four slots a colour; eight where there are more pixels than colours can be.
    int32 bits = pixels > kMaxColors ? kMaxSlotBits : kMaxSlotBits - 1;
    slotShift = 32 - (uint32)bits;
    slotMask = ((uint32)1 << bits) - 1;
    memset(keys, 0, sizeof(uint32) * (slotMask + 1));
}

void ColorTable::CopyPalette(rgba32_color* out) const
{
    memcpy(out, palette, sizeof(rgba32_color) * count);
    memset(out + count, 0, sizeof(rgba32_color) * (kMaxColors - count));
}

int32 ColorTable::Add(uint32 color)
{
    uint32 key = KeyOf(color);
    uint32 slot = SlotOf(key);
    if (keys[slot] == key)
        return indices[slot];
    return Place(key, slot);
}

int32 ColorTable::Place(uint32 key, uint32 slot)
{
    for (; keys[slot] != 0; slot = NextSlot(slot)) {
        if (keys[slot] == key)
            return indices[slot];
    }
    if (count == kMaxColors)
        return -1;
    keys[slot] = key;
    indices[slot] = (uint8)count;
    palette[count] = to_rgba32(key & 0x00FFFFFF);
    return count++;
}

int32 ColorTable::Find(uint32 color) const
{
    uint32 key = KeyOf(color);
    for (uint32 slot = SlotOf(key); keys[slot] != 0; slot = NextSlot(slot)) {
        if (keys[slot] == key)
            return indices[slot];
    }
    return -1;
}

WIDE_LOOP bool ColorTable::AddRow(const uint32* colors, int32 width, uint8* rowIndices)
{
    // The count lives in a register for the row: the byte stores below may alias anything,
    // so the compiler would reload the member after each of them.
    int32 used = count;
    for (int32 start = 0; start < width; start += kHashRun) {
        int32 run = width - start < kHashRun ? width - start : kHashRun;
        // The keys and slots of a run of pixels first, in a loop that vectorises; then the
        // lookups, in which nearly every pixel finds its colour, or room for it, in its first
        // slot, and the rest probe on.
        uint32 runKeys[kHashRun];
        uint32 runSlots[kHashRun];
        for (int32 i = 0; i < run; i++) {
            runKeys[i] = KeyOf(colors[start + i]);
            runSlots[i] = SlotOf(runKeys[i]);
        }
        for (int32 i = 0; i < run; i++) {
            uint32 key = runKeys[i];
            uint32 slot = runSlots[i];
            int32 index;
            if (keys[slot] == key) {
                index = indices[slot];
            } else if (keys[slot] == 0 && used < kMaxColors) {
                keys[slot] = key;
                indices[slot] = (uint8)used;
                uint32 color = key & 0x00FFFFFF;
                memcpy(&palette[used], &color, sizeof(color));
                index = used++;
            } else {
                count = used;
                index = Place(key, slot);
                used = count;
            }
            if (index < 0) {
                count = used;
                return false;
            }
            rowIndices[start + i] = (uint8)index;
        }
    }
    count = used;
    return true;
}

void pack_indices(const uint8* indices, int32 width, int32 depth, uint8* out, size_t rowBytes)
{
    size_t used;
    if (depth == 1) {
        used = ((size_t)width + 7) / 8;
        int32 x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64 eight;
            memcpy(&eight, indices + x, sizeof(eight));
            out[x / 8] = gather_nonzero(eight);
        }
        if (x < width) {
            uint64 last = 0;
            memcpy(&last, indices + x, (size_t)(width - x));
            out[x / 8] = gather_nonzero(last);
        }
    } else if (depth == 4) {
        used = ((size_t)width + 1) / 2;
        int32 x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64 eight;
            memcpy(&eight, indices + x, sizeof(eight));
            uint32 four = pair_nibbles(eight);
            memcpy(out + x / 2, &four, sizeof(four));
        }
        for (; x + 2 <= width; x += 2)
            out[x / 2] = (uint8)((indices[x] & 0xF) << 4 | (indices[x + 1] & 0xF));
        if (x < width)
            out[x / 2] = (uint8)((indices[x] & 0xF) << 4);
    } else {
        used = (size_t)width;
        memcpy(out, indices, used);
    }
    clear_padding(out, used, rowBytes);
}

void pack_colors(const uint32* colors, int32 width, int32 depth, uint8* out, size_t rowBytes)
{
    size_t used = (size_t)width * (size_t)(depth / 8);
    if (depth == 16) {
        for (int32 x = 0; x < width; x++) {
            uint16 word = color_to_16_bits(colors[x]);
            memcpy(out + 2 * x, &word, sizeof(word));
        }
    } else if (depth == 24) {
        for (int32 x = 0; x < width; x++) {
            out[3 * x] = (uint8)colors[x];
            out[3 * x + 1] = (uint8)(colors[x] >> 8);
            out[3 * x + 2] = (uint8)(colors[x] >> 16);
        }
    } else {
        memcpy(out, colors, used);
    }
    clear_padding(out, used, rowBytes);
}

// The transparency of the pixels from x on, up to eight, as a byte, the first in the top bit.
uint8 mask_byte(const uint32* colors, int32 count, uint32 magic)
{
    uint32 bits = 0;
    for (int32 i = 0; i < count; i++)
        bits |= (uint32)is_transparent(colors[i], magic) << (7 - i);
    return (uint8)bits;
}

#ifdef __SSE2__
// Eight pixels a step: both tests in every lane, the lanes put in reverse order and narrowed
// to bytes, whose top bits make the mask byte with the first pixel on top.
void pack_mask(const uint32* colors, int32 width, uint8* out, size_t rowBytes)
{
    const __m128i magic = _mm_set1_epi32((int)kMagicTransparentColor);
    const __m128i zero = _mm_setzero_si128();
    int32 x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + x));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + x + 4));
        __m128i clearFirst = _mm_or_si128(_mm_cmpeq_epi32(first, magic),
            _mm_cmpeq_epi32(_mm_srli_epi32(first, 24), zero));
        __m128i clearSecond = _mm_or_si128(_mm_cmpeq_epi32(second, magic),
            _mm_cmpeq_epi32(_mm_srli_epi32(second, 24), zero));
        __m128i reversed = _mm_packs_epi32(_mm_shuffle_epi32(clearSecond, 0x1B),
            _mm_shuffle_epi32(clearFirst, 0x1B));
        out[x / 8] = (uint8)_mm_movemask_epi8(_mm_packs_epi16(reversed, reversed));
    }
    if (x < width)
        out[x / 8] = mask_byte(colors + x, width - x, kMagicTransparentColor);
    clear_padding(out, ((size_t)width + 7) / 8, rowBytes);
}
#else
void pack_mask(const uint32* colors, int32 width, uint8* out, size_t rowBytes)
{
    for (int32 x = 0; x < width; x += 8) {
        int32 count = width - x < 8 ? width - x : 8;
        out[x / 8] = mask_byte(colors + x, count, kMagicTransparentColor);
    }
    clear_padding(out, ((size_t)width + 7) / 8, rowBytes);
}
#endif

} // namespace ICO
