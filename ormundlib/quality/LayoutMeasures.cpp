/*
 * Measures a triangulated UV layout, and builds such layouts from a mesh or from an OBJ file. The
 * measuring checks the ids, joins the triangles into islands, and then takes orientations, angles
 * and areas triangle by triangle. Next it reduces the triangles' edges to distinct segments and
 * lets a uniform grid pick the pairs close enough for the exact predicates. Island pairs whose
 * edges meet go into one set, which a last pass over the corners extends with islands lying inside
 * one another. Each step reads arrays filled by the steps before it, so their order matters.
 */
#include "ormundlib/quality/LayoutMeasures.h"

#include "ormundlib/math/CVector2.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/CVertexUV.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/meshio/MeshFileText.h"
#include "ormundlib/quality/ExactPredicates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <set>
#include <stdexcept>
#include <utility>

namespace NOMD {

namespace {

// A closed box. Zero width or height is normal here, since a segment along an axis has such a box.
struct SBox {
    double xmin, ymin, xmax, ymax;
};

// A uniform grid over the items' boxes: (cell, item) pairs sorted by cell. The cell is as large as an
// item's mean size, and grows while the items would fill more than a few cells each.
class CBucketGrid {
public:
    // Takes the bounds of all boxes, settles the cell size, then enters each box in every cell it
    // covers. Without boxes there are no entries, and both queries find nothing.
    explicit CBucketGrid(const std::vector<SBox>& boxes) {
        if (boxes.empty())
            return;
        SBox all = boxes[0];
        double size = 0;
        for (const SBox& b : boxes) {
            all.xmin = std::min(all.xmin, b.xmin), all.ymin = std::min(all.ymin, b.ymin);
            all.xmax = std::max(all.xmax, b.xmax), all.ymax = std::max(all.ymax, b.ymax);
            size += (b.xmax - b.xmin) + (b.ymax - b.ymin);
        }
        x0 = all.xmin, y0 = all.ymin;
        const double extent = std::max(all.xmax - all.xmin, all.ymax - all.ymin);
        // The mean of width plus height sets the cell: ten boxes of 1 by 1 spread over 100 by 100
        // give h = 20 / 10 = 2. The second term holds an axis to about 4096 cells, and the third
        // keeps h above zero when all boxes are one point.
        h = std::max({size / double(boxes.size()), extent / 4096, 1e-300});
        if (!std::isfinite(h) || !std::isfinite(extent))
            h = std::numeric_limits<double>::max(), x0 = y0 = 0; // far apart beyond range: one cell
        // A few long boxes among many short ones would be entered in very many cells. The cell
        // therefore doubles until there are at most 8 entries per box plus 1024, or until it is as
        // large as the whole extent, which also guarantees that the loop ends.
        const double budget = 8.0 * double(boxes.size()) + 1024;
        for (;;) {
            double incidences = 0;
            for (const SBox& b : boxes)
                incidences += double(Cell(b.xmax, x0) - Cell(b.xmin, x0) + 1) *
                              double(Cell(b.ymax, y0) - Cell(b.ymin, y0) + 1);
            if (incidences <= budget || !(h < extent))
                break;
            h *= 2;
        }
        // The number of rows, which Key multiplies by. Every box has its rows below it, so two
        // different cells never get one key; it has to be set before the first entry is made.
        ny = Cell(all.ymax, y0) + 1;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const SBox& b = boxes[i];
            for (std::int64_t x = Cell(b.xmin, x0); x <= Cell(b.xmax, x0); ++x)
                for (std::int64_t y = Cell(b.ymin, y0); y <= Cell(b.ymax, y0); ++y)
                    entries.push_back({Key(x, y), unsigned(i)});
        }
        // Sorting brings the entries of a cell together, with its items in ascending order. Both
        // queries rely on this.
        std::sort(entries.begin(), entries.end());
    }

    std::uint64_t KeyOf(double x, double y) const { return Key(Cell(x, x0), Cell(y, y0)); }

