/*
 * Moves, resizes, compares and tests points and rectangles held as float edges. The edges are
 * inclusive, so a rectangle from 0 to 9 has width 9 yet covers ten pixels. The Copy methods run
 * the in-place ones on a duplicate and leave the original alone.
 */
#include <Rect.h>

#include <math.h>

const BPoint B_ORIGIN(0, 0);

void BPoint::ConstrainTo(BRect rect)
{
    if (x < rect.left)
        x = rect.left;
    if (x > rect.right)
        x = rect.right;
    if (y < rect.top)
        y = rect.top;
    if (y > rect.bottom)
        y = rect.bottom;
}

// Pixel counts minus one, as whole numbers; NaN and out-of-range widths give 0 and INT32_MAX.
static int32 integer_extent(float low, float high)
{
    double extent = ceil((double)high - (double)low);
    // Written as a negation so that NaN, which fails any such comparison, also ends here. Edges 0
    // and 10.2 pass and give 11.
    if (!(extent >= 0))
        return 0;
    if (extent >= (double)INT32_MAX)
        return INT32_MAX;
    return (int32)extent;
}

int32 BRect::IntegerWidth() const
{
    return integer_extent(left, right);
}

int32 BRect::IntegerHeight() const
{
    return integer_extent(top, bottom);
}

void BRect::OffsetBy(float dx, float dy)
{
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void BRect::OffsetTo(float x, float y)
{
    // The far edges are set first, since they need the old left and top to keep the size.
    right = x + (right - left);
    bottom = y + (bottom - top);
    left = x;
    top = y;
}

void BRect::InsetBy(float dx, float dy)
{
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
}

BRect BRect::OffsetByCopy(float dx, float dy) const
{
    BRect copy = *this;
    copy.OffsetBy(dx, dy);
    return copy;
}

BRect BRect::InsetByCopy(float dx, float dy) const
{
    BRect copy = *this;
    copy.InsetBy(dx, dy);
    return copy;
}

bool BRect::Contains(BPoint point) const
{
    return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
}

bool BRect::Contains(BRect rect) const
{
    return rect.left >= left && rect.right <= right && rect.top >= top && rect.bottom <= bottom;
}

bool BRect::Intersects(BRect rect) const
{
    if (!IsValid() || !rect.IsValid())
        return false;
    // A shared edge counts as overlap: 0 to 9 and 9 to 20 intersect.
    return !(rect.right < left || rect.left > right || rect.bottom < top || rect.top > bottom);
}

bool BRect::operator==(const BRect& other) const
{
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
}
