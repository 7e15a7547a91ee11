// The writing row routines: colours counted and indexed in a table on the stack, rows packed
// a word or eight pixels at a time; the depth a bitmap's colour space starts from, and the
// fixed palettes of the colour spaces whose pixels are indices.
#include "BMPWriting.h"

#include <string.h>

#include "ColorSpaces.h"
#include "WideLoops.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace BMP {

namespace {

using Codec::kBlack;
using Codec::kWhite;
using ICO::rgba32_color;

const uint32 kMagicTransparentColor = Codec::kMagicColor;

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
    // Rows padded to whole words have at most three bytes of it, set here without a call.
    switch (rowBytes > used ? rowBytes - used : 0) {
    case 0:
        return;
    case 3:
        out[used + 2] = 0;
        [[fallthrough]];
    case 2:
        out[used + 1] = 0;
        [[fallthrough]];
    case 1:
        out[used] = 0;
        return;
    default:
        memset(out + used, 0, rowBytes - used);
    }
}

// The transparency of count pixels (up to eight), colour words at words, as a byte, the
// first in the top bit.
uint8 mask_byte(const uint8* words, int32 count)
{
    uint32 bits = 0;
    for (int32 i = 0; i < count; i++)
        bits |= (uint32)is_transparent(Codec::load_word(words + 4 * i), kMagicTransparentColor)
            << (7 - i);
    return (uint8)bits;
}

rgba32_color to_rgba32(uint32 color)
{
    rgba32_color result = {(uint8)color, (uint8)(color >> 8), (uint8)(color >> 16),
        (uint8)(color >> 24)};
    return result;
}

WIDE_LOOP_BODY bool partial_alpha_loop(const uint8* words, int32 count)
{
    // Alpha - 1 is below 254 exactly for the alphas 1 to 254.
    uint32 partial = 0;
    for (int32 x = 0; x < count; x++)
        partial |= (Codec::load_word(words + 4 * x) >> 24) - 1 < 254;
    return partial != 0;
}

} // namespace

bool has_partial_alpha(const uint32* colors, int32 width)
{
    return has_partial_alpha_words(reinterpret_cast<const uint8*>(colors), width);
}

bool has_partial_alpha_words(const uint8* words, int32 count)
{
    return Codec::run_wide_loop<partial_alpha_loop>(words, count);
}

ColorTable::ColorTable(int32 pixels) : stamp(kFirstStamp), clearedSlots(0), count(0)
{
    UseSlots(pixels);
}

void ColorTable::Restart(int32 pixels)
{
    count = 0;
    stamp += kFirstStamp;
    if (stamp == 0) {
        clearedSlots = 0;
        stamp = kFirstStamp;
    }
    UseSlots(pixels);
}

void ColorTable::UseSlots(int32 pixels)
{
    // Four slots a colour; eight where there are more pixels than colours can be, and
    // sixteen from four pixels a colour on.
    int32 bits = pixels > 4 * kMaxColors ? kMaxSlotBits
        : pixels > kMaxColors            ? kMaxSlotBits - 1
                                         : kMaxSlotBits - 2;
    slotShift = 32 - (uint32)bits;
    slotMask = ((uint32)1 << bits) - 1;
    if (clearedSlots <= slotMask) {
        memset(keys + clearedSlots, 0, sizeof(uint32) * (slotMask + 1 - clearedSlots));
        clearedSlots = slotMask + 1;
    }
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

__attribute__((noinline)) int32 ColorTable::Place(uint32 key, uint32 slot)
{
    for (; !IsFree(keys[slot]); slot = NextSlot(slot)) {
        if (keys[slot] == key)
            return indices[slot];
    }
    if (count == kMaxColors)
        return -1;
    return Append(key, slot);
}

int32 ColorTable::Find(uint32 color) const
{
    uint32 key = KeyOf(color);
    for (uint32 slot = SlotOf(key); !IsFree(keys[slot]); slot = NextSlot(slot)) {
        if (keys[slot] == key)
            return indices[slot];
    }
    return -1;
}

bool ColorTable::LookUpRun(const uint32* runKeys, const uint32* runSlots, int32 width, int32 rows,
    uint8* runIndices, ptrdiff_t stride)
{
    // Nearly every pixel finds its colour in its first slot, in a straight run of
    // instructions; a new colour or a probe is the call.
    for (int32 y = 0; y < rows; y++, runKeys += width, runSlots += width, runIndices += stride) {
        for (int32 i = 0; i < width; i++) {
            uint32 slot = runSlots[i];
            uint32 held = keys[slot];
            if (held == runKeys[i]) {
                runIndices[i] = indices[slot];
                continue;
            }
            // A new colour whose first slot is free is placed here, without the call.
            if (IsFree(held) && count < kMaxColors) {
                runIndices[i] = Append(runKeys[i], slot);
                continue;
            }
            int32 index = Place(runKeys[i], slot);
            if (index < 0)
                return false;
            runIndices[i] = (uint8)index;
        }
    }
    return true;
}

WIDE_LOOP_BODY void ColorTable::HashRunLoop(const ColorTable& table, const uint8* runWords,
    int32 run, uint32* runKeys, uint32* runSlots)
{
    for (int32 i = 0; i < run; i++) {
        runKeys[i] = table.KeyOf(Codec::load_word(runWords + 4 * i));
        runSlots[i] = table.SlotOf(runKeys[i]);
    }
}

void ColorTable::HashRun(const uint8* runWords, int32 run, uint32* runKeys, uint32* runSlots) const
{
    Codec::run_wide_loop<HashRunLoop>(*this, runWords, run, runKeys, runSlots);
}

bool ColorTable::AddWords(const uint8* words, int32 total, uint8* wordIndices)
{
    // The keys and slots of a run of pixels first, in a loop that vectorises; then the
    // lookups.
    for (int32 start = 0; start < total; start += kHashRun) {
        int32 run = total - start < kHashRun ? total - start : kHashRun;
        uint32 runKeys[kHashRun];
        uint32 runSlots[kHashRun];
        HashRun(words + 4 * (size_t)start, run, runKeys, runSlots);
        if (!LookUpRun(runKeys, runSlots, run, 1, wordIndices + start, 0))
            return false;
    }
    return true;
}

bool ColorTable::AddRows(const uint8* words, int32 width, int32 rows, uint8* rowIndices,
    ptrdiff_t stride)
{
    if (width <= 0 || width > kHashRun) {
        for (int32 y = 0; y < rows; y++) {
            if (!AddWords(words + 4 * (size_t)y * width, width, rowIndices + y * stride))
                return false;
        }
        return true;
    }
    // As many whole rows a run as its keys have room for.
    int32 rowsPerRun = kHashRun / width;
    for (int32 y = 0; y < rows; y += rowsPerRun) {
        int32 runRows = rows - y < rowsPerRun ? rows - y : rowsPerRun;
        uint32 runKeys[kHashRun];
        uint32 runSlots[kHashRun];
        HashRun(words + 4 * (size_t)y * width, runRows * width, runKeys, runSlots);
        if (!LookUpRun(runKeys, runSlots, width, runRows, rowIndices + y * stride, stride))
            return false;
    }
    return true;
}

bool ColorTable::AddRow(const uint32* colors, int32 width, uint8* rowIndices)
{
    return AddWords(reinterpret_cast<const uint8*>(colors), width, rowIndices);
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
        // Sixteen bytes a copy, which the compiler makes two moves of, not a call.
        size_t x = 0;
        for (; x + 16 <= used; x += 16)
            memcpy(out + x, indices + x, 16);
        memcpy(out + x, indices + x, used - x);
    }
    clear_padding(out, used, rowBytes);
}