    // Every run of items sharing a cell.
    template <class Visit>
    void ForEachCell(Visit visit) const {
        // The visitor receives the key and the half-open range [s, e) of entries; Item turns a
        // position in that range into an item's index.
        for (std::size_t s = 0; s < entries.size();) {
            std::size_t e = s;
            while (e < entries.size() && entries[e].first == entries[s].first)
                ++e;
            visit(entries[s].first, s, e);
            s = e;
        }
    }
    // The items of the cell holding (x, y).
    std::pair<std::size_t, std::size_t> ItemsAt(double x, double y) const {
        // A point outside the bounds of the boxes can get the key of an unrelated cell. The items
        // returned are therefore only candidates, and the caller still has to test their boxes.
        const std::uint64_t key = KeyOf(x, y);
        const auto lo = std::lower_bound(entries.begin(), entries.end(), std::make_pair(key, 0u));
        auto hi = lo;
        while (hi != entries.end() && hi->first == key)
            ++hi;
        return {std::size_t(lo - entries.begin()), std::size_t(hi - entries.begin())};
    }
    unsigned Item(std::size_t at) const { return entries[at].second; }

private:
    std::int64_t Cell(double v, double origin) const {
        // The result never decreases as v grows, so a point inside a box falls in one of the cells
        // where that box was entered. The clamp is done on the double, because converting an
        // out-of-range value to an integer is undefined.
        const double c = std::floor((v - origin) / h);
        return std::int64_t(std::clamp(std::isnan(c) ? 0.0 : c, 0.0, double(1 << 30)));
    }
    std::uint64_t Key(std::int64_t x, std::int64_t y) const {
        return std::uint64_t(x) * std::uint64_t(ny) + std::uint64_t(y);
    }

    double x0 = 0, y0 = 0, h = 1;
    std::int64_t ny = 1;
    std::vector<std::pair<std::uint64_t, unsigned>> entries;
};

// A texture edge, held once however many triangles share it, with the smaller id in a.
struct SSegment {
    unsigned a, b; // texture vertex ids
    unsigned island;
    bool border;
};

// The angle at p between the directions to q and r, from 0 to pi. The arctangent of cross length
// over dot product needs no unit vectors and stays accurate near 0 and pi, where an arccosine
// loses digits.
double CornerAngle3D(const double* p, const double* q, const double* r) {
    const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]},
                 v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
    const double cx = u[1] * v[2] - u[2] * v[1], cy = u[2] * v[0] - u[0] * v[2],
                 cz = u[0] * v[1] - u[1] * v[0];
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
}

// The same angle in the plane. The absolute value drops the turning direction, so a mirrored
// triangle shows no angle error for being mirrored; flips are counted separately.
double CornerAngle2D(const CVector2& p, const CVector2& q, const CVector2& r) {
    const CVector2 u = q - p, v = r - p;
    return std::atan2(std::fabs(u.x * v.y - u.y * v.x), u.x * v.x + u.y * v.y);
}

double Area3D(const double* p, const double* q, const double* r) {
    const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]},
                 v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
    const double cx = u[1] * v[2] - u[2] * v[1], cy = u[2] * v[0] - u[0] * v[2],
                 cz = u[0] * v[1] - u[1] * v[0];
    return std::sqrt(cx * cx + cy * cy + cz * cz) / 2;
}

// Has to run before anything else, since the measuring indexes the coordinate lists with these ids
// without further tests.
void Check(const SLayoutMesh& l) {
    if (l.xyz.size() % 3 || l.uv.size() % 2 || l.xyzIDs.size() % 3 || l.uvIDs.size() != l.xyzIDs.size())
        throw std::invalid_argument("layout lists of mismatched lengths");
    const std::size_t np = l.xyz.size() / 3, nt = l.uv.size() / 2;
    for (std::size_t c = 0; c < l.xyzIDs.size(); ++c)
        if (l.xyzIDs[c] < 0 || std::size_t(l.xyzIDs[c]) >= np || l.uvIDs[c] < 0 ||
            std::size_t(l.uvIDs[c]) >= nt)
            throw std::invalid_argument("layout corner " + std::to_string(c) +
                                        " names a coordinate the lists do not hold");
}

} // namespace

