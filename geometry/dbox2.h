#pragma once
// A double-precision 2D box and the 2D line intersections built on it.

#include "geometry/dpoint2.h"
#include "geometry/shapecore_export.h"

#include <algorithm>
#include <limits>

// Starts empty: minimum at the largest finite doubles, maximum at their negation.
class SHAPECORE_EXPORT DBox2 {
public:
    DPoint2 pmin{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    DPoint2 pmax{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};

    constexpr DBox2() = default;
    // Taken as given, not reordered.
    constexpr DBox2(const DPoint2& a, const DPoint2& b) : pmin(a), pmax(b) {}

    void Init() { *this = DBox2(); }
    bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y; }
    DBox2& operator+=(const DBox2& b) {
        pmin = {std::min(pmin.x, b.pmin.x), std::min(pmin.y, b.pmin.y)};
        pmax = {std::max(pmax.x, b.pmax.x), std::max(pmax.y, b.pmax.y)};
        return *this;
    }
    DBox2& operator+=(const DPoint2& p) { return *this += DBox2(p, p); }

    DPoint2 Min() const { return pmin; }
    DPoint2 Max() const { return pmax; }
    DPoint2 Center() const { return (pmin + pmax) * 0.5; }
    DPoint2 Width() const { return pmax - pmin; }

    bool Contains(const DPoint2& p) const {
        return p.x >= pmin.x && p.x <= pmax.x && p.y >= pmin.y && p.y <= pmax.y;
    }
    bool Contains(const DBox2& b) const { return Contains(b.pmin) && Contains(b.pmax); }
    // Boxes that only touch overlap.
    bool Overlaps(const DBox2& b) const {
        return b.pmin.x <= pmax.x && pmin.x <= b.pmax.x && b.pmin.y <= pmax.y && pmin.y <= b.pmax.y;
    }

    // An empty box first becomes the point box at the origin.
    void EnlargeBy(double s) {
        if (IsEmpty())
            pmin = pmax = DPoint2::Origin;
        pmin -= s;
        pmax += s;
    }
    void Scale(double f) {
        const DPoint2 c = Center();
        pmin = (pmin - c) * f + c;
        pmax = (pmax - c) * f + c;
    }
    void Translate(const DPoint2& p) {
        pmin += p;
        pmax += p;
    }
};

// Results: 1 one intersection point, written to out; 0 none; 2 parallel lines that coincide (for the
// segments: parallel or collinear, not told apart). out is written only for 1.
SHAPECORE_EXPORT int DoublePrecisionLineIntersection(const DPoint2& a, const DPoint2& b, const DPoint2& c,
                                                     const DPoint2& d, DPoint2& out);
SHAPECORE_EXPORT int DoublePrecisionLineSegmentIntersection(const DPoint2& a, const DPoint2& b,
                                                            const DPoint2& c, const DPoint2& d, DPoint2& out);
