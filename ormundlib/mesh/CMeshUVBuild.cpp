#include "ormundlib/kernels/Triangulate2D.h"
#include "ormundlib/math/MathConst.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/util/CVertexPairSet.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace NOMD {

using namespace MeshFlags;

namespace {

bool IsFinite(const CVector3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

[[noreturn]] void Invalid(const std::string& what) {
    throw CEx("Invalid mesh input: " + what);
}

// Positions and polygons that a build can use: counts that fit the 32-bit ids, finite positions and
// vertex ids below the number of positions.
void ValidateInput(const std::vector<CVector3>& positions, const std::vector<CMeshUV::VertIDs>& polygons) {
    if (positions.size() >= kNoID)
        Invalid(std::to_string(positions.size()) + " positions are more than a mesh can hold.");
    if (polygons.size() >= kNoID)
        Invalid(std::to_string(polygons.size()) + " polygons are more than a mesh can hold.");
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (!IsFinite(positions[i]))
            Invalid("position " + std::to_string(i) + " is not a finite number.");
    std::uint64_t corners = 0;
    for (std::size_t j = 0; j < polygons.size(); ++j) {
        const CMeshUV::VertIDs& p = polygons[j];
        corners += p.size();
        for (unsigned i = 0; i < p.size(); ++i)
            if (p[i] >= positions.size())
                Invalid("polygon " + std::to_string(j) + " names vertex " + std::to_string(p[i]) +
                        " but only " + std::to_string(positions.size()) + " positions were given.");
    }
    if (corners >= kNoID)
        Invalid(std::to_string(corners) + " polygon corners are more than a mesh can hold.");
}

// The first reason why the triangle corner ids cannot be used, or an empty text.
template <class Ids>
std::string TriangleIDsProblem(const Ids& ids, std::size_t n, std::size_t vertNB) {
    for (std::size_t i = 0; i < n; ++i) {
        const long long id = ids[i];
        if (id < 0 || std::size_t(id) >= vertNB)
            return "triangle vertex id " + std::to_string(id) + " at " + std::to_string(i) +
                   " is not below the " + std::to_string(vertNB) + " positions.";
    }
    for (std::size_t i = 0; i + 2 < n; i += 3)
        if (ids[i] == ids[i + 1] || ids[i + 1] == ids[i + 2] || ids[i + 2] == ids[i])
            return "triangle " + std::to_string(i / 3) + " repeats a vertex.";
    return {};
}

std::size_t TriangleIDsNeeded(unsigned corners) {
    return corners >= 3 ? 3 * std::size_t(corners - 2) : 0;
}

std::string PairText(std::uint64_t key) {
    return std::to_string(key & 0xFFFFFFFFu) + "-" + std::to_string(key >> 32);
}

// Why the triangles (the ids from position first on) do not tile the polygon, or an empty text: a polygon of one
// or two vertices has no triangles; every corner must be one of the polygon's, every side used by as
// many triangle sides as the polygon has it, and every other pair, a diagonal, by exactly two.
template <class Ids>
std::string TilingProblem(const CMeshUV::VertIDs& polygon, const Ids& ids, std::size_t first) {
    const unsigned n = polygon.size();
    if (n == 0)
        return {};
    if (n < 3)
        return "has " + std::to_string(n) + (n == 1 ? " vertex" : " vertices") + ", too few for a triangle.";
    thread_local std::vector<std::uint32_t> corners;
    thread_local std::vector<std::uint64_t> sides, used;
    corners.resize(n);
    sides.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        corners[i] = polygon[i];
        sides[i] = VertexPairKey(polygon[i], polygon[(i + 1) % n], true);
    }
    std::sort(corners.begin(), corners.end());
    std::sort(sides.begin(), sides.end());
    const std::size_t m = TriangleIDsNeeded(n);
    used.resize(m);
    for (std::size_t i = 0; i < m; ++i) {
        const auto corner = std::uint32_t(ids[first + i]);
        if (!std::binary_search(corners.begin(), corners.end(), corner))
            return "has triangle corner " + std::to_string(corner) + ", which is not one of its vertices.";
        used[i] = VertexPairKey(corner, std::uint32_t(ids[first + i - i % 3 + (i + 1) % 3]), true);
    }
    std::sort(used.begin(), used.end());
    // Both lists sorted: walk them together, pair by pair.
    std::size_t s = 0, u = 0;
    while (s < sides.size() || u < used.size()) {
        const std::uint64_t key = s < sides.size() && (u == used.size() || sides[s] <= used[u]) ? sides[s] : used[u];
        std::size_t polygonNB = 0, triangleNB = 0;
        for (; s < sides.size() && sides[s] == key; ++s)
            ++polygonNB;
        for (; u < used.size() && used[u] == key; ++u)
            ++triangleNB;
        if (polygonNB && triangleNB != polygonNB)
            return "has its side " + PairText(key) + " in " + std::to_string(triangleNB) + " triangles instead of " +
                   std::to_string(polygonNB) + ".";
        if (!polygonNB && triangleNB != 2)
            return "has the diagonal " + PairText(key) + " in " + std::to_string(triangleNB) +
                   " triangles instead of 2.";
    }
    return {};
}

// The polygon's corner ids are all below the vertex count and all different.
bool UsableLoop(const CMeshUV::VertIDs& ids, unsigned vertNB) {
    thread_local std::vector<unsigned> sorted;
    sorted.resize(ids.size());
    for (unsigned i = 0; i < ids.size(); ++i) {
        if (ids[i] >= vertNB)
            return false;
        sorted[i] = ids[i];
    }
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

// Scales the points (centred on the polygon) so that the larger side of their box is 1: the ear
// clipping's convexity tolerance then stands for a share of the polygon's size, whatever its scale.
void ToUnitSize(std::vector<CVector2>& points) {
    double xmin = points[0].x, xmax = xmin, ymin = points[0].y, ymax = ymin;
    for (const CVector2& p : points) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    const double size = std::max(xmax - xmin, ymax - ymin);
    if (!(size > 0) || !std::isfinite(size))
        return;
    for (CVector2& p : points)
        p = CVector2(p.x / size, p.y / size);
}

// +1 or -1 for a strictly convex polygon turning once around (counter-clockwise or clockwise), 0
// otherwise: a corner that does not turn, or turns the other way, or a loop that winds more than once.
int ConvexWinding(const std::vector<CVector2>& p) {
    const std::size_t n = p.size();
    int sign = 0;
    double turning = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const CVector2 in = p[i] - p[(i + n - 1) % n], out = p[(i + 1) % n] - p[i];
        const double cross = in.Cross(out);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign))
            return 0;
        sign = s;
        turning += std::atan2(cross, (in, out)); // (in, out): the dot product
    }
    return std::fabs(std::fabs(turning) - 2 * kPi) < 1e-6 ? sign : 0;
}