SLayoutMeasures MeasureLayout(const SLayoutMesh& l) {
    Check(l);
    SLayoutMeasures m;
    const std::size_t T = l.xyzIDs.size() / 3, V = l.uv.size() / 2;
    m.triangles = T;
    std::vector<CVector2> uv(V);
    // Vertices with an infinite or NaN coordinate are kept out of every predicate, which needs
    // finite input, and out of the grid.
    std::vector<char> finite(V);
    for (std::size_t i = 0; i < V; ++i) {
        uv[i] = CVector2(l.uv[2 * i], l.uv[2 * i + 1]);
        finite[i] = std::isfinite(uv[i].x) && std::isfinite(uv[i].y);
    }
    auto corner = [&](std::size_t t, int k) { return unsigned(l.uvIDs[3 * t + std::size_t(k)]); };

    // Islands: texture vertices joined through their triangles.
    std::vector<unsigned> parent(V);
    // Union-find: each vertex starts as its own root, and find shortens the path as it climbs.
    // Joining goes by vertex id, so triangles that touch in a single shared id are one island,
    // while equal coordinates under different ids stay apart.
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](unsigned x) {
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    };
    for (std::size_t t = 0; t < T; ++t)
        for (int k = 1; k < 3; ++k)
            parent[find(corner(t, k))] = find(corner(t, 0));
    // Islands are numbered in the order of their first triangle, through the root vertex. A
    // texture vertex that no triangle uses makes no island.
    std::vector<unsigned> islandOf(V, ~0u), triIsland(T);
    for (std::size_t t = 0; t < T; ++t) {
        const unsigned root = find(corner(t, 0));
        if (islandOf[root] == ~0u)
            islandOf[root] = unsigned(m.islands++);
        triIsland[t] = islandOf[root];
    }

    // Orientation, angles and areas.
    std::vector<int> orientation(T, 0);
    std::vector<double> area3D(T, 0), areaUV(T, 0), island3D(m.islands, 0), islandUV(m.islands, 0);
    std::size_t positive = 0, negative = 0, corners = 0;
    double angleSum = 0;
    for (std::size_t t = 0; t < T; ++t) {
        const unsigned a = corner(t, 0), b = corner(t, 1), c = corner(t, 2);
        // The orientation stays 0 here, which also keeps the triangle out of the overlap test
        // further down.
        if (!finite[a] || !finite[b] || !finite[c]) {
            ++m.degenerate;
            continue;
        }
        orientation[t] = Orient2D(uv[a], uv[b], uv[c]);
        positive += orientation[t] > 0, negative += orientation[t] < 0;
        // A triangle of zero UV area is counted here but still goes on to the angle and area
        // measures.
        m.degenerate += orientation[t] == 0;
        const double* p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = &l.xyz[3 * std::size_t(l.xyzIDs[3 * t + std::size_t(k)])];
        area3D[t] = Area3D(p[0], p[1], p[2]);
        // The negated test catches NaN as well. Setting the area to 0 marks the triangle as left
        // out, so the loop for the area mean visits exactly the triangles counted in corners.
        if (!(area3D[t] > 0) || !std::isfinite(area3D[t])) {
            area3D[t] = 0;
            continue;
        }
        const CVector2 q[3] = {uv[a], uv[b], uv[c]};
        areaUV[t] =
            std::fabs((q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[2].x - q[0].x) * (q[1].y - q[0].y)) / 2;
        island3D[triIsland[t]] += area3D[t];
        islandUV[triIsland[t]] += areaUV[t];
        for (int k = 0; k < 3; ++k) {
            // Corner k is compared with the 3D corner of the same triangle: a right angle laid out
            // as 60 degrees gives pi / 6, about 0.52.
            const double e = std::fabs(CornerAngle2D(q[k], q[(k + 1) % 3], q[(k + 2) % 3]) -
                                       CornerAngle3D(p[k], p[(k + 1) % 3], p[(k + 2) % 3]));
            angleSum += e;
            m.angleMax = std::max(m.angleMax, e);
        }
        corners += 3;
    }
    // The more frequent orientation counts as the right one, and a tie goes to the positive. With
    // 90 positive and 10 negative triangles there are 10 flips; with 5 of each, the 5 negative
    // ones.
    const int majority = positive >= negative ? 1 : -1;
    m.flips = majority > 0 ? negative : positive;
    if (corners) {
        m.angleMean = angleSum / double(corners);
        double areaSum = 0;
        for (std::size_t t = 0; t < T; ++t)
            if (area3D[t] > 0) {
                const unsigned i = triIsland[t];
                // A triangle with 0.2 of its island's UV area but 0.1 of its 3D area has a share
                // of 2 and adds 1 to the sum. In an island without UV area each triangle has a
                // share of 0 and also adds 1.
                const double share =
                    islandUV[i] > 0 ? (areaUV[t] / islandUV[i]) / (area3D[t] / island3D[i]) : 0;
                areaSum += std::fabs(share - 1);
            }
        m.areaMean = areaSum / double(corners / 3);
    }

    // The texture edges; those of one triangle (or of more than two) are border segments.
    std::vector<std::pair<std::uint64_t, unsigned>> edges;
    edges.reserve(3 * T);
    for (std::size_t t = 0; t < T; ++t)
        for (int k = 0; k < 3; ++k) {
            const unsigned a = corner(t, k), b = corner(t, (k + 1) % 3);
            // The smaller id goes in the upper half, so both directions of an edge give the same
            // key: 7 to 3 and 3 to 7 are both (3 << 32) | 7. After sorting, the triangles of an
            // edge stand next to each other.
            edges.push_back({(std::uint64_t(std::min(a, b)) << 32) | std::max(a, b), unsigned(t)});
        }
    std::sort(edges.begin(), edges.end());
    std::vector<SSegment> segments;
    for (std::size_t s = 0; s < edges.size();) {
        std::size_t e = s;
        while (e < edges.size() && edges[e].first == edges[s].first)
            ++e;
        const unsigned a = unsigned(edges[s].first >> 32), b = unsigned(edges[s].first & 0xFFFFFFFFu);
        // Equal ids come from a triangle that names a vertex twice. Any triangle of the run can
        // supply the island, as all of them contain both vertices.
        if (a != b && finite[a] && finite[b])
            segments.push_back({a, b, triIsland[edges[s].second], e - s != 2});
        s = e;
    }

    // Border segments of one island that meet; edges of two islands that meet.
    std::set<std::pair<unsigned, unsigned>> meeting; // island pairs
    // A pair is stored with the smaller island first, so that asking in either order finds it.
    auto met = [&](unsigned i, unsigned j) { return meeting.count({std::min(i, j), std::max(i, j)}) != 0; };
    auto meet = [&](unsigned i, unsigned j) { meeting.insert({std::min(i, j), std::max(i, j)}); };
    std::vector<SBox> boxes(segments.size());
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const CVector2 &p = uv[segments[s].a], &q = uv[segments[s].b];
        boxes[s] = {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    }
    const CBucketGrid segmentGrid(boxes);
    segmentGrid.ForEachCell([&](std::uint64_t key, std::size_t lo, std::size_t hi) {
        for (std::size_t x = lo; x < hi; ++x)
            for (std::size_t y = x + 1; y < hi; ++y) {
                const SSegment &si = segments[segmentGrid.Item(x)], &sj = segments[segmentGrid.Item(y)];
                const bool same = si.island == sj.island;
                // Inside an island only border against border counts. Between islands any two
                // edges will do, but a single meeting settles the pair, so further tests are
                // skipped.
                if (same ? !(si.border && sj.border) : met(si.island, sj.island))
                    continue;
                const SBox &bi = boxes[segmentGrid.Item(x)], &bj = boxes[segmentGrid.Item(y)];
                // The lower left corner of the boxes' common part; if it lies beyond either upper
                // limit, the boxes are apart. It is inside both boxes, so its cell holds both
                // segments. Long segments may share many cells, and testing the pair only in this
                // one keeps a crossing from being counted several times.
                const double cx = std::max(bi.xmin, bj.xmin), cy = std::max(bi.ymin, bj.ymin);
                if (cx > std::min(bi.xmax, bj.xmax) || cy > std::min(bi.ymax, bj.ymax))
                    continue;
                if (segmentGrid.KeyOf(cx, cy) != key) // a pair is met in the cell of its boxes' common corner
                    continue;
                if (!same) {
                    if (SegmentsMeet(uv[si.a], uv[si.b], uv[sj.a], uv[sj.b]))
                        meet(si.island, sj.island);
                    continue;
                }
                const bool shareA = si.a == sj.a || si.a == sj.b, shareB = si.b == sj.a || si.b == sj.b;
                if (shareA && shareB)
                    continue;
                // Segments with a common vertex always touch there, so only running back along
                // each other counts. For 2-5 and 2-9, s is 2, p is 5 and q is 9.
                if (shareA || shareB) {
                    const unsigned s = shareA ? si.a : si.b, p = shareA ? si.b : si.a;
                    const unsigned q = sj.a == s ? sj.b : sj.a;
                    m.crossings += SegmentsFoldBack(uv[s], uv[p], uv[q]);
                } else {
                    // Without a common id even a mere touch counts, including two different
                    // vertices at the same place.
                    m.crossings += SegmentsMeet(uv[si.a], uv[si.b], uv[sj.a], uv[sj.b]);
                }
            }
    });

    // Islands whose edges do not meet can still overlap: a triangle of one then lies within a
    // triangle of the other, and so do its corners.
    if (m.islands > 1) {
        std::vector<unsigned> triangles;
        std::vector<SBox> triBoxes;
        // Triangles without area contain nothing, so they are not entered. The grid's items are
        // positions in this shorter list, which triangles maps back to triangle numbers.
        for (std::size_t t = 0; t < T; ++t)
            if (orientation[t] != 0) {
                const CVector2 &a = uv[corner(t, 0)], &b = uv[corner(t, 1)], &c = uv[corner(t, 2)];
                triangles.push_back(unsigned(t));
                triBoxes.push_back({std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}),
                                    std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y})});
            }
        const CBucketGrid triGrid(triBoxes);
        std::vector<char> asked(V, 0);
        for (std::size_t t = 0; t < T; ++t)
            for (int k = 0; k < 3; ++k) {
                // Going through the triangles rather than the vertices supplies the island and
                // passes over unused vertices. A vertex belongs to one island, so asking once is
                // enough.
                const unsigned v = corner(t, k), island = triIsland[t];
                if (asked[v] || !finite[v])
                    continue;
                asked[v] = 1;
                const auto [lo, hi] = triGrid.ItemsAt(uv[v].x, uv[v].y);
                for (std::size_t at = lo; at < hi; ++at) {
                    const unsigned n = triGrid.Item(at), u = triangles[n], other = triIsland[u];
                    if (other == island || met(island, other))
                        continue;
                    // A cheap test before the exact one, and a needed one, since a cell also lists
                    // triangles whose boxes miss the point.
                    const SBox& b = triBoxes[n];
                    if (uv[v].x < b.xmin || uv[v].x > b.xmax || uv[v].y < b.ymin || uv[v].y > b.ymax)
                        continue;
                    if (PointInTriangle(uv[v], uv[corner(u, 0)], uv[corner(u, 1)], uv[corner(u, 2)]))
                        meet(island, other);
                }
            }
    }
    // Pairs are counted, not islands: three islands stacked on one another give 3.
    m.overlaps = meeting.size();
    return m;
}

