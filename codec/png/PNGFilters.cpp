// The row filters, each a loop of its own with the filter decided before it, written so
// that the compiler vectorises them; the first bpp bytes of a row, which have no left
// neighbour, come before each loop.
#include "PNGFilters.h"

#include <string.h>

#include "WideLoops.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace PNG {

namespace {

WIDE_LOOP_BODY void filter_sub_loop(const uint8* __restrict row, size_t size, size_t bpp,
    uint8* __restrict out)
{
    for (size_t i = 0; i < bpp && i < size; i++)
        out[i] = row[i];
    for (size_t i = bpp; i < size; i++)
        out[i] = (uint8)(row[i] - row[i - bpp]);
}

WIDE_LOOP_BODY void filter_up_loop(const uint8* __restrict row, const uint8* __restrict previous,
    size_t size, uint8* __restrict out)
{
    for (size_t i = 0; i < size; i++)
        out[i] = (uint8)(row[i] - previous[i]);
}

WIDE_LOOP_BODY void filter_average_loop(const uint8* __restrict row,
    const uint8* __restrict previous, size_t size, size_t bpp, uint8* __restrict out)
{
    for (size_t i = 0; i < bpp && i < size; i++)
        out[i] = (uint8)(row[i] - (previous[i] >> 1));
    for (size_t i = bpp; i < size; i++)
        out[i] = (uint8)(row[i] - (((uint32)row[i - bpp] + previous[i]) >> 1));
}

// The predictor as the format defines it: of left, above and upper left, the one nearest
// to left + above - upper left, in that order on a tie.
uint8 paeth_predictor(int32 left, int32 above, int32 corner)
{
    int32 toLeft = above - corner, toAbove = left - corner;
    int32 toCorner = toLeft + toAbove;
    toLeft = toLeft < 0 ? -toLeft : toLeft;
    toAbove = toAbove < 0 ? -toAbove : toAbove;
    toCorner = toCorner < 0 ? -toCorner : toCorner;
    if (toLeft <= toAbove && toLeft <= toCorner)
        return (uint8)left;
    return (uint8)(toAbove <= toCorner ? above : corner);
}

#ifdef __SSE2__
__m128i absolute(__m128i value)
{
    return _mm_max_epi16(value, _mm_sub_epi16(_mm_setzero_si128(), value));
}

// The predictor of eight bytes at once, in 16-bit lanes.
__m128i paeth_lanes(__m128i left, __m128i above, __m128i corner)
{
    __m128i toLeft = _mm_sub_epi16(above, corner);
    __m128i toAbove = _mm_sub_epi16(left, corner);
    __m128i toCorner = absolute(_mm_add_epi16(toLeft, toAbove));
    toLeft = absolute(toLeft);
    toAbove = absolute(toAbove);
    __m128i notLeft =
        _mm_or_si128(_mm_cmpgt_epi16(toLeft, toAbove), _mm_cmpgt_epi16(toLeft, toCorner));
    __m128i useCorner = _mm_cmpgt_epi16(toAbove, toCorner);
    __m128i nearer =
        _mm_or_si128(_mm_and_si128(useCorner, corner), _mm_andnot_si128(useCorner, above));
    return _mm_or_si128(_mm_and_si128(notLeft, nearer), _mm_andnot_si128(notLeft, left));
}

// Sixteen bytes a step: each operand loaded at its offset, widened, predicted, and the
// prediction narrowed back and subtracted byte by byte.
void filter_paeth(const uint8* __restrict row, const uint8* __restrict previous, size_t size,
    size_t bpp, uint8* __restrict out)
{
    for (size_t i = 0; i < bpp && i < size; i++)
        out[i] = (uint8)(row[i] - previous[i]);
    const __m128i zero = _mm_setzero_si128();
    size_t i = bpp;
    for (; i + 16 <= size; i += 16) {
        __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - bpp));
        __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i));
        __m128i corner = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i - bpp));
        __m128i low = paeth_lanes(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(above, zero),
            _mm_unpacklo_epi8(corner, zero));
        __m128i high = paeth_lanes(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(above, zero),
            _mm_unpackhi_epi8(corner, zero));
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
            _mm_sub_epi8(bytes, _mm_packus_epi16(low, high)));
    }
    for (; i < size; i++)
        out[i] = (uint8)(row[i] - paeth_predictor(row[i - bpp], previous[i], previous[i - bpp]));
}
#else
void filter_paeth(const uint8* __restrict row, const uint8* __restrict previous, size_t size,
    size_t bpp, uint8* __restrict out)
{
    for (size_t i = 0; i < bpp && i < size; i++)
        out[i] = (uint8)(row[i] - previous[i]);
    for (size_t i = bpp; i < size; i++)
        out[i] = (uint8)(row[i] - paeth_predictor(row[i - bpp], previous[i], previous[i - bpp]));
}
#endif

} // namespace

