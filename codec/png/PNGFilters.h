// The PNG's row filters (none, sub, up, average, Paeth) on rows in memory, and the choice of
// a filter for each row by the smallest sum of the filtered bytes taken as signed values.
#ifndef PNG_FILTERS_H
#define PNG_FILTERS_H

#include <SupportDefs.h>

#include <stddef.h>

namespace PNG {

enum FilterType {
    kFilterNone = 0,
    kFilterSub = 1,
    kFilterUp = 2,
    kFilterAverage = 3,
    kFilterPaeth = 4,
};
const int kFilterCount = 5;

// Row `row` of size bytes filtered with type into out (size bytes, no filter byte);
// previous is the unfiltered row above it, null for the first row; bpp the bytes a pixel
// (at least 1).
void filter_row(int type, const uint8* row, const uint8* previous, size_t size, size_t bpp,
    uint8* out);

// Sum of the bytes taken as signed values, each made positive: the measure of how well a
// filtered row compresses that PNG encoders commonly use.
uint64 signed_byte_sum(const uint8* bytes, size_t size);

// Filters height rows of size bytes, rowStride apart in rows, into lines: each line its
// filter type byte, then the filtered row; lines are size + 1 bytes apart. Each row takes,
// of none, sub, up and Paeth, the first filter whose bytes have the smallest
// signed_byte_sum, as Pillow chooses (it passes over average, and on icons that costs
// nothing: average seldom wins where it would be picked). scratch holds kFilterCount *
// size bytes.
void filter_rows_adaptively(const uint8* rows, size_t rowStride, uint32 height, size_t size,
    size_t bpp, uint8* scratch, uint8* lines);

// Filters height rows of size bytes, rowStride apart, all with the one type into lines, laid
// out as filter_rows_adaptively lays them out.
void filter_rows_with(int type, const uint8* rows, size_t rowStride, uint32 height, size_t size,
    size_t bpp, uint8* lines);

} // namespace PNG

#endif