// The triangles ear clipping gives a convex polygon when every corner it meets is an ear: around
// and around, each second remaining corner is cut off. Linear time; triangles in the polygon's winding.
void ClipConvex(unsigned n, int winding, std::vector<STriangle2D>& triangles) {
    // Clipping runs counter-clockwise, over the reversed loop for a clockwise polygon.
    const auto index = [&](unsigned i) { return winding > 0 ? int(i) : int(n - 1 - i); };
    std::vector<unsigned> next(n), prev(n);
    for (unsigned i = 0; i < n; ++i) {
        next[i] = (i + 1) % n;
        prev[i] = (i + n - 1) % n;
    }
    unsigned head = 0, nv = n, posV = n - 1, nodeV = prev[head];
    triangles.clear();
    while (nv > 2) {
        const bool wrapU = posV >= nv;
        const unsigned posU = wrapU ? 0 : posV, nodeU = wrapU ? head : nodeV;
        const bool wrapV = posU + 1 >= nv;
        posV = wrapV ? 0 : posU + 1;
        nodeV = wrapV ? head : next[nodeU];
        const unsigned nodeW = posV + 1 >= nv ? head : next[nodeV];
        const int u = index(nodeU), v = index(nodeV), w = index(nodeW);
        if (winding > 0)
            triangles.push_back({u, v, w, -1, -1, -1});
        else
            triangles.push_back({w, v, u, -1, -1, -1});
        if (nodeV == head)
            head = next[nodeV];
        next[prev[nodeV]] = next[nodeV];
        prev[next[nodeV]] = prev[nodeV];
        nodeV = next[nodeV];
        --nv;
    }
}

// From this size on, a convex polygon that ear clipping cannot cut is not left to the fallback, whose
// search is quadratic in the polygon's size.
constexpr unsigned kConvexDirectFrom = 32;

void LoopPoints(const CMeshUV& mesh, const CMeshUV::VertIDs& ids, std::vector<CVector3>& points) {
    points.resize(ids.size());
    for (unsigned i = 0; i < ids.size(); ++i)
        points[i] = mesh.GetVert(ids[i]).XYZ;
}

