/*
 * Solves a + t(b - a) = c + u(d - c) for both parameters by Cramer's rule and classifies the
 * meeting from their values.
 */
#include "ormundlib/kernels/Segment2D.h"

namespace NOMD {

int SegmentIntersection2D(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& d,
                          CVector2& point, double& t, double& u) {
    const double det = (b.x - a.x) * (c.y - d.y) - (b.y - a.y) * (c.x - d.x);
    if (det == 0) {
        point = CVector2();
        t = u = 0;
        return -2;
    }
    const double r = 1 / det;
    t = ((c.x - a.x) * (c.y - d.y) - (c.y - a.y) * (c.x - d.x)) * r;
    u = ((c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x)) * r;
    if (t > 1 || t < 0 || u > 1 || u < 0)
        return -1;
    // Exact tests: a crossing at an end point is reported as such.
    const struct {
        bool hit;
        const CVector2& at;
    } ends[] = {{t == 0, a}, {t == 1, b}, {u == 0, c}, {u == 1, d}};
    // The ends are tried in the order a, b, c, d, so segments that share a = c report 1, not 3.
    for (int k = 0; k < 4; ++k)
        if (ends[k].hit) {
            point = ends[k].at;
            return k + 1;
        }
    point = a + (b - a) * t;
    return 0;
}

} // namespace NOMD
