/*
 * Tests points and segments against a pyramidal volume, and offers projection, distance and
 * crossing helpers for segments. Set builds a local frame whose plane z = 0 carries the section
 * polygon; the queries move a world point into that frame, slide it along its line from the apex
 * to that plane, and work there. The inside test and the side crossings both rest on
 * SegmentIntersection2D.
 */
#include "ormundlib/kernels/SelectionGeometry.h"

#include "ormundlib/math/MathConst.h"

#include <algorithm>
#include <cmath>

namespace NOMD {

namespace {
constexpr double kHugeFloat = 3.4028234663852886e38;
} // namespace

SPyramidalFrustum::SPyramidalFrustum(const std::vector<CVector3>& points, const CVector3& normal,
                                     const CVector3& apexWorld, double height_) {
    Set(points, normal, apexWorld, height_);
}

void SPyramidalFrustum::Set(const std::vector<CVector3>& points, const CVector3& normal,
                            const CVector3& apexWorld, double height_) {
    centroid = CVector3();
    for (const CVector3& p : points)
        centroid += p;
    if (!points.empty())
        centroid = centroid * (1.0 / double(points.size()));
    CVector3 c;
    normal.GetPerpendicular(c);
    basis = CMatrix3(c, normal.Cross(c), normal);
    bool singular = false;
    inverseBasis = basis.Invert(singular, 1e-10);
    height = height_;
    // ToFrame reads centroid and inverseBasis, so both must be set before the apex and the section
    // are converted.
    apex = ToFrame(apexWorld);
    section.clear();
    for (const CVector3& p : points) {
        const CVector3 q = ToFrame(p);
        section.emplace_back(q.x, q.y);
    }
}

bool SPyramidalFrustum::Contains(const CVector3& p, bool bounded) const {
    const CVector3 q = ToFrame(p);
    if (bounded && (q.z < 0 || q.z > height))
        return false;
    // Scaling the offset from the apex by this ratio brings z to 0. With the apex at (0, 0, 10)
    // and q = (1, 0, 5) the ratio is 2 and r = (2, 0, 0).
    const CVector3 r = apex + (q - apex) * (apex.z / (apex.z - q.z));
    return IsInsideSection(CVector2(r.x, r.y));
}

bool SPyramidalFrustum::IsInsideSection(const CVector2& p) const {
    if (section.empty())
        return false;
    double x0 = section[0].x;
    for (const CVector2& s : section)
        x0 = std::min(x0, s.x);
    // A point one unit left of the leftmost vertex is outside, so the parity of the sides crossed
    // on the way there decides. In the unit square, (0.5, 0.5) goes to (-1, 0.5) and crosses one
    // side; the horizontal sides are parallel and do not count.
    const CVector2 far(x0 - 1, p.y);
    unsigned crossings = 0;
    for (std::size_t i = 0; i < section.size(); ++i) {
        CVector2 at;
        if (IntersectSegments2D(p, far, section[i], section[(i + 1) % section.size()], at) >= 0)
            ++crossings;
    }
    return crossings % 2 == 1;
}

CVector3 SPyramidalFrustum::ProjectOnSection(const CVector3& p) const {
    const CVector3 q = ToFrame(p);
    const CVector3 r = apex + (q - apex) * ((0 - apex.z) / (q.z - apex.z));
    return basis * r + centroid;
}

std::vector<CVector3> SPyramidalFrustum::IntersectSegment(const CVector3& p0, const CVector3& p1) const {
    auto onSection = [&](const CVector3& p) {
        const CVector3 q = ToFrame(p);
        const CVector3 r = apex + (q - apex) * ((0 - apex.z) / (q.z - apex.z));
        return CVector2(r.x, r.y);
    };
    const CVector2 r0 = onSection(p0), r1 = onSection(p1);
    std::vector<CVector3> out;
    for (std::size_t i = 0; i < section.size(); ++i) {
        CVector2 at;
        double t = 0, u = 0;
        if (SegmentIntersection2D(r0, r1, section[i], section[(i + 1) % section.size()], at, t, u) >= 0)
            out.push_back(p0 * t + p1 * (1 - t));
    }
    return out;
}

CVector3 ProjectOnAxis(const CVector3& a, const CVector3& b, const CVector3& p, bool& outside) {
    CVector3 d = b - a;
    const double L = d.NormalizeInPlace(true);
    // d is now a unit vector, so s is a length along the axis. It is not clamped: for a = (0, 0,
    // 0), b = (2, 0, 0), p = (3, 1, 0), s = 3 sets outside and the foot returned is (3, 0, 0).
    const double s = (p - a).Dot(d);
    outside = s < 0 || s > L;
    return a + d * s;
}

namespace {

// Distance from p to its perpendicular foot on the segment from a along unit u of length L, when the
// foot lies on the segment.
bool FootDistance(const CVector2& a, const CVector2& u, double L, const CVector2& p, double& dist) {
    const double s = (p - a, u);
    if (s < 0 || s > L)
        return false;
    dist = std::min((a + u * s - p).Norm(), kHugeFloat);
    return true;
}

} // namespace

double SegmentsDistance2D(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& d) {
    double result = kHugeFloat, dist = 0;
    CVector2 u = b - a;
    const double L = u.Norm();
    // A segment of zero length keeps a zero direction, so its foot is a and the plain distance to
    // a counts.
    if (L > kTinyDivisor)
        u = u * (1.0 / L);
    for (const CVector2* p : {&c, &d})
        if (FootDistance(a, u, L, *p, dist))
            result = std::min(result, dist);
    CVector2 w = d - c;
    const double M = w.Norm();
    if (M > kTinyDivisor)
        w = w * (1.0 / M);
    for (const CVector2* p : {&a, &b})
        if (FootDistance(c, w, M, *p, dist))
            result = std::min(result, dist);
    return result;
}

int SegmentIntersection2D(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& d,
                          CVector2& point, double& t, double& u) {
    const double D = (b.x - a.x) * (c.y - d.y) - (b.y - a.y) * (c.x - d.x);
    if (D == 0) {
        point = CVector2();
        t = u = 0;
        return kSegParallel;
    }
    const double r = 1 / D;
    // For a = (0, 0), b = (4, 0), c = (1, -1), d = (1, 1), D is -8, t = 0.25 and u = 0.5, which
    // gives the point (1, 0).
    t = ((c.x - a.x) * (c.y - d.y) - (c.y - a.y) * (c.x - d.x)) * r;
    u = ((c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x)) * r;
    // Both ranges include their ends, so touching counts as meeting. When the segments are apart,
    // point keeps the caller's value while t and u are already overwritten.
    if (t > 1 || t < 0 || u > 1 || u < 0)
        return kSegApart;
    // One statement each: the comma of two vectors is their dot product.
    if (t == 0) {
        point = a;
        return kSegAtA;
    }
    if (t == 1) {
        point = b;
        return kSegAtB;
    }
    if (u == 0) {
        point = c;
        return kSegAtC;
    }
    if (u == 1) {
        point = d;
        return kSegAtD;
    }
    point = a + (b - a) * t;
    return kSegCross;
}

int IntersectSegments2D(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& d,
                        CVector2& point) {
    double t = 0, u = 0;
    return SegmentIntersection2D(a, b, c, d, point, t, u);
}

} // namespace NOMD