// Restores a flag of the mesh when the build leaves, normally or by an exception.
template <class T>
class CScopedSet {
public:
    CScopedSet(T& slot_, T value) : slot(slot_), old(slot_) { slot = value; }
    ~CScopedSet() { slot = old; }
    CScopedSet(const CScopedSet&) = delete;
    CScopedSet& operator=(const CScopedSet&) = delete;

private:
    T& slot;
    T old;
};

} // namespace

unsigned CMeshUV::FindEdge(unsigned a, unsigned b, bool sidesOnly) const {
    const auto joins = [&](unsigned e, unsigned from, unsigned to) {
        const CEdgeUV& edge = edges[e];
        return (!sidesOnly || !(edge.flags & kEdgeDiagonal)) && edge.GetOtherVertID(from) == to;
    };
    const CVertexUV::IDs& la = verts[a].edges;
    const CVertexUV::IDs& lb = verts[b].edges;
    if (lb.size() < la.size()) {
        // Every edge joining the two is listed by both, so a single match in the shorter list is also
        // the first one in a's list.
        unsigned found = kNoID, matches = 0;
        for (unsigned i = 0; i < lb.size() && matches < 2; ++i)
            if (joins(lb[i], b, a)) {
                found = lb[i];
                ++matches;
            }
        if (matches < 2)
            return found;
    }
    for (unsigned i = 0; i < la.size(); ++i)
        if (joins(la[i], a, b))
            return la[i];
    return kNoID;
}

// Build ----------------------------------------------------------------------------------------------------

int CMeshUV::Build(CProgress& progress, const std::vector<CVector3>& positions,
                   const std::vector<VertIDs>& polygons) {
    ValidateInput(positions, polygons);
    EditErrors().Clear();
    ClearRecords();
    const CTopoBatch batch(*this);
    // Sides are mostly shared by two polygons; every n-gon adds n - 3 diagonals.
    std::size_t triNB = 0, corners = 0, diagonalNB = 0;
    for (const VertIDs& p : polygons) {
        triNB += p.size() > 2 ? p.size() - 2 : 1;
        corners += p.size();
        diagonalNB += p.size() > 3 ? p.size() - 3 : 0;
    }
    verts.reserve(positions.size());
    tris.reserve(triNB);
    edges.reserve(corners / 2 + corners / 8 + diagonalNB);
    polys.reserve(polygons.size());
    for (const CVector3& p : positions)
        AddVert(p);

    CProgress& inner = progress.SubProgress(0.1);
    const double count = double(polygons.size());
    CMVector<2, unsigned> triIDs;
    CMVector<6, unsigned> newEdgeIDs;
    for (std::size_t j = 0; j < polygons.size(); ++j) {
        inner.SetProgress(double(j) / count);
        const VertIDs& polygon = polygons[j];
        if (InsertPolygon(polygon, false, false, triIDs, newEdgeIDs) == kNoID) {
            // Detached: fresh copies of its vertices, one per occurrence, padded to a triangle.
            VertIDs copies;
            for (unsigned i = 0; i < polygon.size(); ++i)
                copies.push_back(AddVert(CVector3(verts[polygon[i]].UVW)));
            CTopoError::TOPO_ERRORS code = CTopoError::UntriangulatedPolygon;
            const char* message = "The polygon couldn't be triangulated, it has been separated";
            if (copies.size() == 1) {
                const CVector3 p = verts[copies[0]].XYZ;
                copies.push_back(AddVert(p.Perturb(0.0001, 1)));
                copies.push_back(AddVert(p.Perturb(0.0001, 2)));
                code = CTopoError::OneVertexPolygon;
                message =
                    "The polygon is composed of 1 vertices only, it has been detached and transformed to a "
                    "triangle.";
            } else if (copies.size() == 2) {
                const CVector3 a = verts[copies[0]].XYZ, b = verts[copies[1]].XYZ;
                const double amount = std::max(kTinyDivisor, a.Dist(b));
                copies.push_back(AddVert(((a + b) / 2.0).Perturb(amount, 1)));
                code = CTopoError::TwoVertexPolygon;
                message =
                    "The polygon is composed of 2 vertices only, it has been detached and transformed to a "
                    "triangle.";
            }
            std::vector<unsigned> ids(copies.size());
            for (unsigned i = 0; i < copies.size(); ++i) {
                ids[i] = copies[i];
                verts[copies[i]].flags |= kVertTouched;
            }
            EditErrors().Add(CTopoError(code, message, ids, false));
            if (InsertPolygon(copies, false, false, triIDs, newEdgeIDs) == kNoID)
                EditErrors().Add(CTopoError(
                    CTopoError::Unrepairable,
                    "The polygon couldn't be triangulated for one reason, no solution found.", ids, false));
        }
        progress.SetProgress(0.3 + 0.3 * double(j) / count);
    }
    OrientTriangles();
    progress.SetProgress(0.6);

    // Clean-up: what no triangle uses. Every deletion moves the last record into the freed slot, so the
    // slot is examined again; the vertex moves are logged to renumber the errors recorded so far.
    std::vector<std::pair<unsigned, unsigned>> moves;
    bool deleted = false;
    {
        const CScopedSet<std::vector<std::pair<unsigned, unsigned>>*> log(vertMoves, &moves);
        for (unsigned e = 0; e < GetEdgeNB();)
            if (edges[e].tris.empty()) {
                DelEdge(e, true);
                deleted = true;
            } else {
                ++e;
            }
        for (unsigned v = 0; v < GetVertNB();)
            if (verts[v].edges.empty()) {
                DelVert(v);
                deleted = true;
            } else {
                ++v;
            }
    }
    if (deleted)
        RemapErrorVertIDs(moves, GetVertNB() + unsigned(moves.size()));
    if (EditErrors().HasError(CTopoError::Unrepairable) || EditErrors().HasFatalError())
        throw CTopoErrors(EditErrors());
    if (deleted)
        EditErrors().Add(
            CTopoError(CTopoError::IsolatedPrimitive,
                       "Some primitives have been deleted during mesh healing. The following list may be "
                       "incomplete.",
                       PRIM_VERTEX, false));
    return 0;
}