SLayoutMesh LayoutOf(const CMeshUV& mesh) {
    SLayoutMesh l;
    l.xyz.reserve(3 * std::size_t(mesh.GetVertNB()));
    l.uv.reserve(2 * std::size_t(mesh.GetVertNB()));
    // Position i and texture vertex i both come from mesh vertex i, so one id serves both lists
    // below. Vertices used only by fill-ins stay in the lists without being named.
    for (unsigned i = 0; i < mesh.GetVertNB(); ++i) {
        const CVertexUV& v = mesh.GetVert(i);
        l.xyz.insert(l.xyz.end(), {v.GetXYZ().x, v.GetXYZ().y, v.GetXYZ().z});
        l.uv.insert(l.uv.end(), {v.GetU(), v.GetV()});
    }
    for (unsigned t = 0; t < mesh.GetTriNB(); ++t) {
        const CTriUV& tri = mesh.GetTri(t);
        // With a fill-in left out, an edge it shared with one other triangle becomes a border
        // segment.
        if (tri.HasFlags(MeshFlags::kTriFillIn))
            continue;
        for (unsigned k = 0; k < 3; ++k) {
            l.xyzIDs.push_back(int(tri.GetVertID(k)));
            l.uvIDs.push_back(int(tri.GetVertID(k)));
        }
    }
    return l;
}

