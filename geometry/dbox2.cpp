/*
 * Intersects two lines or two segments in the plane through cross products of their directions.
 * den, the cross product of ab and cd, vanishes for parallel directions, so both functions test it
 * before dividing. The segment version also needs the point's position along each segment.
 */
#include "geometry/dbox2.h"

#include <cmath>

int DoublePrecisionLineIntersection(const DPoint2& a, const DPoint2& b, const DPoint2& c, const DPoint2& d,
                                    DPoint2& out) {
    const double dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = d.x - c.x, dy2 = d.y - c.y;
    const double k1 = dx1 * a.y - dy1 * a.x, k2 = dx2 * c.y - dy2 * c.x;
    const double den = dy2 * dx1 - dx2 * dy1;
    if (den == 0)
        return (dx2 * a.y - dy2 * a.x) - k2 == (dx1 * c.y - dy1 * c.x) - k1 ? 2 : 0;
    // A coordinate that an axis-parallel line fixes is taken from it exactly.
    auto coord = [den](double a, double b, double c, double d, double numerator) {
        return a == b ? a : c == d ? c : numerator / den;
    };
    const double x = coord(a.x, b.x, c.x, d.x, dx2 * k1 - dx1 * k2);
    const double y = coord(a.y, b.y, c.y, d.y, dy2 * k1 - dy1 * k2);
    out = DPoint2(x, y);
    return 1;
}

int DoublePrecisionLineSegmentIntersection(const DPoint2& a, const DPoint2& b, const DPoint2& c,
                                           const DPoint2& d, DPoint2& out) {
    DBox2 ab, cd;
    ab += a;
    ab += b;
    cd += c;
    cd += d;
    // Comes before the parallel test, so parallel segments whose boxes lie apart give 0, not 2.
    if (!ab.Overlaps(cd))
        return 0;
    const double dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = d.x - c.x, dy2 = d.y - c.y;
    const double den = dy2 * dx1 - dx2 * dy1;
    const double na = (a.y - c.y) * dx2 - (a.x - c.x) * dy2;
    const double nb = (a.y - c.y) * dx1 - (a.x - c.x) * dy1;
    if (std::fabs(den) < double(0.000001f))
        return 2;
    // Positions along ab and cd, 0 at the start and 1 at the end. For (0,0)-(2,2) and (0,2)-(2,0),
    // den is -8 and na and nb are -4, so both are 0.5 and out is (1,1).
    const double ua = (1 / den) * na, ub = (1 / den) * nb;
    if (ua < 0 || ua > 1 || ub < 0 || ub > 1)
        return 0;
    out = a + DPoint2(dx1, dy1) * ua;
    return 1;
}