void CMeshUV::RemapErrorVertIDs(const std::vector<std::pair<unsigned, unsigned>>& moves, unsigned vertNB) {
    // newID[original id] follows every move; deleted vertices end at -1.
    std::vector<unsigned> newID(vertNB), original(vertNB);
    for (unsigned i = 0; i < vertNB; ++i)
        newID[i] = original[i] = i;
    for (const auto& [freed, last] : moves) {
        newID[original[freed]] = kNoID;
        if (freed != last) {
            original[freed] = original[last];
            newID[original[freed]] = freed;
        }
        original.pop_back();
    }
    CTopoErrors& errors = EditErrors();
    for (unsigned i = 0; i < errors.ErrorsNB(); ++i) {
        std::vector<int>& ids = errors.SetError(i).SetInts("VertIDs");
        std::vector<int> kept;
        for (const int id : ids)
            if (unsigned(id) < vertNB && newID[unsigned(id)] != kNoID)
                kept.push_back(int(newID[unsigned(id)]));
        ids = std::move(kept);
    }
}

// Polygon insertion ----------------------------------------------------------------------------------------

unsigned CMeshUV::AppendPolygon(const VertIDs& vertIDs, bool fillIn) {
    const unsigned id = GetPolyNB();
    CPolyUV p(this, id);
    const unsigned n = vertIDs.size();
    for (unsigned i = 0; i < n; ++i)
        p.AddEdgeID(FindEdge(vertIDs[i], vertIDs[(i + 1) % n], true));
    if (fillIn)
        p.SetFlags(kPolyFillIn);
    polys.push_back(std::move(p));
    SetTopoChanged();
    return id;
}

