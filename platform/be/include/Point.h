// A point on the plane.
#ifndef _POINT_H
#define _POINT_H

#include <SupportDefs.h>

class BRect;

class BPoint {
public:
    float x;
    float y;

    BPoint() : x(0), y(0) {}
    BPoint(float x, float y) : x(x), y(y) {}

    void Set(float newX, float newY)
    {
        x = newX;
        y = newY;
    }
    void ConstrainTo(BRect rect);

    BPoint operator+(const BPoint& other) const { return BPoint(x + other.x, y + other.y); }
    BPoint operator-(const BPoint& other) const { return BPoint(x - other.x, y - other.y); }
    // Exact float comparison: a NaN coordinate makes a point unequal even to itself.
    bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const BPoint& other) const { return !(*this == other); }
};

extern const BPoint B_ORIGIN;

#endif
