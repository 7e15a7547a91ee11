// A rectangle whose edges are all inside it: BRect(0, 0, 225, 175) covers 226 x 176 pixels.
#ifndef _RECT_H
#define _RECT_H

#include <Point.h>

// Keeps four edges as public floats that callers may write directly; the inline constructors and
// Set store them unordered and unchecked, so IsValid is the test for a usable rectangle. The
// BPoint overloads of the offset and inset methods unpack their argument and forward to the float
// versions, where the arithmetic belongs.
class BRect {
public:
    float left;
    float top;
    float right;
    float bottom;

    // An invalid rectangle (right < left).
    BRect() : left(0), top(0), right(-1), bottom(-1) {}
    BRect(float left, float top, float right, float bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }
    BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y)
    {
    }

    void Set(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    // The distance between the edges, one less than the pixels covered: for left 0 and right 225
    // it gives 225, not 226.
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    int32 IntegerWidth() const;
    int32 IntegerHeight() const;
    // Equal edges pass, since they still cover one pixel; the default rectangle fails because 0 <=
    // -1 is false.
    bool IsValid() const { return left <= right && top <= bottom; }

    BPoint LeftTop() const { return BPoint(left, top); }
    BPoint RightBottom() const { return BPoint(right, bottom); }
    BPoint LeftBottom() const { return BPoint(left, bottom); }
    BPoint RightTop() const { return BPoint(right, top); }

    void OffsetBy(float dx, float dy);
    void OffsetBy(BPoint delta) { OffsetBy(delta.x, delta.y); }
    void OffsetTo(float x, float y);
    void OffsetTo(BPoint point) { OffsetTo(point.x, point.y); }
    void InsetBy(float dx, float dy);
    void InsetBy(BPoint delta) { InsetBy(delta.x, delta.y); }

    BRect OffsetByCopy(float dx, float dy) const;
    BRect InsetByCopy(float dx, float dy) const;

    bool Contains(BPoint point) const;
    bool Contains(BRect rect) const;
    bool Intersects(BRect rect) const;

    bool operator==(const BRect& other) const;
    bool operator!=(const BRect& other) const { return !(*this == other); }
};

#endif
