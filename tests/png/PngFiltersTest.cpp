// The row filters against the format's own reconstruction: every filter, at every width of
// pixel, on rows whose lengths fall on and off the vector loops' steps, must undo to the
// rows it was given; and the adaptive choice must name, in each line, the filter its bytes
// were made with.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "PNGFilters.h"

namespace {

typedef std::vector<uint8> Bytes;

// The predictor as the format defines it, written plainly.
uint8 paeth(int left, int above, int corner)
{
    int estimate = left + above - corner;
    int toLeft = abs(estimate - left), toAbove = abs(estimate - above),
        toCorner = abs(estimate - corner);
    if (toLeft <= toAbove && toLeft <= toCorner)
        return (uint8)left;
    return (uint8)(toAbove <= toCorner ? above : corner);
}

// Row `filtered` (size bytes, filter type) undone against the already undone row above
// (empty for the first row).
Bytes unfilter(int type, const uint8* filtered, const Bytes& above, size_t size, size_t bpp)
{
    Bytes row(size);
    for (size_t i = 0; i < size; i++) {
        int left = i >= bpp ? row[i - bpp] : 0;
        int up = above.empty() ? 0 : above[i];
        int corner = i >= bpp && !above.empty() ? above[i - bpp] : 0;
        int predicted = type == PNG::kFilterSub ? left
            : type == PNG::kFilterUp            ? up
            : type == PNG::kFilterAverage       ? (left + up) / 2
            : type == PNG::kFilterPaeth         ? paeth(left, up, corner)
                                                : 0;
        row[i] = (uint8)(filtered[i] + predicted);
    }
    return row;
}

// Rows of pseudo-random bytes from a fixed seed; every fourth row repeats the one above and
// every third byte its left neighbour, so that predictors tie and hit exactly.
std::vector<Bytes> rows_of(uint32 height, size_t size, size_t bpp)
{
    std::vector<Bytes> rows;
    uint32 state = (uint32)(size * 131 + bpp);
    for (uint32 y = 0; y < height; y++) {
        if (y % 4 == 3) {
            rows.push_back(rows.back());
            continue;
        }
        Bytes row(size);
        for (size_t i = 0; i < size; i++) {
            state = state * 1103515245u + 12345u;
            row[i] = i % 3 == 2 && i >= bpp ? row[i - bpp] : (uint8)(state >> 16);
        }
        rows.push_back(row);
    }
    return rows;
}

struct Shape {
    size_t size; // bytes a row
    size_t bpp;  // bytes a pixel
};

// Lengths below, on and past the 16-byte steps, at each pixel width a PNG has.
const Shape kShapes[] = {
    {1, 1},
    {3, 3},
    {15, 1},
    {16, 2},
    {17, 1},
    {33, 3},
    {64, 4},
    {67, 1},
    {100, 4},
    {257, 1},
    {96, 6},
    {160, 8},
};

} // namespace

TEST(PngFilters, EachFilterUndoesToItsRows)
{
    for (const Shape& shape : kShapes) {
        std::vector<Bytes> rows = rows_of(6, shape.size, shape.bpp);
        for (int type = PNG::kFilterNone; type < PNG::kFilterCount; type++) {
            SCOPED_TRACE("filter " + std::to_string(type) + ", " + std::to_string(shape.size) +
                " bytes of " + std::to_string(shape.bpp));
            Bytes above;
            for (size_t y = 0; y < rows.size(); y++) {
                Bytes out(shape.size);
                PNG::filter_row(type, rows[y].data(), y > 0 ? rows[y - 1].data() : NULL, shape.size,
                    shape.bpp, out.data());
                above = unfilter(type, out.data(), above, shape.size, shape.bpp);
                ASSERT_EQ(above, rows[y]) << "row " << y << " undoes otherwise";
            }
        }
    }
}

TEST(PngFilters, LinesNameTheFilterTheyHold)
{
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(std::to_string(shape.size) + " bytes of " + std::to_string(shape.bpp));
        std::vector<Bytes> rows = rows_of(8, shape.size, shape.bpp);
        Bytes stored;
        for (const Bytes& row : rows)
            stored.insert(stored.end(), row.begin(), row.end());
        Bytes scratch(PNG::kFilterCount * shape.size);
        std::vector<Bytes> forms;
        forms.emplace_back((shape.size + 1) * rows.size());
        PNG::filter_rows_adaptively(stored.data(), shape.size, (uint32)rows.size(), shape.size,
            shape.bpp, scratch.data(), forms.back().data());
        for (int type : {PNG::kFilterSub, PNG::kFilterUp}) {
            forms.emplace_back((shape.size + 1) * rows.size());
            PNG::filter_rows_with(type, stored.data(), shape.size, (uint32)rows.size(), shape.size,
                shape.bpp, forms.back().data());
        }
        for (size_t form = 0; form < forms.size(); form++) {
            Bytes above;
            for (size_t y = 0; y < rows.size(); y++) {
                const uint8* line = forms[form].data() + y * (shape.size + 1);
                ASSERT_LT(line[0], PNG::kFilterCount);
                above = unfilter(line[0], line + 1, above, shape.size, shape.bpp);
                ASSERT_EQ(above, rows[y]) << "form " << form << ", row " << y;
            }
        }
    }
}
