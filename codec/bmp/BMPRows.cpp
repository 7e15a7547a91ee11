// The reading row routines: one loop per depth with the depth decided before it, whole-word
// loads and stores through memcpy (which the compiler turns into single moves), and selects
// made of masks instead of branches, so that the loops vectorise.
#include "BMPRows.h"

#include <string.h>

#include "ColorSpaces.h"
#include "WideLoops.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#define HAS_SSSE3_ROUTINES 1
#endif

namespace BMP {

namespace {

using Codec::load_half;
using Codec::load_word;
using ICO::rgba32_color;

const uint32 kMagicTransparentColor = Codec::kMagicColor;

// All ones when bit is 1, else 0.
uint32 all_or_none(uint32 bit)
{
    return 0u - bit;
}

uint32 select(uint32 mask, uint32 ifSet, uint32 ifClear)
{
    return (ifSet & mask) | (ifClear & ~mask);
}

} // namespace

namespace {

// The sixteen runs of four pixels a half byte of a 1-bit row gives, from its two colours.
void fill_bit_patterns(const uint32* palette, uint32 (*patterns)[4])
{
    for (uint32 nibble = 0; nibble < 16; nibble++) {
        for (uint32 i = 0; i < 4; i++)
            patterns[nibble][i] = palette[nibble >> (3 - i) & 1];
    }
}

// Each half byte gives four pixels at once from the patterns; the pixels behind the last
// whole byte one by one.
WIDE_LOOP_BODY void colors_from_bit_patterns(const uint8* __restrict stored, int32 width,
    const uint32 (*patterns)[4], const uint32* palette, uint32* __restrict out)
{
    int32 x = 0;
    for (; x + 8 <= width; x += 8) {
        uint8 bits = stored[x / 8];
        memcpy(out + x, patterns[bits >> 4], sizeof(patterns[0]));
        memcpy(out + x + 4, patterns[bits & 0xF], sizeof(patterns[0]));
    }
    for (; x < width; x++)
        out[x] = palette[stored[x / 8] >> (7 - x % 8) & 1];
}

} // namespace

void colors_from_1_bit(const uint8* stored, int32 width, const uint32* palette, uint32* out)
{
    uint32 patterns[16][4];
    fill_bit_patterns(palette, patterns);
    Codec::run_wide_loop<colors_from_bit_patterns>(stored, width, patterns, palette, out);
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

namespace {

WIDE_LOOP_BODY void colors_from_16_bits_loop(const uint8* __restrict stored, int32 width,
    const uint32*, uint32* __restrict out)
{
    for (int32 x = 0; x < width; x++) {
        uint32 word = load_half(stored + 2 * x);
        out[x] = kOpaqueAlpha | (word & 0x7C00) << 9 | (word & 0x03E0) << 6 | (word & 0x001F) << 3;
    }
}

} // namespace

void colors_from_16_bits(const uint8* __restrict stored, int32 width, const uint32* palette,
    uint32* __restrict out)
{
    Codec::run_wide_loop<colors_from_16_bits_loop>(stored, width, palette, out);
}

// Four pixels from three words; the pixels behind the last whole group byte by byte, since
// a word load there could reach past the row.
namespace {

WIDE_LOOP_BODY void colors_from_24_bits_loop(const uint8* __restrict stored, int32 width,
    const uint32*, uint32* __restrict out)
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

} // namespace

void colors_from_24_bits(const uint8* __restrict stored, int32 width, const uint32* palette,
    uint32* __restrict out)
{
    Codec::run_wide_loop<colors_from_24_bits_loop>(stored, width, palette, out);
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

namespace {

WIDE_LOOP_BODY void colors_from_32_bits_keyed_loop(const uint8* __restrict stored, int32 width,
    const uint32*, uint32* __restrict out)
{
    uint32 magic = kMagicTransparentColor;
    for (int32 x = 0; x < width; x++) {
        uint32 color = load_word(stored + 4 * x);
        out[x] = select(all_or_none((color >> 24) == 0), magic, color);
    }
}

} // namespace

void colors_from_32_bits_keyed(const uint8* __restrict stored, int32 width, const uint32* palette,
    uint32* __restrict out)
{
    Codec::run_wide_loop<colors_from_32_bits_keyed_loop>(stored, width, palette, out);
}

namespace {

// The build of a row loop that suits the processor. The AVX2 build keeps the loop's restrict
// pointers, which a function's type drops (Codec::WideLoop takes its parameters from that
// type): without them the compiler checks every row for overlap before its vector loop.
template<ColorRowRoutine Loop>
ColorRowRoutine wide_row_loop()
{
#ifdef CODEC_WIDE_LOOPS
    struct Avx2 {
        __attribute__((target("avx2"))) static void Row(const uint8* __restrict stored, int32 width,
            const uint32* palette, uint32* __restrict out)
        {
            Loop(stored, width, palette, out);
        }
    };
    if (Codec::kWideVectors)
        return Avx2::Row;
#endif
    return Loop;
}

} // namespace

ColorRowRoutine color_row_routine(uint16 depth, bool keyAlpha)
{
    switch (depth) {
    case 1:
        return colors_from_1_bit;
    case 4:
#ifdef HAS_SSSE3_ROUTINES
        if (Codec::kByteShuffle)
            return colors_from_4_bits_shuffled;
#endif
        return colors_from_4_bits;
    case 8:
        return colors_from_8_bits;
    case 16:
        return wide_row_loop<colors_from_16_bits_loop>();
    case 24:
#ifdef HAS_SSSE3_ROUTINES
        if (Codec::kByteShuffle)
            return colors_from_24_bits_shuffled;
#endif
        return wide_row_loop<colors_from_24_bits_loop>();
    case 32:
        return keyAlpha ? wide_row_loop<colors_from_32_bits_keyed_loop>() : colors_from_32_bits;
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

namespace {

WIDE_LOOP_BODY void key_alpha_zero_loop(uint32* pixels, int32 width)
{
    uint32 magic = kMagicTransparentColor;
    for (int32 x = 0; x < width; x++)
        pixels[x] = select(all_or_none((pixels[x] >> 24) == 0), magic, pixels[x]);
}

} // namespace

void key_alpha_zero(uint32* pixels, int32 width)
{
    Codec::run_wide_loop<key_alpha_zero_loop>(pixels, width);
}

void make_opaque(uint32* pixels, int32 width)
{
    for (int32 x = 0; x < width; x++)
        pixels[x] |= kOpaqueAlpha;
}

// One pass, each entry loaded as a word: a copy first and then the words changed in place
// made every load wait on the copy's store.
void opaque_palette(const rgba32_color* palette, uint32 count, uint32* words)
{
    const uint8* entries = reinterpret_cast<const uint8*>(palette);
    for (uint32 i = 0; i < count; i++)
        words[i] = load_word(entries + 4 * (size_t)i) | kOpaqueAlpha;
}

RowDecoder::RowDecoder(const StoredImage& image)
    : image(image), routine(color_row_routine(image.depth, image.maskData == NULL))
{
    if (image.depth == 1)
        fill_bit_patterns(image.palette, bitPatterns);
}

void RowDecoder::DecodeRow(int32 y, uint32* out) const
{
    // The last stored row is the top row.
    size_t stored = (size_t)(image.height - 1 - y);
    DecodeStoredRow(image.xorData + stored * image.xorRowBytes,
        image.maskData == NULL ? NULL : image.maskData + stored * image.maskRowBytes, out);
}

void RowDecoder::DecodeImage(uint32* out) const
{
    size_t width = (size_t)image.width;
    const uint8* row = image.xorData;
    const uint8* mask = image.maskData;
    for (int32 stored = 0; stored < image.height; stored++) {
        // Stored row 0 is the bottom row.
        DecodeStoredRow(row, mask, out + (size_t)(image.height - 1 - stored) * width);
        row += image.xorRowBytes;
        if (mask != NULL)
            mask += image.maskRowBytes;
    }
}

inline void RowDecoder::DecodeStoredRow(const uint8* row, const uint8* mask, uint32* out) const
{
    // The 1-bit patterns are made once an image rather than once a row.
    if (image.depth == 1)
        colors_from_bit_patterns(row, image.width, bitPatterns, image.palette, out);
    else
        routine(row, image.width, image.palette, out);
    if (mask == NULL)
        return;
    if (image.depth == 32)
        make_opaque(out, image.width);
    apply_and_mask(mask, image.width, out);
}

} // namespace BMP
