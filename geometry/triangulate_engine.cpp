#include "geometry/triangulate_engine.h"

#include "geometry/box3.h"

#include <map>
#include <tbb/spin_mutex.h>

namespace shapecore {

using namespace TriangulationHelpers;

namespace {

constexpr float kBoxGrowth = 1.0001192f;
// Cells along either side of the grid of failed searches' boxes.
constexpr int kMostBoxCells = 256;
// Room for the rounding of the search's own test of whether an edge runs along a ray.
constexpr float kAlongMargin = 1e-6f;
// Above the sine of the parallel tolerance: how far an edge along a ray strays from it per unit.
constexpr double kParallelStrayRoom = 0.02;

// Distances along and off a ray in double precision.
struct Along {
    double o[3], d[3];
    Along(const Point3& origin, const Point3& dir) {
        const double len = std::sqrt(double(dir.x) * dir.x + double(dir.y) * dir.y + double(dir.z) * dir.z);
        for (int c = 0; c < 3; ++c) {
            o[c] = origin[c];
            d[c] = len > 0 ? dir[c] / len : 0.0;
        }
    }
    double At(const Point3& p) const {
        return (p.x - o[0]) * d[0] + (p.y - o[1]) * d[1] + (p.z - o[2]) * d[2];
    }
    double Off(const Point3& p) const {
        const double t = At(p);
        double sum = 0;
        for (int c = 0; c < 3; ++c) {
            const double x = p[c] - o[c] - t * d[c];
            sum += x * x;
        }
        return std::sqrt(sum);
    }
    // From the origin to the segment ab.
    double DistanceTo(const Point3& a, const Point3& b) const {
        double e[3], w[3], ee = 0, we = 0;
        for (int c = 0; c < 3; ++c) {
            e[c] = double(b[c]) - a[c];
            w[c] = o[c] - a[c];
            ee += e[c] * e[c];
            we += w[c] * e[c];
        }
        const double t = ee > 0 ? std::clamp(we / ee, 0.0, 1.0) : 0.0;
        double sum = 0;
        for (int c = 0; c < 3; ++c)
            sum += (w[c] - t * e[c]) * (w[c] - t * e[c]);
        return std::sqrt(sum);
    }
};

// Whether the segments ab and cd come within `reach` of each other in the plane of the coordinates u
// and v. A projection shortens no distance, so segments that stay apart there stay apart in space.
bool SegmentsWithin(const Point3& a, const Point3& b, const Point3& c, const Point3& d, int u, int v,
                    double reach) {
    const auto cross = [&](const Point3& o, const Point3& p, const Point3& q) {
        return (double(p[u]) - o[u]) * (double(q[v]) - o[v]) - (double(p[v]) - o[v]) * (double(q[u]) - o[u]);
    };
    const double abc = cross(a, b, c), abd = cross(a, b, d), cda = cross(c, d, a), cdb = cross(c, d, b);
    if (((abc < 0 && abd > 0) || (abc > 0 && abd < 0)) && ((cda < 0 && cdb > 0) || (cda > 0 && cdb < 0)))
        return true;
    // Apart or touching: the nearest points include an end of one segment.
    const auto within = [&](const Point3& p, const Point3& s0, const Point3& s1) {
        const double ex = double(s1[u]) - s0[u], ey = double(s1[v]) - s0[v];
        const double px = double(p[u]) - s0[u], py = double(p[v]) - s0[v];
        const double len2 = ex * ex + ey * ey;
        const double t = len2 > 0 ? std::clamp((px * ex + py * ey) / len2, 0.0, 1.0) : 0.0;
        const double dx = px - t * ex, dy = py - t * ey;
        return dx * dx + dy * dy <= reach * reach;
    };
    return within(a, c, d) || within(b, c, d) || within(c, a, b) || within(d, a, b);
}

// Minimum and maximum that pass over NaN, so that every split of the loop merges to the same values.
struct Range {
    float lo = kHuge;
    float hi = -kHuge;
    void Add(float v) {
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    }
    void Merge(const Range& r) {
        if (!r.Empty()) {
            Add(r.lo);
            Add(r.hi);
        }
    }
    bool Empty() const { return lo > hi; }
};

} // namespace

template <bool Parallel>
void TriangulationRun<Parallel>::ComputeDiagonals(const Point3* corners, int n, bool buildForConvex) {
    e_.m_numVertices = n;
    e_.m_points = corners;
    e_.m_diagonals.clear();
    e_.m_pointToCorner.clear();
    e_.m_planarPoints.clear();
    e_.m_edgeDirections.clear();
    e_.m_edgeInwardNormals.clear();
    e_.m_edgeLengths.clear();
    e_.m_planeNormals.clear();
    if (n <= 3)
        return;

    Box3 box;
    box.IncludePoints(corners, n);
    float minEdge = kHuge;
    for (int i = 0; i < n; ++i) {
        const float d = (corners[(i + 1) % n] - corners[i]).LengthSquared();
        if (d < minEdge)
            minEdge = d;
    }
    e_.m_boxDiagonal = LengthD(box.pmax - box.pmin) * kBoxGrowth;
    e_.m_minEdgeLength = std::sqrt(minEdge);

    e_.m_diagonals.assign(2 * (n - 3), 0);
    Writer out{e_.m_diagonals};
    removals_.clear();
    searchSub_ = -1;
    // Every split makes at most one subdomain more; room for all of them up front, since a
    // subdomain copies its lists when it moves.
    std::vector<Polygon>& subs = subs_;
    subs.reserve(static_cast<std::size_t>(n));
    const bool planar = BuildPlanarSubdomains(subs, out);
    if (!buildForConvex && planar) {
        bool convex = true;
        for (const Polygon& s : subs)
            for (const AngleType t : s.m_angleTypes)
                convex = convex && t == kConvex;
        if (convex) {
            e_.m_diagonals.clear();
            KeepSubdomainLists(subs, n);
            return;
        }
    }
    BuildEdgeGrid(subs);
    if (out.count < n - 3)
        for (Polygon& s : subs)
            CutSubfacesAtCorners(s, out);
    if (out.count < n - 3)
        SplitAtNonConvexCorners(subs, out);
    if (out.count < n - 3)
        FinishWithBuilders(subs, out);
    KeepSubdomainLists(subs, n);
}

template <bool Parallel>
bool TriangulationRun<Parallel>::BuildPlanarSubdomains(std::vector<Polygon>& subs, Writer& out) {
    const int n = e_.m_numVertices;
    const Point3* points = e_.m_points;
    KeepSubdomainLists(subs, n);
    bool planar = true;
    if (n > 3) {
        Polygon& whole = AddSubdomain(subs);
        whole.Resize(n);
        for (int i = 0; i < n; ++i)
            whole.m_vertices[i] = whole.m_edges[i] = i;

        PlanarState& state = planar_;
        state.edgeVectors.clear();
        state.edgeLengths.clear();
        state.edgeVectors.resize(n);
        state.edgeLengths.resize(n);
        ComputePolygonEdgeVectors<Parallel>(state.edgeVectors.data(), state.edgeLengths.data(), points, n);
        ComputePolygonNormal(state.wholeNormal, subs[0].m_vertices.data(), points, n);
        state.cornerNormal.assign(n, Point3());
        state.alignment.assign(n, 0.0f);
        state.usedSplits.clear();
        state.queue.assign(1, 0);
        for (state.queueHead = 0; state.queueHead < state.queue.size();) {
            const std::size_t index = state.queue[state.queueHead++];
            if (SplitNonPlanar(subs, index, out, state))
                planar = false;
        }
    }

    // Each surviving subdomain gets its own contiguous slice of the engine lists.
    std::vector<int>& base = subBase_;
    base.assign(subs.size() + 1, 0);
    for (std::size_t i = 0; i < subs.size(); ++i)
        base[i + 1] = base[i] + subs[i].GetNumberOfVertices();
    const std::size_t total = static_cast<std::size_t>(base.back());
    e_.m_pointToCorner.resize(total);
    e_.m_planarPoints.resize(total);
    e_.m_edgeDirections.resize(total);
    e_.m_edgeInwardNormals.resize(total);
    e_.m_edgeLengths.resize(total);
    e_.m_planeNormals.assign(subs.size(), Point3());
    ForEachIndex<Parallel>(static_cast<int>(subs.size()),
                           [&](int i) { PrepareSubdomain(subs[i], i, base[i]); });
    return planar;
}

template <bool Parallel>
void TriangulationRun<Parallel>::PrepareSubdomain(Polygon& s, std::size_t index, int base) {
    const int c = s.GetNumberOfVertices();
    if (c == 0)
        return;
    const Point3* points = e_.m_points;
    s.m_planeIndex = static_cast<std::int64_t>(index);
    Point3& normal = e_.m_planeNormals[index];
    ComputePolygonNormal(normal, s.m_vertices.data(), points, c);
    Point3* planar = e_.m_planarPoints.data() + base;
    ProjectPolygonIntoAveragePlane<Parallel>(planar, normal, points[s.m_vertices[0]], s.m_vertices.data(),
                                             points, c);
    ComputePolygonEdgeVectors<Parallel>(e_.m_edgeDirections.data() + base, e_.m_edgeLengths.data() + base,
                                        planar, c);
    ComputePlanarPolygonEdgeInwardNormals<Parallel>(e_.m_edgeInwardNormals.data() + base, normal,
                                                    e_.m_edgeDirections.data() + base, c);
    ForEachIndex<Parallel>(c, [&](int k) {
        e_.m_pointToCorner[base + k] = s.m_vertices[k];
        s.m_vertices[k] = s.m_edges[k] = base + k;
    });
    ForEachIndex<Parallel>(c, [&](int k) {
        LogicalType logical;
        const AngleType t = ComputePolygonCornerAngleType(logical, k, s.m_edges, e_.m_edgeDirections,
                                                          e_.m_edgeLengths, normal, kParallelTol, kLengthTol);
        s.m_angleTypes[k] = t;
        s.m_logicalTypes[k] = t == kReflex ? logical : kOrdinary;
    });
}

template <bool Parallel>
bool TriangulationRun<Parallel>::SplitNonPlanar(std::vector<Polygon>& subs, std::size_t index, Writer& out,
                                                PlanarState& st) {
    const Point3* points = e_.m_points;
    const float tolOrth2 = e_.m_tolOrthogonal * e_.m_tolOrthogonal;
    const auto computeCorner = [&](const Polygon& s, int c) {
        const int l = s.GetNumberOfVertices();
        const int v = s.m_vertices[c];
        Point3 cn = st.edgeVectors[s.m_edges[Wrap(c - 1, l)]] ^ st.edgeVectors[s.m_edges[c]];
        st.alignment[v] = -kHuge;
        if (cn.LengthSquared() >= tolOrth2) {
            cn = UnitVector(cn);
            st.alignment[v] = std::fabs(cn % st.wholeNormal);
        }
        st.cornerNormal[v] = cn;
    };

    {
        const Polygon& s = subs[index];
        const int l = s.GetNumberOfVertices();
        if (l < 4)
            return false;
        Point3 sn;
        ComputePolygonNormal(sn, s.m_vertices.data(), points, l);
        const Point3 first = points[s.m_vertices[0]];
        Range align, dist;
        tbb::spin_mutex mutex;
        ForEachChunk<Parallel>(l, [&](int begin, int end) {
            Range a, d;
            for (int c = begin; c < end; ++c) {
                computeCorner(s, c);
                const int v = s.m_vertices[c];
                if (st.alignment[v] >= 0)
                    a.Add(st.alignment[v]);
                d.Add((points[v] - first) % sn);
            }
            tbb::spin_mutex::scoped_lock lock(mutex);
            align.Merge(a);
            dist.Merge(d);
        });
        bool nonPlanar = !align.Empty() && align.hi - align.lo >= e_.m_tolNormalSpread;
        if (e_.m_version >= 1)
            nonPlanar = nonPlanar && !dist.Empty() &&
                        (dist.hi - dist.lo) * 0.5f >= e_.m_boxDiagonal * e_.m_tolThickness;
        if (!nonPlanar)
            return false;
    }

    // Corners by alignment, the least aligned first; equal keys stay in corner order.
    std::multimap<float, int> byAlignment;
    for (const int v : subs[index].m_vertices)
        if (st.alignment[v] >= 0)
            byAlignment.emplace(st.alignment[v], v);
    std::vector<int> posOf(static_cast<std::size_t>(e_.m_numVertices), -1);
    const auto indexPositions = [&](const Polygon& s) {
        std::fill(posOf.begin(), posOf.end(), -1);
        for (int k = 0; k < s.GetNumberOfVertices(); ++k)
            posOf[s.m_vertices[k]] = k;
    };
    indexPositions(subs[index]);

    std::vector<std::pair<int, int>> skipped;
    for (auto it = byAlignment.begin(); it != byAlignment.end();) {
        const int l = subs[index].GetNumberOfVertices();
        const int c = posOf[it->second];
        bool skip = false;
        for (const auto& [start, length] : skipped)
            skip = skip || Wrap(c - start, l) < length;
        if (skip) {
            ++it;
            continue;
        }
        int ends[2], far[2];
        Point3 dirs[2];
        float lens[2];
        bool ok;
        {
            const Polygon& s = subs[index];
            ok = FindPlanarSplitAtCorner(ends, far, dirs, lens, c, s.m_vertices, s.m_edges, st.edgeVectors,
                                         st.edgeLengths, st.cornerNormal[it->second]);
            if (ok && e_.m_version >= 1)
                ok = st.usedSplits.insert(std::minmax(s.m_vertices[ends[0]], s.m_vertices[ends[1]])).second;
        }
        if (ok && ends[0] == Wrap(ends[1] + 1, l))
            break;

        // The pieces cut off, each as the forward run from x to y of the subdomain, with the unit
        // direction from x to y.
        struct Piece {
            int x, y;
            Point3 dir;
            float len;
            int written[2];
        };
        std::vector<Piece> pieces;
        if (ok) {
            const Polygon& s = subs[index];
            const auto at = [&](int pos) { return s.m_vertices[pos]; };
            if (far[1] == ends[0]) {
                pieces.push_back({at(ends[0]), at(ends[1]), dirs[0], lens[0], {at(far[0]), at(ends[0])}});
            } else if (Wrap(far[0] - ends[0] + 1, l) < Wrap(ends[1] - ends[0] + 1, l)) {
                pieces.push_back({at(ends[0]), at(far[0]), dirs[0], lens[0], {at(far[0]), at(ends[0])}});
                pieces.push_back({at(far[1]), at(ends[1]), -dirs[1], lens[1], {at(ends[1]), at(far[1])}});
            } else {
                pieces.push_back({at(far[0]), at(ends[0]), -dirs[0], lens[0], {at(far[0]), at(ends[0])}});
                pieces.push_back({at(ends[1]), at(far[1]), dirs[1], lens[1], {at(ends[1]), at(far[1])}});
            }
        }
        std::vector<int> touched;
        for (const Piece& p : pieces) {
            const int lNow = subs[index].GetNumberOfVertices();
            const int px = posOf[p.x], py = posOf[p.y];
            const int count = px < 0 || py < 0 ? 0 : Wrap(py - px + 1, lNow);
            if (count < 3 || count >= lNow)
                continue;
            out.Write(p.written[0], p.written[1]);
            if (count > 3) {
                Polygon& piece = AddSubdomain(subs);
                const Polygon& s = subs[index];
                for (int k = 0; k < count; ++k) {
                    const int pos = Wrap(px + k, lNow);
                    piece.m_vertices.push_back(s.m_vertices[pos]);
                    piece.m_edges.push_back(s.m_edges[pos]);
                }
                piece.m_edges.back() = static_cast<int>(st.edgeVectors.size());
                st.edgeVectors.push_back(-p.dir);
                st.edgeLengths.push_back(p.len);
                piece.m_angleTypes.assign(count, kConvex);
                piece.m_logicalTypes.assign(count, kOrdinary);
                st.queue.push_back(subs.size() - 1);
            }
            Polygon& s = subs[index];
            s.RemoveVertices(Wrap(px + 1, lNow), count - 2, kEdgesLeaving);
            indexPositions(s);
            s.m_edges[posOf[p.x]] = static_cast<int>(st.edgeVectors.size());
            st.edgeVectors.push_back(p.dir);
            st.edgeLengths.push_back(p.len);
            touched.push_back(p.x);
            touched.push_back(p.y);
        }
        if (touched.empty()) {
            // A split that cut nothing counts as a failed one.
            skipped.push_back({Wrap(ends[0] + 1, l), Wrap(ends[1] - ends[0] + 1, l)});
            ++it;
            continue;
        }

        Polygon& s = subs[index];
        for (auto e = byAlignment.begin(); e != byAlignment.end();) {
            const bool reput = std::find(touched.begin(), touched.end(), e->second) != touched.end();
            e = posOf[e->second] < 0 || reput ? byAlignment.erase(e) : std::next(e);
        }
        if (s.GetNumberOfVertices() < 4) {
            s.Clear();
            break;
        }
        for (std::size_t k = 0; k < touched.size(); ++k) {
            const int v = touched[k];
            if (std::find(touched.begin(), touched.begin() + k, v) != touched.begin() + k)
                continue;
            computeCorner(s, posOf[v]);
            if (st.alignment[v] >= 0)
                byAlignment.emplace(st.alignment[v], v);
        }
        skipped.clear();
        it = byAlignment.begin();
    }
    return true;
}

template <bool Parallel>
void TriangulationRun<Parallel>::BuildEdgeGrid(const std::vector<Polygon>& subs) {
    // Small polygons are searched faster edge by edge.
    constexpr int kGridCorners = 64;
    grid_.Clear();
    const int total = static_cast<int>(e_.m_pointToCorner.size());
    longestEdge_ = 0;
    edgeStart_.resize(static_cast<std::size_t>(total));
    edgeHolder_.assign(static_cast<std::size_t>(total), EdgeHolder{});
    liveFrom_ = 0;
    float magnitude = 0;
    for (int i = 0; i < total; ++i) {
        edgeStart_[i] = i;
        longestEdge_ = std::max(longestEdge_, e_.m_edgeLengths[i]);
        const Point3& p = e_.m_planarPoints[i];
        magnitude = std::max({magnitude, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    // A point that is not finite makes values that no early rejection in the searches acts on.
    roundingRoom_ = 1e-5f * (magnitude + e_.m_boxDiagonal);
    for (std::size_t i = 0; i < subs.size(); ++i)
        for (const int edge : subs[i].m_edges)
            edgeHolder_[edge].sub = static_cast<int>(i);
    if (total < kGridCorners || !grid_.Build(e_.m_planarPoints.data(), total, total))
        return;
    // Edge b + k of a subdomain runs from its point b + k to the next one.
    for (const Polygon& s : subs)
        for (const int edge : s.m_edges)
            InsertEdge(edge);
    grid_.Seal();
}

template <bool Parallel>
void TriangulationRun<Parallel>::InsertEdge(int edge) {
    const float length = e_.m_edgeLengths[edge];
    longestEdge_ = std::max(longestEdge_, length);
    if (!grid_.Ready())
        return;
    const Point3& from = e_.m_planarPoints[edgeStart_[edge]];
    // The searches accept contacts a little beyond either end.
    grid_.Insert(edge, from, from + e_.m_edgeDirections[edge] * length, length * kSearchBand);
}

template <bool Parallel>
void TriangulationRun<Parallel>::IndexEdgePositions(const Polygon& s) {
    removals_.clear();
    for (int k = 0; k < s.GetNumberOfVertices(); ++k) {
        EdgeHolder& h = edgeHolder_[s.m_edges[k]];
        h.place = k;
        h.since = 0;
    }
}

template <bool Parallel>
void TriangulationRun<Parallel>::RecordRemoval(int start, int count, int corners) {
    // A run through the end of the lists is two removals: its part from the end, then from the front.
    if (start + count > corners) {
        removals_.push_back({start, corners - start});
        removals_.push_back({0, start + count - corners});
    } else {
        removals_.push_back({start, count});
    }
}

template <bool Parallel>
int TriangulationRun<Parallel>::PositionOf(int edge) const {
    const EdgeHolder& h = edgeHolder_[edge];
    int pos = h.place;
    for (std::size_t r = static_cast<std::size_t>(h.since); r < removals_.size(); ++r)
        if (pos >= removals_[r].start)
            pos -= removals_[r].count;
    return pos;
}

template <bool Parallel>
int TriangulationRun<Parallel>::AppendEdge(int start, const Point3& direction, const Point3& normal,
                                           float length, int owner, bool toGrid) {
    e_.m_edgeDirections.push_back(direction);
    e_.m_edgeInwardNormals.push_back(normal ^ direction);
    e_.m_edgeLengths.push_back(length);
    const int edge = static_cast<int>(e_.m_edgeDirections.size() - 1);
    edgeStart_.push_back(start);
    edgeHolder_.push_back({owner, 0});
    if (toGrid)
        InsertEdge(edge);
    else
        longestEdge_ = std::max(longestEdge_, length);
    return edge;
}

template <bool Parallel>
void TriangulationRun<Parallel>::Reclassify(Polygon& s, int pos, const Point3& normal,
                                            bool flatBecomesConvex) {
    const AngleType t = s.m_angleTypes[pos];
    if (t == kConvex)
        return;
    if (t == kFlat && flatBecomesConvex) {
        s.m_angleTypes[pos] = kConvex;
        s.m_logicalTypes[pos] = kOrdinary;
        return;
    }
    LogicalType logical;
    const AngleType nt = ComputePolygonCornerAngleType(logical, pos, s.m_edges, e_.m_edgeDirections,
                                                       e_.m_edgeLengths, normal, kParallelTol, kLengthTol);
    s.m_angleTypes[pos] = nt;
    s.m_logicalTypes[pos] = nt == kReflex ? logical : kOrdinary;
}

template <bool Parallel>
void TriangulationRun<Parallel>::SplitAtNonConvexCorners(std::vector<Polygon>& subs, Writer& out) {
    // A corner whose search failed fails again until a split changes what one of its rays read, so
    // each pass after a split searches only the corners it may have changed: the first corner with a
    // diagonal is the same as when every corner is searched again.
    Failures& failures = failures_;
    failures.Clear();
    std::vector<RayRecord>& log = failures.log;
    std::vector<int>& failedIn = failedIn_; // engine point -> subdomain it failed in
    failedIn.assign(e_.m_pointToCorner.size(), -1);
    failures.latest.assign(e_.m_pointToCorner.size(), -1);
    if (grid_.Ready()) {
        // About one cell per few corners of the whole polygon. The cells are square, so that a long
        // thin polygon has them along its length: the box is made square for that.
        const double extent[2] = {double(grid_.High(0)) - grid_.Low(0), double(grid_.High(1)) - grid_.Low(1)};
        const double longest = std::max(extent[0], extent[1]);
        const double cell = std::max(std::sqrt(extent[0] * extent[1] * 4 / double(e_.m_pointToCorner.size())),
                                     longest / kMostBoxCells);
        const int side =
            cell > 0 ? std::clamp(static_cast<int>(std::ceil(longest / cell)), 1, kMostBoxCells) : 1;
        const float reach = static_cast<float>(cell * side);
        failures.boxes.Build(
            {grid_.Low(0), grid_.Low(1)},
            {std::max(grid_.High(0), grid_.Low(0) + reach), std::max(grid_.High(1), grid_.Low(1) + reach)},
            side);
        failures.uAxis = grid_.Axis(0);
        failures.vAxis = grid_.Axis(1);
    } else {
        failures.boxes.Build({0, 0}, {0, 0}, 1);
    }
    std::vector<int>& moved = moved_;
    std::size_t numbered = subs.size();   // the subdomain whose edges were numbered last
    std::vector<int>& closing = closing_; // subdomain -> its closing edge not yet in the grid
    closing.assign(subs.size(), -1);
    for (std::size_t p = 0; p < subs.size(); ++p) {
        // The subdomains before this one are done with.
        liveFrom_ = static_cast<int>(p);
        failures.Clear();
        searchSub_ = static_cast<int>(p);
        // The positions before `from` hold corners that are convex or whose searches still fail.
        int from = 0;
        bool found = true;
        while (found && subs[p].GetNumberOfVertices() > 3) {
            found = false;
            // Past a few removals, numbering the edges again costs less than shifting positions.
            if (grid_.Ready() && (numbered != p || removals_.size() > 8)) {
                IndexEdgePositions(subs[p]);
                numbered = p;
            }
            for (int j = from; j < subs[p].GetNumberOfVertices() && !found; ++j) {
                if (subs[p].m_angleTypes[j] == kConvex || failedIn[subs[p].m_vertices[j]] == int(p))
                    continue;
                if (closing[p] >= 0) {
                    InsertEdge(closing[p]);
                    closing[p] = -1;
                }
                Point3 dir;
                float len;
                const std::size_t first = log.size();
                rayLog_ = &log;
                const int d = FindDiagonalAtCorner(dir, len, subs[p], j);
                rayLog_ = nullptr;
                if (d < 0) {
                    failedIn[subs[p].m_vertices[j]] = int(p);
                    FailedSearch f{subs[p].m_vertices[j],
                                   first,
                                   log.size() - first,
                                   Point3(kHuge, kHuge, kHuge),
                                   Point3(-kHuge, -kHuge, -kHuge),
                                   subs[p].m_edges[j]};
                    for (std::size_t r = first; r < log.size(); ++r)
                        for (int c = 0; c < 3; ++c) {
                            f.lo[c] = std::min(f.lo[c], log[r].lo[c]);
                            f.hi[c] = std::max(f.hi[c], log[r].hi[c]);
                        }
                    failures.Add(f);
                    continue;
                }
                log.resize(first);
                found = true;
                const Point3 normal = e_.m_planeNormals[subs[p].m_planeIndex];
                const int l = subs[p].GetNumberOfVertices();
                const int jp = subs[p].m_vertices[j], dp = subs[p].m_vertices[d];
                WriteEngine(out, jp, dp);
                const int m = Wrap(d - j + 1, l);
                // The piece from j to d, made in place: a subdomain copies its lists when it moves.
                const int pieceIndex = m > 3 ? static_cast<int>(subs.size()) : -1;
                if (m > 3) {
                    Polygon& piece = AddSubdomain(subs);
                    const Polygon& from = subs[p];
                    piece.m_planeIndex = from.m_planeIndex;
                    // The run from j on, in at most two stretches of the lists.
                    const int first = std::min(m, l - j);
                    const auto copy = [&](const auto& list, auto& to) {
                        to.reserve(static_cast<std::size_t>(m));
                        to.assign(list.begin() + j, list.begin() + j + first);
                        to.insert(to.end(), list.begin(), list.begin() + (m - first));
                    };
                    copy(from.m_vertices, piece.m_vertices);
                    copy(from.m_edges, piece.m_edges);
                    copy(from.m_angleTypes, piece.m_angleTypes);
                    copy(from.m_logicalTypes, piece.m_logicalTypes);
                }
                Polygon& s = subs[p];
                // The edges from j to d go to the piece, or with the triangle cut off.
                moved.clear();
                for (int k = 0; k < m - 1; ++k) {
                    const int edge = s.m_edges[Wrap(j + k, l)];
                    edgeHolder_[edge].sub = pieceIndex;
                    if (!failures.list.empty())
                        moved.push_back(edge);
                }
                if (!failures.list.empty())
                    for (int k = 1; k < m - 1; ++k)
                        failedIn[s.m_vertices[Wrap(j + k, l)]] = -1;
                // The corners between j and d go; d follows j.
                const int pd = s.RemoveVertices(Wrap(j + 1, l), m - 2, kEdgesLeaving);
                const int pj = Wrap(pd - 1, s.GetNumberOfVertices());
                if (grid_.Ready())
                    RecordRemoval(Wrap(j + 1, l), m - 2, l);
                s.m_edges[pj] = AppendEdge(jp, dir, normal, len, static_cast<int>(p));
                edgeHolder_[s.m_edges[pj]].place = pj;
                edgeHolder_[s.m_edges[pj]].since = static_cast<int>(removals_.size());
                // The corners before j are as they were unless the removal ran through the front.
                from = pj == j ? j : 0;
                Reclassify(s, pj, normal, false);
                Reclassify(s, pd, normal, false);
                if (m > 3) {
                    Polygon& piece = subs.back();
                    // Only a search in the piece reads its closing edge: it joins the grid then.
                    piece.m_edges[m - 1] = AppendEdge(dp, -dir, normal, len, pieceIndex, false);
                    closing.push_back(piece.m_edges[m - 1]);
                    Reclassify(piece, 0, normal, false);
                    Reclassify(piece, m - 1, normal, false);
                }
                if (!failures.list.empty())
                    from = std::min(from, ForgetChangedFailures(failures, failedIn, subs[p], pj, pd,
                                                                static_cast<int>(p), moved));
            }
        }
    }
}

template <bool Parallel>
int TriangulationRun<Parallel>::ForgetChangedFailures(Failures& failures, std::vector<int>& failedIn,
                                                      const Polygon& s, int pj, int pd, int sub,
                                                      const std::vector<int>& moved) {
    const std::vector<RayRecord>& log = failures.log;
    // The split made the edge from j to d and changed the edges a search reads at j and at d. The
    // edge into j and the edge out of d stay, and a contact with either reads j or d only within a
    // fraction kRelTol of its length from that end: boxes around j and d hold those contacts.
    const int l = s.GetNumberOfVertices();
    const int jp = s.m_vertices[pj], dp = s.m_vertices[pd];
    const Point3& pjAt = e_.m_planarPoints[jp];
    const Point3& pdAt = e_.m_planarPoints[dp];
    const auto room = [&](const Point3& at, int edge) {
        const float magnitude = std::max({std::fabs(at.x), std::fabs(at.y), std::fabs(at.z)});
        return 2 * kRelTol * e_.m_edgeLengths[edge] + 1e-5f * magnitude;
    };
    const float around[2] = {room(pjAt, s.m_edges[Wrap(pj - 1, l)]), room(pdAt, s.m_edges[pd])};
    Point3 lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
        lo[0][c] = pjAt[c] - around[0];
        hi[0][c] = pjAt[c] + around[0];
        lo[1][c] = std::min(pjAt[c], pdAt[c]);
        hi[1][c] = std::max(pjAt[c], pdAt[c]);
        lo[2][c] = pdAt[c] - around[1];
        hi[2][c] = pdAt[c] + around[1];
    }
    const auto meets = [&](const Point3& rlo, const Point3& rhi) {
        for (int k = 0; k < 3; ++k) {
            bool overlap = true;
            for (int c = 0; c < 3; ++c)
                overlap = overlap && !(hi[k][c] < rlo[c] || lo[k][c] > rhi[c]);
            if (overlap)
                return true;
        }
        return false;
    };
    // The new edge against the ray: crossing it within the ray's band, or running along it with its
    // line through the band at the origin. Contacts at the ends of the old edges cross the ray, within
    // the boxes around j and d.
    const int newEdge = s.m_edges[pj];
    const Point3& newDir = e_.m_edgeDirections[newEdge];
    const double newLength = e_.m_edgeLengths[newEdge];
    // A search never reads the edges at its own corner, which stay while it stands.
    const int beforeJ = s.m_vertices[Wrap(pj - 1, l)], afterD = s.m_vertices[Wrap(pd + 1, l)];
    const auto reaches = [&](const RayRecord& r, int corner) {
        if (!meets(r.lo, r.hi))
            return false;
        const int u = failures.uAxis, v = failures.vAxis;
        if ((corner != beforeJ &&
             SegmentsWithin(r.from, r.to, pjAt, pjAt, u, v, double(r.band) + around[0])) ||
            (corner != afterD && SegmentsWithin(r.from, r.to, pdAt, pdAt, u, v, double(r.band) + around[1])))
            return true;
        // The band and the new edge's own band past its ends. The search meets an edge outside the
        // parallel tolerance only where it crosses the ray, one within only along it.
        const double band = double(r.band) + 2 * kRelTol * newLength;
        const float along = std::fabs(newDir % r.dir);
        if (!(along > kParallelTol + kAlongMargin) && SegmentsWithin(r.from, r.to, pjAt, pdAt, u, v, band))
            return true;
        if (!(along > kParallelTol - kAlongMargin))
            return false;
        const Along ray(r.origin, r.dir);
        const double far = ray.At(r.to);
        // An edge reaching back past the origin meets the ray there, a little further off for its slant.
        if (ray.DistanceTo(pjAt, pdAt) <= band * (1 + kParallelStrayRoom))
            return true;
        for (const Point3* end : {&pjAt, &pdAt}) {
            const double at = ray.At(*end);
            if (at >= -band && at <= far + band && ray.Off(*end) <= band + kParallelStrayRoom * std::fabs(at))
                return true;
        }
        return false;
    };
    const auto changed = [&](const RayRecord& r, bool near, int corner) {
        if ((r.hitEdge >= 0 && edgeHolder_[r.hitEdge].sub != sub) || r.readEnd == jp || r.readEnd == dp)
            return true;
        return near && reaches(r, corner);
    };
    // The corner's position now; 0 when it is not known, as without the grid, which keeps none.
    const auto PointPosition = [&](const FailedSearch& f) {
        if (f.point == jp || f.point == dp)
            return f.point == jp ? pj : pd;
        if (!grid_.Ready() || edgeHolder_[f.edge].sub != sub)
            return 0;
        return std::max(0, PositionOf(f.edge));
    };
    int lowest = l;
    // A search still standing is looked at only when a split may have changed what it read.
    if (++failures.split == 0) {
        std::fill(failures.seen.begin(), failures.seen.end(), 0u);
        failures.split = 1;
    }
    const auto look = [&](int id) {
        if (failures.seen[id] == failures.split)
            return;
        failures.seen[id] = failures.split;
        const FailedSearch& f = failures.list[id];
        if (failedIn[f.point] != sub || failures.latest[f.point] != id)
            return;
        bool stale = f.point == jp || f.point == dp;
        const bool near = !stale && meets(f.lo, f.hi);
        for (std::size_t r = f.first; r < f.first + f.count && !stale; ++r)
            stale = changed(log[r], near, f.point);
        if (stale) {
            failedIn[f.point] = -1;
            lowest = std::min(lowest, PointPosition(f));
        }
    };
    // A few are looked over faster one by one than through the lists.
    constexpr std::size_t kFewFailures = 64;
    if (failures.list.size() <= kFewFailures) {
        for (std::size_t id = 0; id < failures.list.size(); ++id)
            look(static_cast<int>(id));
        return lowest;
    }
    failures.byPoint.ForEach(jp, look);
    failures.byPoint.ForEach(dp, look);
    for (const int edge : moved)
        failures.byEdge.ForEach(edge, look);
    const int u = failures.uAxis, v = failures.vAxis;
    for (int k = 0; k < 3; ++k)
        failures.boxes.Query({lo[k][u], lo[k][v]}, {hi[k][u], hi[k][v]}, look);
    return lowest;
}

template <bool Parallel>
void TriangulationRun<Parallel>::Failures::Clear() {
    for (const FailedSearch& f : list)
        latest[f.point] = -1;
    list.clear();
    log.clear();
    seen.clear();
    byEdge.Clear();
    byPoint.Clear();
    boxes.Clear();
}

template <bool Parallel>
void TriangulationRun<Parallel>::Failures::Add(const FailedSearch& f) {
    const int id = static_cast<int>(list.size());
    list.push_back(f);
    seen.push_back(0);
    latest[f.point] = id;
    byPoint.Add(f.point, id);
    for (std::size_t r = f.first; r < f.first + f.count; ++r) {
        const RayRecord& ray = log[r];
        byEdge.Add(ray.hitEdge, id);
        byPoint.Add(ray.readEnd, id);
        boxes.Insert(id, {ray.lo[uAxis], ray.lo[vAxis]}, {ray.hi[uAxis], ray.hi[vAxis]});
    }
}

template <bool Parallel>
void TriangulationRun<Parallel>::FinishWithBuilders(const std::vector<Polygon>& subs, Writer& out) {
    const ZarnSDK::BufferProxy<const Point3> vertices(e_.m_planarPoints.data(), e_.m_pointToCorner.size(),
                                                      sizeof(Point3));
    std::vector<int>& local = local_;
    for (const Polygon& s : subs) {
        const int c = s.GetNumberOfVertices();
        if (c < 4)
            continue;
        const ZarnSDK::BufferProxy<const int> indices(s.m_vertices.data(), s.m_vertices.size(), sizeof(int));
        local.assign(2 * (c - 3), 0);
        bool convex = true;
        for (const AngleType t : s.m_angleTypes)
            convex = convex && t == kConvex;
        if (convex)
            ZarnSDK::BestConvexDiagonals(indices, vertices, local.data());
        else
            ZarnSDK::FindDiagonals(indices, vertices, local.data());
        for (int k = 0; k + 1 < static_cast<int>(local.size()); k += 2)
            WriteEngine(out, s.m_vertices[local[k]], s.m_vertices[local[k + 1]]);
    }
}

template <bool Parallel>
void TriangulationRun<Parallel>::SpareLists::Swap(Polygon& s) {
    s.m_vertices.swap(vertices);
    s.m_edges.swap(edges);
    s.m_angleTypes.swap(angleTypes);
    s.m_logicalTypes.swap(logicalTypes);
}

template <bool Parallel>
typename TriangulationRun<Parallel>::Polygon&
TriangulationRun<Parallel>::AddSubdomain(std::vector<Polygon>& subs) {
    Polygon& s = subs.emplace_back();
    if (!spare_.empty()) {
        spare_.back().Swap(s);
        spare_.pop_back();
    }
    return s;
}

template <bool Parallel>
void TriangulationRun<Parallel>::KeepSubdomainLists(std::vector<Polygon>& subs, int corners) {
    // The last spare is taken first: the first subdomain's lists, for a run that may well split the
    // same way.
    for (auto s = subs.rbegin(); s != subs.rend(); ++s) {
        s->Clear();
        spare_.emplace_back().Swap(*s);
    }
    subs.clear();
    // The pieces a run splits off may hold tens of times its corners in all. Subdomains take spares of
    // other sizes from run to run and grow them, so past that the spares are given back.
    const std::size_t budget = 64 * static_cast<std::size_t>(std::max(corners, 0)) + 4096;
    std::size_t kept = 0;
    for (auto lists = spare_.rbegin(); lists != spare_.rend(); ++lists) {
        kept += lists->vertices.capacity();
        if (kept > budget)
            *lists = SpareLists{};
    }
}

template class TriangulationRun<false>;
template class TriangulationRun<true>;

} // namespace shapecore