#ifdef __SSE2__
// A mask row from colour words stored at words (any alignment), padding included. Eight
// pixels a step: both tests in every lane, the lanes put in reverse order and narrowed to
// bytes, whose top bits make the mask byte with the first pixel on top.
inline __attribute__((always_inline)) void mask_row_sse2(const uint8* words, int32 width,
    uint8* out, size_t rowBytes)
{
    const __m128i magic = _mm_set1_epi32((int)kMagicTransparentColor);
    const __m128i zero = _mm_setzero_si128();
    int32 x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * x));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * x + 16));
        __m128i clearFirst = _mm_or_si128(_mm_cmpeq_epi32(first, magic),
            _mm_cmpeq_epi32(_mm_srli_epi32(first, 24), zero));
        __m128i clearSecond = _mm_or_si128(_mm_cmpeq_epi32(second, magic),
            _mm_cmpeq_epi32(_mm_srli_epi32(second, 24), zero));
        __m128i reversed = _mm_packs_epi32(_mm_shuffle_epi32(clearSecond, 0x1B),
            _mm_shuffle_epi32(clearFirst, 0x1B));
        out[x / 8] = (uint8)_mm_movemask_epi8(_mm_packs_epi16(reversed, reversed));
    }
    if (x < width)
        out[x / 8] = mask_byte(words + 4 * x, width - x);
    clear_padding(out, ((size_t)width + 7) / 8, rowBytes);
}
#else
inline void mask_row_sse2(const uint8* words, int32 width, uint8* out, size_t rowBytes)
{
    for (int32 x = 0; x < width; x += 8) {
        int32 count = width - x < 8 ? width - x : 8;
        out[x / 8] = mask_byte(words + 4 * x, count);
    }
    clear_padding(out, ((size_t)width + 7) / 8, rowBytes);
}
#endif

void pack_mask_words(const uint8* words, int32 width, uint8* out, size_t rowBytes)
{
    mask_row_sse2(words, width, out, rowBytes);
}

void pack_mask_image(const uint8* words, int32 width, int32 height, uint8* out, size_t outStride,
    size_t rowBytes)
{
    for (int32 y = 0; y < height; y++, words += 4 * (size_t)width, out += outStride)
        mask_row_sse2(words, width, out, rowBytes);
}

void pack_mask(const uint32* colors, int32 width, uint8* out, size_t rowBytes)
{
    pack_mask_words(reinterpret_cast<const uint8*>(colors), width, out, rowBytes);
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

int32 starting_depth(color_space space)
{
    switch (space) {
    case B_GRAY1:
        return 1;
    case B_GRAY8:
    case B_CMAP8:
        return 8;
    case B_RGB16:
        return 16;
    case B_RGB32:
        return 24;
    case B_RGBA32:
        return 32;
    default:
        return 0;
    }
}

bool has_fixed_palette(color_space space)
{
    return space == B_GRAY1 || space == B_GRAY8 || space == B_CMAP8;
}

void fill_fixed_palette(color_space space, rgba32_color* palette)
{
    for (int32 index = 0; index < 256; index++) {
        uint32 color;
        if (space == B_GRAY1)
            color = index == 0 ? kWhite : index == 1 ? kBlack : 0;
        else if (space == B_GRAY8)
            color = Codec::make_color(index, index, index, 0);
        else
            color = Codec::cmap8_color((uint8)index);
        palette[index] = to_rgba32(color & 0x00FFFFFF);
    }
}

} // namespace BMP