unsigned CMeshUV::InsertPolygon(const VertIDs& vertIDs, bool fillIn, bool fixOrientation,
                                CMVector<2, unsigned>& triIDs, CMVector<6, unsigned>& newEdgeIDs) {
    const unsigned n = vertIDs.size();
    if (n == 0)
        return AppendPolygon(vertIDs, fillIn);
    triIDs.clear();
    triIDs.Resize(n >= 3 ? n - 2 : 1, 0);
    thread_local std::vector<STriangulation> records; // one polygon at a time: no allocation per polygon
    if (!TriangulatePolygon(vertIDs, records))
        return kNoID;
    newEdgeIDs.clear();
    // This polygon's diagonals are the diagonal edges made from here on: the triangulation met no
    // existing edge between two of its corners. They are found through their ends, not by a scan.
    const unsigned firstNewEdge = GetEdgeNB();
    const auto ownDiagonal = [&](unsigned x, unsigned y) {
        const CVertexUV::IDs& list = verts[x].edges;
        for (unsigned i = 0; i < list.size(); ++i) {
            const CEdgeUV& d = edges[list[i]];
            if (list[i] >= firstNewEdge && (d.flags & kEdgeDiagonal) && d.GetOtherVertID(x) == y)
                return list[i];
        }
        return kNoID;
    };
    const unsigned polyID = GetPolyNB();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const STriangulation& r = records[i];
        unsigned e[3];
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned x = r.verts[k], y = r.verts[(k + 1) % 3];
            if (IsDiagonal(r.sides[k])) {
                e[k] = ownDiagonal(x, y);
                if (e[k] == kNoID) {
                    e[k] = AddEdge(x, y, kEdgeDiagonal);
                    newEdgeIDs.push_back(e[k]);
                }
            } else if (r.sides[k] == kNewSide) {
                e[k] = AddEdge(x, y, 0);
                newEdgeIDs.push_back(e[k]);
            } else {
                e[k] = r.sides[k];
            }
        }
        const unsigned t = AddTri(e[0], e[1], e[2], polyID, fillIn ? kTriFillIn : 0, fixOrientation);
        // Side k joins corners k and k + 1, so the corners are the vertices the edges give, unless
        // the orientation fix turned the triangle.
        if (tris[t].edges[1] == e[1])
            for (unsigned k = 0; k < 3; ++k)
                tris[t].verts[k] = r.verts[k];
        triIDs[unsigned(i)] = t;
    }
    return AppendPolygon(vertIDs, fillIn);
}

// Triangulation --------------------------------------------------------------------------------------------

// Side k of a triangulation triangle joins local corners x and y: a polygon side takes the existing
// side edge (never a diagonal of another polygon) or is still to be made; a diagonal is marked, and
// existingDiagonal is set when the two corners are already joined by an edge.
void CMeshUV::SideMarkers(const VertIDs& vertIDs, unsigned x, unsigned y, unsigned diagonal,
                          STriangulation& t, unsigned k, bool& existingDiagonal) const {
    const unsigned n = vertIDs.size();
    const unsigned d = x > y ? x - y : y - x;
    if (d == 1 || d == n - 1) {
        t.sides[k] = FindEdge(vertIDs[x], vertIDs[y], true);
    } else {
        t.sides[k] = diagonal;
        if (FindEdge(vertIDs[x], vertIDs[y], false) != kNoID)
            existingDiagonal = true;
    }
}

bool CMeshUV::TriangulatePolygon(const VertIDs& vertIDs, std::vector<STriangulation>& out) const {
    const unsigned n = vertIDs.size();
    if (n < 3 || !UsableLoop(vertIDs, GetVertNB()))
        return false;
    thread_local std::vector<CVector3> p;
    thread_local std::vector<CVector2> plane;
    thread_local std::vector<STriangle2D> triangles;
    LoopPoints(*this, vertIDs, p);
    CVector3 c, normal;
    for (unsigned i = 0; i < n; ++i) {
        c += p[i];
        normal += (p[(i + 1) % n] - p[i]).Cross(p[(i + n - 1) % n] - p[i]);
    }
    c = c / double(n);
    normal.NormalizeInPlace(false);
    const CVector3 u = normal.GetPerpendicular();
    const CVector3 v = normal.Cross(u);
    plane.resize(n);
    for (unsigned i = 0; i < n; ++i)
        plane[i] = CVector2(u.Dot(p[i] - c), v.Dot(p[i] - c));
    ToUnitSize(plane);
    triangles.clear();
    if (!TriangulatePolygon2D(plane, triangles)) {
        const int winding = n >= kConvexDirectFrom ? ConvexWinding(plane) : 0;
        if (winding == 0)
            return TriangulateFallback(vertIDs, out);
        ClipConvex(n, winding, triangles);
    }
    out.clear();
    for (const STriangle2D& t2 : triangles) {
        STriangulation t;
        bool existingDiagonal = false;
        for (unsigned k = 0; k < 3; ++k) {
            t.verts[k] = vertIDs[unsigned(t2[k])];
            SideMarkers(vertIDs, unsigned(t2[k]), unsigned(t2[(k + 1) % 3]), kDiagonal, t, k,
                        existingDiagonal);
        }
        if (existingDiagonal)
            return TriangulateFallback(vertIDs, out);
        out.push_back(t);
    }
    return true;
}