void filter_row(int type, const uint8* row, const uint8* previous, size_t size, size_t bpp,
    uint8* out)
{
    switch (type) {
    case kFilterSub:
        Codec::run_wide_loop<filter_sub_loop>(row, size, bpp, out);
        return;
    case kFilterUp:
        if (previous != NULL)
            Codec::run_wide_loop<filter_up_loop>(row, previous, size, out);
        else
            memcpy(out, row, size);
        return;
    case kFilterAverage:
    case kFilterPaeth:
        // Above the first row every byte counts as 0: average halves the left byte, and
        // Paeth predicts from the left byte alone.
        if (previous == NULL && type == kFilterPaeth) {
            Codec::run_wide_loop<filter_sub_loop>(row, size, bpp, out);
            return;
        }
        if (previous == NULL) {
            for (size_t i = 0; i < size; i++)
                out[i] = (uint8)(row[i] - (i >= bpp ? row[i - bpp] >> 1 : 0));
            return;
        }
        if (type == kFilterAverage)
            Codec::run_wide_loop<filter_average_loop>(row, previous, size, bpp, out);
        else
            filter_paeth(row, previous, size, bpp, out);
        return;
    default:
        memcpy(out, row, size);
        return;
    }
}

#ifdef __SSE2__
// Sixteen bytes a step: each byte made the smaller of itself and its negation, which is
// its size as a signed value, and the sixteen summed by one instruction.
uint64 signed_byte_sum(const uint8* bytes, size_t size)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        __m128i size8 = _mm_min_epu8(value, _mm_sub_epi8(zero, value));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(size8, zero));
    }
    uint64 sum =
        (uint64)_mm_cvtsi128_si64(sums) + (uint64)_mm_cvtsi128_si64(_mm_srli_si128(sums, 8));
    for (; i < size; i++)
        sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
    return sum;
}
#else
uint64 signed_byte_sum(const uint8* bytes, size_t size)
{
    uint64 sum = 0;
    for (size_t i = 0; i < size; i++)
        sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
    return sum;
}
#endif

void filter_rows_adaptively(const uint8* rows, size_t rowStride, uint32 height, size_t size,
    size_t bpp, uint8* scratch, uint8* lines)
{
    for (uint32 y = 0; y < height; y++) {
        const uint8* row = rows + (size_t)y * rowStride;
        const uint8* previous = y > 0 ? row - rowStride : NULL;
        int best = kFilterNone;
        uint64 bestSum = signed_byte_sum(row, size);
        for (int type = kFilterSub; type < kFilterCount; type++) {
            if (type == kFilterAverage)
                continue;
            uint8* out = scratch + (size_t)type * size;
            filter_row(type, row, previous, size, bpp, out);
            uint64 sum = signed_byte_sum(out, size);
            if (sum < bestSum) {
                best = type;
                bestSum = sum;
            }
        }
        uint8* line = lines + (size_t)y * (size + 1);
        line[0] = (uint8)best;
        memcpy(line + 1, best == kFilterNone ? row : scratch + (size_t)best * size, size);
    }
}

void filter_rows_with(int type, const uint8* rows, size_t rowStride, uint32 height, size_t size,
    size_t bpp, uint8* lines)
{
    for (uint32 y = 0; y < height; y++) {
        const uint8* row = rows + (size_t)y * rowStride;
        uint8* line = lines + (size_t)y * (size + 1);
        line[0] = (uint8)type;
        filter_row(type, row, y > 0 ? row - rowStride : NULL, size, bpp, line + 1);
    }
}

} // namespace PNG
