/*
 * Cuts a polygon into triangles by ear clipping. TriangulatePolygon2D keeps the remaining corners
 * in V as indices into the points, ordered counterclockwise by the sign of the area, and removes a
 * corner whenever IsEar2D accepts it. The corner tests run in float although the points are given
 * as CVector2.
 */
#include "ormundlib/kernels/Triangulate2D.h"

namespace NOMD {

namespace {

constexpr float kConvexity = 0.005f;

struct SPointF {
    float x, y;
};

SPointF ToFloat(const CVector2& p) {
    return {float(p.x), float(p.y)};
}

// Expects a, b, c counterclockwise; points on the border count as inside.
bool InTriangle(SPointF a, SPointF b, SPointF c, SPointF p) {
    return (c.x - b.x) * (p.y - b.y) - (c.y - b.y) * (p.x - b.x) >= 0.0f &&
           (a.x - c.x) * (p.y - c.y) - (a.y - c.y) * (p.x - c.x) >= 0.0f &&
           (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) >= 0.0f;
}

} // namespace

float GetPolygonArea2D(const std::vector<CVector2>& points) {
    const std::size_t n = points.size();
    float sum = 0.0f;
    for (std::size_t p = n - 1, q = 0; q < n; p = q++)
        sum += float(points[p].x * points[q].y - points[q].x * points[p].y);
    return sum * 0.5f;
}

bool IsPointInTriangle2D(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& p) {
    return InTriangle(ToFloat(a), ToFloat(b), ToFloat(c), ToFloat(p));
}

bool IsEar2D(const std::vector<CVector2>& points, int u, int v, int w, int nv, const std::vector<int>& V) {
    const SPointF a = ToFloat(points[V[u]]), b = ToFloat(points[V[v]]), c = ToFloat(points[V[w]]);
    // The cross product is twice the signed ear area, so reflex, flat and very thin corners are
    // all refused.
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < kConvexity)
        return false;
    for (int p = 0; p < nv; ++p) {
        if (p == u || p == v || p == w)
            continue;
        if (InTriangle(a, b, c, ToFloat(points[V[p]])))
            return false;
    }
    return true;
}

bool TriangulatePolygon2D(const std::vector<CVector2>& points, std::vector<STriangle2D>& triangles) {
    const int n = int(points.size());
    if (n < 3)
        return false;
    const bool ccw = GetPolygonArea2D(points) > 0.0f;
    thread_local std::vector<int> V; // reused: meshes triangulate one small polygon after another
    V.resize(std::size_t(n));
    for (int i = 0; i < n; ++i)
        V[std::size_t(i)] = ccw ? i : n - 1 - i;
    int nv = n;
    // Two rounds of attempts are allowed per cut; if none yields an ear, the function returns
    // false and the triangles found so far stay in the output.
    int count = 2 * nv;
    for (int v = nv - 1; nv > 2;) {
        if (count-- <= 0)
            return false;
        int u = v;
        if (u >= nv)
            u = 0;
        v = u + 1;
        if (v >= nv)
            v = 0;
        int w = v + 1;
        if (w >= nv)
            w = 0;
        if (IsEar2D(points, u, v, w, nv, V)) {
            // V runs backwards for clockwise input, so its ears are written reversed to keep the
            // winding of the input.
            if (ccw)
                triangles.push_back({V[std::size_t(u)], V[std::size_t(v)], V[std::size_t(w)], -1, -1, -1});
            else
                triangles.push_back({V[std::size_t(w)], V[std::size_t(v)], V[std::size_t(u)], -1, -1, -1});
            // After the erase, v indexes the next corner, where the search resumes. A
            // counterclockwise unit square 0, 1, 2, 3 gives (3, 0, 1), then (1, 2, 3).
            V.erase(V.begin() + v);
            --nv;
            count = 2 * nv;
        }
    }
    return true;
}

} // namespace NOMD
