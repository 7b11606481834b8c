#pragma once
// 2D boxes: Box2, an integer screen rectangle laid out like RECT, and FBox2, a float box.

#include "geometry/ipoint2.h"
#include "geometry/point2.h"
#include "geometry/shapecore_export.h"
#include "platform/win/wintypes.h"

#include <algorithm>
#include <cstdint>

// Empty while any side still holds its marker: left or top 2147483647, right or bottom -2147483648.
class SHAPECORE_EXPORT Box2 : public RECT {
public:
    Box2() { SetEmpty(); }
    Box2(const IPoint2& a, const IPoint2& b) : RECT{a.x, a.y, b.x, b.y} { Rectify(); }
    Box2& operator=(const RECT& r);
    Box2& operator=(RECT& r) { return *this = static_cast<const RECT&>(r); }

    void SetEmpty();
    bool IsEmpty() const;
    // Orders the sides of a non-empty box.
    void Rectify();
    Box2& operator+=(const Box2& b);
    Box2& operator+=(const IPoint2& p);
    bool Contains(const IPoint2& p) const;
    bool IntersectsLine(int x1, int y1, int x2, int y2) const;
    // About the centre; each side moves by its truncated scaled distance.
    void Scale(float f);
    void Translate(IPoint2 p);
};

class SHAPECORE_EXPORT FBox2 {
public:
    Point2 pmin{1e30f, 1e30f};
    Point2 pmax{-1e30f, -1e30f};

    FBox2& operator+=(const FBox2& b) {
        pmin = {std::min(pmin.x, b.pmin.x), std::min(pmin.y, b.pmin.y)};
        pmax = {std::max(pmax.x, b.pmax.x), std::max(pmax.y, b.pmax.y)};
        return *this;
    }
    FBox2& operator+=(const Point2& p) { return *this += FBox2{p, p}; }
    bool Contains(const Point2& p) const {
        return p.x >= pmin.x && p.x <= pmax.x && p.y >= pmin.y && p.y <= pmax.y;
    }
};