namespace {

// Corners of triangle c (1 .. n - 2) of fallback candidate s: a strip zig-zagging from vertex s for
// s < n, a fan from vertex s - n otherwise; indices into the polygon.
void CandidateCorners(unsigned s, unsigned n, unsigned c, unsigned corner[3]) {
    const long ln = long(n), ls = long(s), lc = long(c);
    const auto wrap = [ln](long i) { return unsigned(((i % ln) + ln) % ln); };
    if (ls < ln) {
        corner[0] = wrap(ls + 1 + lc / 2);
        corner[1] = wrap(ls - 1 - (lc - 1) / 2);
        corner[2] = wrap(lc % 2 ? ls - lc / 2 : ls + lc / 2);
    } else {
        const long t = ls % ln;
        corner[0] = wrap(t);
        corner[1] = wrap(t + lc);
        corner[2] = wrap(t + lc + 1);
    }
}

// The smallest corner angle of the candidate's triangles; a NaN angle never lowers it.
double CandidateAngle(unsigned s, const std::vector<CVector3>& points) {
    const unsigned n = unsigned(points.size());
    double smallest = kPi;
    for (unsigned c = 1; c + 2 <= n; ++c) {
        unsigned corner[3];
        CandidateCorners(s, n, c, corner);
        const CVector3 angles = points[corner[0]].Angles(points[corner[1]], points[corner[2]]);
        for (const double a : {angles.x, angles.y, angles.z})
            if (a < smallest)
                smallest = a;
    }
    return smallest;
}

} // namespace

bool CMeshUV::TriangulateFallback(const VertIDs& vertIDs, std::vector<STriangulation>& out) const {
    const unsigned n = vertIDs.size();
    if (n < 3 || !UsableLoop(vertIDs, GetVertNB()))
        return false;
    std::vector<CVector3> points;
    LoopPoints(*this, vertIDs, points);
    double best = 0;
    bool taken = false;
    std::vector<STriangulation> candidate;
    for (unsigned s = 0; s < 2 * n; ++s) {
        // The later of equally good candidates wins; a worse one is not worth its edge lookups.
        const double smallest = CandidateAngle(s, points);
        if (!(smallest >= best) || CandidateTriangles(s, vertIDs, candidate))
            continue;
        best = smallest;
        out = candidate;
        taken = true;
    }
    return taken;
}

bool CMeshUV::StripCandidate(unsigned s, const VertIDs& vertIDs, std::vector<STriangulation>& out,
                             const std::vector<CVector3>& points, double& smallestAngle) const {
    smallestAngle = CandidateAngle(s, points);
    return CandidateTriangles(s, vertIDs, out);
}

bool CMeshUV::CandidateTriangles(unsigned s, const VertIDs& vertIDs, std::vector<STriangulation>& out) const {
    const unsigned n = vertIDs.size();
    out.clear();
    bool existingDiagonal = false;
    for (unsigned c = 1; c + 2 <= n; ++c) {
        unsigned corner[3];
        CandidateCorners(s, n, c, corner);
        STriangulation t;
        for (unsigned k = 0; k < 3; ++k) {
            t.verts[k] = vertIDs[corner[k]];
            SideMarkers(vertIDs, corner[k], corner[(k + 1) % 3], k == 2 ? kDiagonal : kDiagonalAlt, t, k,
                        existingDiagonal);
        }
        out.push_back(t);
    }
    return existingDiagonal;
}

namespace {

// Triangles joined through edges with two triangles, each with whether it must turn relative to its
// component's root: after Join(a, b, c), turning a and b must differ by c.
class CTurnSets {
public:
    explicit CTurnSets(unsigned n) : parent(n), turn(n, 0) {
        for (unsigned i = 0; i < n; ++i)
            parent[i] = i;
    }
    // The root of t, and in turnToRoot whether t turns relative to it.
    unsigned Find(unsigned t, char& turnToRoot) {
        char acc = 0;
        unsigned r = t;
        while (parent[r] != r) {
            acc ^= turn[r];
            r = parent[r];
        }
        // Path compression: every triangle on the way points at the root, with its own turn.
        for (char sofar = 0; parent[t] != t;) {
            const unsigned up = parent[t];
            const char own = turn[t];
            turn[t] = char(acc ^ sofar);
            parent[t] = r;
            sofar ^= own;
            t = up;
        }
        turnToRoot = acc;
        return r;
    }
    // False when a and b are already joined with the other relation.
    bool Join(unsigned a, unsigned b, char differ) {
        char ta = 0, tb = 0;
        const unsigned ra = Find(a, ta), rb = Find(b, tb);
        if (ra == rb)
            return char(ta ^ tb) == differ;
        parent[rb] = ra;
        turn[rb] = char(differ ^ ta ^ tb);
        return true;
    }

private:
    std::vector<unsigned> parent;
    std::vector<char> turn;
};

} // namespace