namespace {

// A face corner's index: 1-based, negative counting back from the end of the list so far.
bool CornerIndex(std::string_view text, std::size_t count, int& out) {
    const char* p = text.data();
    long long v = 0;
    bool overflow = false;
    // OBJ indices have no 0, so it is refused along with numbers that overflow.
    if (!MeshFile::ScanInt(p, text.data() + text.size(), v, overflow) || overflow || v == 0)
        return false;
    // With 8 entries read so far, 1 gives 0, while 8 and -1 both give 7; 9 and -9 fall outside and
    // are refused. A face can therefore only name coordinates that stand before it.
    const long long zeroBased = v < 0 ? (long long)(count) + v : v - 1;
    if (zeroBased < 0 || zeroBased >= (long long)(count))
        return false;
    out = int(zeroBased);
    return true;
}

} // namespace

// Reads the file in one pass, filling the layout as the lines come. After a failure the layout
// keeps what was read up to that line, so the caller should use it only when the result is true.
bool ReadObjLayout(const std::string& path, SLayoutMesh& layout, std::string& error) {
    layout = SLayoutMesh();
    std::string bytes;
    if (!MeshFile::ReadWhole(path, bytes)) {
        error = "cannot be read";
        return false;
    }
    std::vector<char> curved; // per texture vertex: W off zero
    std::size_t at = 0, lineNumber = 0;
    std::vector<int> xyzCorner, uvCorner;
    while (at < bytes.size()) {
        ++lineNumber;
        const std::string_view line = MeshFile::NextLine(bytes, at);
        std::size_t i = 0;
        const std::string_view tag = MeshFile::NextToken(line, i);
        // Returns false so that a failing line can set the message and leave in one statement.
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        if (tag == "v" || tag == "vt") {
            double c[3] = {0, 0, 0};
            const char* p = line.data() + i;
            const char* end = line.data() + line.size();
            const int need = tag == "v" ? 3 : 2;
            int got = 0;
            // Up to three numbers are read. A texture coordinate without its third keeps the 0 set
            // above, and anything after the third is ignored.
            while (got < 3 && MeshFile::ScanDouble(p, end, c[got]))
                ++got;
            if (got < need)
                return fail("a coordinate does not read as numbers");
            if (tag == "v") {
                layout.xyz.insert(layout.xyz.end(), {c[0], c[1], c[2]});
            } else {
                layout.uv.insert(layout.uv.end(), {c[0], c[1]});
                // One entry per texture vertex, in step with the uv list, so face corners can look
                // it up by the same id.
                curved.push_back(std::fabs(c[2]) > 1e-7);
            }
        } else if (tag == "f") {
            xyzCorner.clear(), uvCorner.clear();
            bool textured = true;
            for (std::string_view c = MeshFile::NextToken(line, i); !c.empty();
                 c = MeshFile::NextToken(line, i)) {
                // A corner reads as 5, 5/7, 5//2 or 5/7/2. The part between the first and second
                // slash is the texture index; in the first and third form it is empty, and the
                // whole face is left out.
                const std::size_t slash = c.find('/');
                int v = 0, vt = 0;
                if (!CornerIndex(c.substr(0, slash), layout.xyz.size() / 3, v))
                    return fail("a face names a position the file does not hold");
                const std::string_view rest =
                    slash == std::string_view::npos ? std::string_view() : c.substr(slash + 1);
                const std::string_view tex = rest.substr(0, rest.find('/'));
                if (tex.empty())
                    textured = false;
                else if (!CornerIndex(tex, layout.uv.size() / 2, vt))
                    return fail("a face names a texture coordinate the file does not hold");
                xyzCorner.push_back(v), uvCorner.push_back(vt);
            }
            const std::size_t n = xyzCorner.size();
            if (!textured || n < 3)
                continue;
            // A face with any corner whose W is off zero is dropped as a whole.
            bool flat = true;
            for (const int vt : uvCorner)
                flat = flat && !curved[std::size_t(vt)];
            if (!flat)
                continue;
            // The fan from the first corner whose triangles all turn the polygon's way.
            auto point = [&](std::size_t k) {
                const std::size_t id = std::size_t(uvCorner[k % n]);
                return CVector2(layout.uv[2 * id], layout.uv[2 * id + 1]);
            };
            // Twice the signed area by the shoelace sum; only its sign is used, as the direction
            // the polygon turns.
            double twice = 0;
            for (std::size_t k = 0; k < n; ++k)
                twice += point(k).x * point(k + 1).y - point(k + 1).x * point(k).y;
            const int turn = twice > 0 ? 1 : twice < 0 ? -1 : 0;
            std::size_t apex = 0;
            // For (4,0), (1,1), (0,4), (0,0) the fan from the first corner fails, because its
            // first triangle turns clockwise in a counter-clockwise polygon. The fan from (1,1)
            // keeps both triangles counter-clockwise and is chosen. Triangles, polygons of zero
            // area and those without such a corner use corner 0.
            for (std::size_t a = 0; a < n && n > 3 && turn != 0; ++a) {
                bool keeps = true;
                for (std::size_t k = 1; k + 1 < n && keeps; ++k)
                    keeps = Orient2D(point(a), point(a + k), point(a + k + 1)) == turn;
                if (keeps) {
                    apex = a;
                    break;
                }
            }
            // A polygon of n corners gives n - 2 triangles. The corner numbers wrap around: apex 1
            // of 4 gives 1, 2, 3 and 1, 3, 0.
            for (std::size_t k = 1; k + 1 < n; ++k)
                for (const std::size_t c : {apex, apex + k, apex + k + 1}) {
                    layout.xyzIDs.push_back(xyzCorner[c % n]);
                    layout.uvIDs.push_back(uvCorner[c % n]);
                }
        }
    }
    return true;
}

} // namespace NOMD