// Where every component can be oriented consistently, the orientation the walk below gives is the one
// that keeps each component's lowest triangle as it is, whatever the order of the walk: it is found
// by sweeping the edges in memory order, which is much faster on large meshes than the walk's jumps.
// A component that cannot be oriented consistently takes the walk itself.
bool CMeshUV::OrientConsistentComponents() {
    const unsigned n = GetTriNB();
    CTurnSets sets(n);
    for (const CEdgeUV& e : edges)
        if (e.tris.size() == 2 && e.tris[0] != e.tris[1] && !sets.Join(e.tris[0], e.tris[1], e.HasOrientConflict()))
            return false;
    std::vector<char> rootSeen(n, 0), rootTurn(n, 0);
    for (unsigned t = 0; t < n; ++t) {
        char turn = 0;
        const unsigned r = sets.Find(t, turn);
        if (!rootSeen[r]) {
            rootSeen[r] = 1; // t is the lowest triangle of its component
            rootTurn[r] = turn;
        }
        if (turn != rootTurn[r])
            tris[t].Flip();
    }
    return true;
}

void CMeshUV::OrientTriangles() {
    const unsigned n = GetTriNB();
    if (n == 0 || OrientConsistentComponents())
        return;
    std::vector<char> visited(n, 0);
    std::vector<unsigned> queue, polygon;
    queue.reserve(n);
    // Takes o in, flipped when it runs the shared edge the same way as its visited neighbour. The
    // rest of o's polygon, reached through its diagonals, follows at once: a polygon turns as a whole,
    // so that a band with a half twist keeps its conflict on a polygon side, never inside a polygon.
    const auto visit = [&](unsigned o, const CEdgeUV* shared) {
        if (shared && shared->HasOrientConflict())
            tris[o].Flip();
        visited[o] = 1;
        queue.push_back(o);
        polygon.assign(1, o);
        while (!polygon.empty()) {
            const unsigned t = polygon.back();
            polygon.pop_back();
            for (const unsigned e : tris[t].edges) {
                const CEdgeUV& d = edges[e];
                if (!(d.flags & kEdgeDiagonal) || d.tris.size() != 2)
                    continue;
                const unsigned s = d.tris[0] == t ? d.tris[1] : d.tris[0];
                if (visited[s])
                    continue;
                if (d.HasOrientConflict())
                    tris[s].Flip();
                visited[s] = 1;
                queue.push_back(s);
                polygon.push_back(s);
            }
        }
    };
    for (unsigned seed = 0; seed < n; ++seed) {
        if (visited[seed])
            continue;
        queue.clear();
        visit(seed, nullptr);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const unsigned t = queue[head];
            for (unsigned k = 0; k < 3; ++k) {
                const CEdgeUV& e = edges[tris[t].edges[k]];
                if (e.tris.size() != 2)
                    continue;
                const unsigned o = e.tris[0] == t ? e.tris[1] : e.tris[0];
                if (!visited[o])
                    visit(o, &e);
            }
        }
    }
}

// Build from a given triangulation -------------------------------------------------------------------------

int CMeshUV::BuildFromTriangles(CProgress&, const std::vector<CVector3>& positions,
                                const std::vector<VertIDs>& polygons, const std::vector<int>& triVertIDs) {
    ValidateInput(positions, polygons);
    // All of it before anything changes, so that a bad list leaves the mesh as it was.
    std::uint64_t needed = 0;
    for (const VertIDs& p : polygons)
        needed += TriangleIDsNeeded(p.size());
    if (needed != triVertIDs.size())
        Invalid("the polygons need " + std::to_string(needed) + " triangle vertex ids but " +
                std::to_string(triVertIDs.size()) + " were given.");
    const std::string problem = TriangleIDsProblem(triVertIDs, triVertIDs.size(), positions.size());
    if (!problem.empty())
        Invalid(problem);
    for (std::size_t j = 0, offset = 0; j < polygons.size(); offset += TriangleIDsNeeded(polygons[j].size()), ++j) {
        const std::string tiling = TilingProblem(polygons[j], triVertIDs, offset);
        if (!tiling.empty())
            Invalid("polygon " + std::to_string(j) + " " + tiling);
    }

    EditErrors().Clear();
    ClearRecords();
    const CTopoBatch batch(*this);
    std::size_t corners = 0, diagonalNB = 0;
    for (const VertIDs& p : polygons) {
        corners += p.size();
        diagonalNB += p.size() > 3 ? p.size() - 3 : 0;
    }
    verts.reserve(positions.size());
    tris.reserve(triVertIDs.size() / 3);
    edges.reserve(corners / 2 + corners / 8 + diagonalNB);
    polys.reserve(polygons.size());
    for (const CVector3& p : positions)
        AddVert(p);
    std::size_t offset = 0;
    CMVector<6, unsigned> T;
    for (const VertIDs& polygon : polygons) {
        const std::size_t m = TriangleIDsNeeded(polygon.size());
        T.Resize(unsigned(m), 0);
        for (std::size_t i = 0; i < m; ++i)
            T[unsigned(i)] = unsigned(triVertIDs[offset + i]);
        offset += m;
        InsertTiledPolygon(polygon, T, false);
    }
    return 0;
}

unsigned CMeshUV::InsertPolygonWithTris(const VertIDs& vertIDs, const CMVector<6, unsigned>& triVertIDs,
                                        bool fillIn) {
    const unsigned n = vertIDs.size();
    for (unsigned i = 0; i < n; ++i)
        if (vertIDs[i] >= GetVertNB())
            Invalid("the polygon names vertex " + std::to_string(vertIDs[i]) + " but the mesh has " +
                    std::to_string(GetVertNB()) + " vertices.");
    if (triVertIDs.size() != TriangleIDsNeeded(n))
        Invalid("the polygon needs " + std::to_string(TriangleIDsNeeded(n)) + " triangle vertex ids but " +
                std::to_string(triVertIDs.size()) + " were given.");
    const std::string problem = TriangleIDsProblem(triVertIDs, triVertIDs.size(), GetVertNB());
    if (!problem.empty())
        Invalid(problem);
    const std::string tiling = TilingProblem(vertIDs, triVertIDs, 0);
    if (!tiling.empty())
        Invalid("the polygon " + tiling);
    return InsertTiledPolygon(vertIDs, triVertIDs, fillIn);
}

unsigned CMeshUV::InsertTiledPolygon(const VertIDs& vertIDs, const CMVector<6, unsigned>& triVertIDs, bool fillIn) {
    const unsigned n = vertIDs.size();
    if (n == 0)
        return AppendPolygon(vertIDs, fillIn);
    thread_local std::vector<std::uint64_t> sides;
    sides.resize(n);
    for (unsigned i = 0; i < n; ++i)
        sides[i] = VertexPairKey(vertIDs[i], vertIDs[(i + 1) % n], true);
    std::sort(sides.begin(), sides.end());
    CMVector<4, std::pair<std::uint64_t, unsigned>> diagonals;
    const unsigned polyID = GetPolyNB();
    for (unsigned m = 0; m + 2 < triVertIDs.size(); m += 3) {
        unsigned e[3];
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned x = triVertIDs[m + k], y = triVertIDs[m + (k + 1) % 3];
            const std::uint64_t key = VertexPairKey(x, y, true);
            if (std::binary_search(sides.begin(), sides.end(), key)) {
                e[k] = FindEdge(x, y, false);
                if (e[k] == kNoID)
                    e[k] = AddEdge(x, y, 0);
                else if (edges[e[k]].flags & kEdgeDiagonal)
                    throw CEx("Invalid mesh input: Two polygons are connected by their interior edges.");
                else if (edges[e[k]].tris.size() > 1)
                    throw CEx(
                        "Invalid mesh input: One edge share more than two polygons (non-manifold edge).");
            } else {
                e[k] = kNoID;
                for (unsigned d = 0; d < diagonals.size() && e[k] == kNoID; ++d)
                    if (diagonals[d].first == key)
                        e[k] = diagonals[d].second;
                if (e[k] == kNoID) {
                    e[k] = AddEdge(x, y, kEdgeDiagonal);
                    diagonals.push_back({key, e[k]});
                }
            }
        }
        AddTri(e[0], e[1], e[2], polyID, fillIn ? kTriFillIn : 0, true);
    }
    return AppendPolygon(vertIDs, fillIn);
}

} // namespace NOMD
