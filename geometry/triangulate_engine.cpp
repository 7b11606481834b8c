/*
 * Computes the n - 3 diagonals of a polygon in space. ComputeDiagonals resets the engine's lists
 * and measures the polygon, then BuildPlanarSubdomains works through a queue of subdomains that
 * SplitNonPlanar keeps cutting, and PrepareSubdomain projects the survivors into their planes. Up
 * to that point a subdomain's vertices are input corner numbers; afterwards they are slots in the
 * engine's lists, so later diagonals go through WriteEngine. The splits write their cuts first and
 * FinishSubdomains adds the rest, all through one Writer. Subdomain lists are recycled through the
 * spares between runs.
 */
#include "geometry/triangulate_engine.h"

#include "geometry/box3.h"

#include <map>
#include <tbb/spin_mutex.h>

namespace shapecore {

using namespace TriangulationHelpers;

namespace {

// Scales the box diagonal, and through it both roundingRoom_ and the thickness limit in
// SplitNonPlanar, so a change here shifts which subdomains count as planar.
constexpr float kBoxGrowth = 1.0001192f;
// Minimum and maximum that pass over NaN, so that every split of the loop merges to the same values.
struct Range {
    // Starts inverted, so that lo > hi marks a range to which nothing was added.
    float lo = kHuge;
    float hi = -kHuge;
    void Add(float v) {
        if (v < lo)
            lo = v;
        // Not an else: the first value has to set both ends. Adding 0.5 to an empty range gives lo
        // = hi = 0.5.
        if (v > hi)
            hi = v;
    }
    void Merge(const Range& r) {
        // An empty range still holds its inverted limits; adding those would stretch this range to
        // kHuge both ways.
        if (!r.Empty()) {
            Add(r.lo);
            Add(r.hi);
        }
    }
    bool Empty() const { return lo > hi; }
};

} // namespace

// Leaves the list empty in two cases: n is at most 3, or buildForConvex is false and the polygon
// is planar with only convex corners. The engine keeps the corners pointer itself, not a copy of
// the points.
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
    // Returns only after the clearing above, so a small polygon does not leave the lists of an
    // earlier run behind. It also keeps n - 3 positive below.
    if (n <= 3)
        return;

    Box3 box;
    box.IncludePoints(corners, n);
    float minEdge = kHuge;
    for (int i = 0; i < n; ++i) {
        // The modulo brings in the closing edge from the last corner to the first. Squares are
        // compared, and one root is taken after the loop.
        const float d = (corners[(i + 1) % n] - corners[i]).LengthSquared();
        if (d < minEdge)
            minEdge = d;
    }
    e_.m_boxDiagonal = LengthD(box.pmax - box.pmin) * kBoxGrowth;
    e_.m_minEdgeLength = std::sqrt(minEdge);
    // A point that is not finite makes values that no early rejection in the searches acts on.
    float magnitude = 0;
    for (int i = 0; i < n; ++i)
        magnitude =
            std::max({magnitude, std::fabs(corners[i].x), std::fabs(corners[i].y), std::fabs(corners[i].z)});
    // Rounding grows with the coordinates as well as with the polygon's size, so both count: a
    // diagonal of 1 at coordinates near 1000 gives about 0.01.
    roundingRoom_ = 1e-5f * (magnitude + e_.m_boxDiagonal);

    // Sized before the Writer is made, because Write drops pairs beyond the list's end. With n = 6
    // there are six ints for three pairs.
    e_.m_diagonals.assign(2 * (n - 3), 0);
    Writer out{e_.m_diagonals};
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
            // Drops the pairs reserved above, so that the caller sees an empty list rather than
            // zeros.
            e_.m_diagonals.clear();
            KeepSubdomainLists(subs, n);
            return;
        }
    }
    // Splits alone may complete the list: a quad cut into two triangles has its one diagonal
    // written already.
    if (out.count < n - 3)
        FinishSubdomains(subs, out);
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
        // Edge k is the one leaving vertex k. Both start as input corner numbers; cuts later add
        // edges numbered from n on.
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
        // Goes by index because SplitNonPlanar appends new pieces to the queue while it runs; each
        // piece then gets its own planarity test.
        for (state.queueHead = 0; state.queueHead < state.queue.size();) {
            const std::size_t index = state.queue[state.queueHead++];
            if (SplitNonPlanar(subs, index, out, state))
                planar = false;
        }
    }

    // Each surviving subdomain gets its own contiguous slice of the engine lists.
    std::vector<int>& base = subBase_;
    // Running sums with one entry more than there are subdomains: sizes 5, 0 and 4 give 0, 5, 5,
    // 9, so the last entry is the total. A cleared subdomain takes no slots but keeps its index.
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
    // The slices do not overlap, so each call writes its own subdomain, slice and plane normal.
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
    // The normal, and the projection after it, read the vertices as input corner numbers, so both
    // must come before the renumbering below.
    ComputePolygonNormal(normal, s.m_vertices.data(), points, c);
    Point3* planar = e_.m_planarPoints.data() + base;
    ProjectPolygonIntoAveragePlane<Parallel>(planar, normal, points[s.m_vertices[0]], s.m_vertices.data(),
                                             points, c);
    ComputePolygonEdgeVectors<Parallel>(e_.m_edgeDirections.data() + base, e_.m_edgeLengths.data() + base,
                                        planar, c);
    ComputePlanarPolygonEdgeInwardNormals<Parallel>(e_.m_edgeInwardNormals.data() + base, normal,
                                                    e_.m_edgeDirections.data() + base, c);
    // Saves the corner number before overwriting it. With base 5, vertices 2, 4, 7, 9 become slots
    // 5 to 8, and m_pointToCorner[5..8] holds 2, 4, 7, 9.
    ForEachIndex<Parallel>(c, [&](int k) {
        e_.m_pointToCorner[base + k] = s.m_vertices[k];
        s.m_vertices[k] = s.m_edges[k] = base + k;
    });
    // A loop of its own, since the angle test is given the whole edge list, which must be
    // renumbered throughout by then.
    ForEachIndex<Parallel>(c, [&](int k) {
        LogicalType logical;
        const AngleType t = ComputePolygonCornerAngleType(logical, k, s.m_edges, e_.m_edgeDirections,
                                                          e_.m_edgeLengths, normal, kParallelTol, kLengthTol);
        s.m_angleTypes[k] = t;
        s.m_logicalTypes[k] = t == kReflex ? logical : kOrdinary;
    });
}

// Tests the subdomain for flatness, then tries its corners one by one for a cut. Each cut writes
// diagonals, queues pieces of four or more corners and shrinks the subdomain in place; the search
// then starts over on what is left.
template <bool Parallel>
bool TriangulationRun<Parallel>::SplitNonPlanar(std::vector<Polygon>& subs, std::size_t index, Writer& out,
                                                PlanarState& st) {
    const Point3* points = e_.m_points;
    const float tolOrth2 = e_.m_tolOrthogonal * e_.m_tolOrthogonal;
    // Results are stored by corner number, not position, so they stay valid when a cut shifts
    // positions. The absolute value lets a reflex corner, whose normal points the other way, count
    // as aligned.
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
        // Recomputes every corner: the two ends of a cut belong to two subdomains but have one
        // entry each, which may hold the other's values. Merging is by minimum and maximum, so the
        // order of the chunks does not matter.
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
        // Corners with near-parallel edges have no say here; if no others exist, the subdomain
        // counts as planar. From version 1 on it must also be thick: distances from -0.2 to 0.4
        // along the normal give a half thickness of 0.3 to compare.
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
    // Maps a corner number to its position in the current subdomain, -1 when it is not there. It
    // has to be rebuilt after each removal.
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
        // Tests membership of a run that may pass the end of the ring. With l = 8, start 6 and
        // length 4, corner 1 is at offset 3 and is skipped; corner 2 is at offset 4 and is tried.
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
            // From version 1 on, a pair of ends seen before in this run, in either order, counts
            // as a failed split.
            if (ok && e_.m_version >= 1)
                ok = st.usedSplits.insert(std::minmax(s.m_vertices[ends[0]], s.m_vertices[ends[1]])).second;
        }
        // The run from ends[0] forward to ends[1] is the whole ring, so there is nothing to cut
        // off and the subdomain stays as it is.
        if (ok && ends[0] == Wrap(ends[1] + 1, l))
            break;

        // The pieces cut off, each as the forward run from x to y of the subdomain, with the unit
        // direction from x to y.
        struct Piece {
            // Corner numbers rather than positions, since cutting the first piece shifts the
            // positions the second would need.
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
                // far[0] comes before ends[1] going forward from ends[0]: with l = 10, ends 2 and
                // 7 and far[0] = 4, the runs have 3 and 6 corners. The second piece starts at the
                // far corner, hence its negated direction.
                pieces.push_back({at(ends[0]), at(far[0]), dirs[0], lens[0], {at(far[0]), at(ends[0])}});
                pieces.push_back({at(far[1]), at(ends[1]), -dirs[1], lens[1], {at(ends[1]), at(far[1])}});
            } else {
                // far[0] lies at or past ends[1]: with l = 10, ends 2 and 7 and far[0] = 8, the
                // first piece runs 8, 9, 0, 1, 2.
                pieces.push_back({at(far[0]), at(ends[0]), -dirs[0], lens[0], {at(far[0]), at(ends[0])}});
                pieces.push_back({at(ends[1]), at(far[1]), dirs[1], lens[1], {at(ends[1]), at(far[1])}});
            }
        }
        std::vector<int> touched;
        for (const Piece& p : pieces) {
            const int lNow = subs[index].GetNumberOfVertices();
            // A position is -1 when the first piece took that corner away; the count of 0 then
            // skips this piece.
            const int px = posOf[p.x], py = posOf[p.y];
            const int count = px < 0 || py < 0 ? 0 : Wrap(py - px + 1, lNow);
            if (count < 3 || count >= lNow)
                continue;
            out.Write(p.written[0], p.written[1]);
            if (count > 3) {
                Polygon& piece = AddSubdomain(subs);
                // Fetched after AddSubdomain, as growing the list can invalidate earlier
                // references.
                const Polygon& s = subs[index];
                for (int k = 0; k < count; ++k) {
                    const int pos = Wrap(px + k, lNow);
                    piece.m_vertices.push_back(s.m_vertices[pos]);
                    piece.m_edges.push_back(s.m_edges[pos]);
                }
                // The piece closes from y back to x, so its new edge has the opposite direction to
                // the one the remaining subdomain gets below. The vector and length lists must
                // grow together, because one index serves both.
                piece.m_edges.back() = static_cast<int>(st.edgeVectors.size());
                st.edgeVectors.push_back(-p.dir);
                st.edgeLengths.push_back(p.len);
                // Only sets the size; PrepareSubdomain works out the real types.
                piece.m_angleTypes.assign(count, kConvex);
                piece.m_logicalTypes.assign(count, kOrdinary);
                st.queue.push_back(subs.size() - 1);
            }
            Polygon& s = subs[index];
            // Takes out the corners strictly between x and y, which both sides keep: px = 6 and
            // count = 4 in a ring of 8 remove positions 7 and 0. Positions must be indexed again
            // before posOf[p.x] is used.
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
        // Drops the corners that were cut away, and also the ends of the cuts: their edges
        // changed, and a key in the map cannot be altered in place.
        for (auto e = byAlignment.begin(); e != byAlignment.end();) {
            const bool reput = std::find(touched.begin(), touched.end(), e->second) != touched.end();
            e = posOf[e->second] < 0 || reput ? byAlignment.erase(e) : std::next(e);
        }
        // A remaining triangle needs no diagonal. The subdomain is emptied, not erased, so that
        // the indices in the queue stay right.
        if (s.GetNumberOfVertices() < 4) {
            s.Clear();
            break;
        }
        for (std::size_t k = 0; k < touched.size(); ++k) {
            const int v = touched[k];
            // Two pieces may share an end, which must enter the map only once.
            if (std::find(touched.begin(), touched.begin() + k, v) != touched.begin() + k)
                continue;
            computeCorner(s, posOf[v]);
            if (st.alignment[v] >= 0)
                byAlignment.emplace(st.alignment[v], v);
        }
        // The skipped runs are positions in the ring before the cut, and a corner that failed
        // there may succeed now.
        skipped.clear();
        it = byAlignment.begin();
    }
    // Also reached when no corner gave a cut: the subdomain then stays whole, but the polygon is
    // still reported as not planar.
    return true;
}

template <bool Parallel>
void TriangulationRun<Parallel>::FinishSubdomains(const std::vector<Polygon>& subs, Writer& out) {
    const ZarnSDK::BufferProxy<const Point3> vertices(e_.m_planarPoints.data(), e_.m_pointToCorner.size(),
                                                      sizeof(Point3));
    // ClipEars uses this same list, so its contents last only for one subdomain.
    std::vector<int>& local = local_;
    for (const Polygon& s : subs) {
        const int c = s.GetNumberOfVertices();
        if (c < 4)
            continue;
        bool convex = true;
        for (const AngleType t : s.m_angleTypes)
            convex = convex && t == kConvex;
        if (!convex) {
            ClipEars(s, out);
            continue;
        }
        const ZarnSDK::BufferProxy<const int> indices(s.m_vertices.data(), s.m_vertices.size(), sizeof(int));
        local.assign(2 * (c - 3), 0);
        // The result is read as positions in the subdomain's index list, so each goes back through
        // s.m_vertices to a slot before it is written.
        ZarnSDK::BestConvexDiagonals(indices, vertices, local.data());
        for (int k = 0; k + 1 < static_cast<int>(local.size()); k += 2)
            WriteEngine(out, s.m_vertices[local[k]], s.m_vertices[local[k + 1]]);
    }
}

template <bool Parallel>
void TriangulationRun<Parallel>::ClipEars(const Polygon& s, Writer& out) {
    const int c = s.GetNumberOfVertices();
    const Point3* points = e_.m_points;
    // Coordinates in the subdomain's plane, in double, from the corners as given: the plane's axes u
    // and v with u x v along its normal, so the corners keep their turn about it.
    const Point3 normal = e_.m_planeNormals[static_cast<std::size_t>(s.m_planeIndex)];
    double n[3] = {normal.x, normal.y, normal.z};
    double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Written as a negation so that a NaN length is caught along with zero; the z axis then serves
    // as the normal.
    if (!(len > 0)) {
        n[0] = n[1] = 0;
        n[2] = len = 1;
    }
    for (double& v : n)
        v /= len;
    // u across the normal's smallest component.
    const int axis = std::fabs(n[0]) <= std::fabs(n[1]) && std::fabs(n[0]) <= std::fabs(n[2]) ? 0
                     : std::fabs(n[1]) <= std::fabs(n[2])                                     ? 1
                                                                                              : 2;
    double e[3] = {0, 0, 0};
    // The smallest component of a unit normal is at most 1/sqrt(3), so u below has a length of at
    // least about 0.82 and the division is well away from zero. Normal (0, 0, 1) gives u = (0, 1,
    // 0) and v = (-1, 0, 0).
    e[axis] = 1;
    double u[3] = {n[1] * e[2] - n[2] * e[1], n[2] * e[0] - n[0] * e[2], n[0] * e[1] - n[1] * e[0]};
    const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& x : u)
        x /= ul;
    const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    const Point3& origin = points[e_.m_pointToCorner[s.m_vertices[0]]];
    flat_.resize(2 * static_cast<std::size_t>(c));
    ForEachIndex<Parallel>(c, [&](int k) {
        const Point3& p = points[e_.m_pointToCorner[s.m_vertices[k]]];
        // Widened to double before subtracting, so a small subdomain far from the origin does not
        // lose its shape to float rounding.
        const double d[3] = {double(p.x) - origin.x, double(p.y) - origin.y, double(p.z) - origin.z};
        flat_[2 * k] = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
        flat_[2 * k + 1] = d[0] * v[0] + d[1] * v[1] + d[2] * v[2];
    });
    // Run appends to the list, so leftovers of the previous subdomain must go first.
    local_.clear();
    clipper_.Run(flat_.data(), c, local_);
    for (std::size_t k = 0; k + 1 < local_.size(); k += 2)
        WriteEngine(out, s.m_vertices[local_[k]], s.m_vertices[local_[k + 1]]);
}

// Serves both ways, taking lists from a spare and giving them back, and exchanges buffers without
// copying elements.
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
        // Cleared before the swap, so the spares hold empty lists that AddSubdomain can hand out
        // directly.
        s->Clear();
        spare_.emplace_back().Swap(*s);
    }
    subs.clear();
    // The pieces a run splits off may hold tens of times its corners in all. Subdomains take spares of
    // other sizes from run to run and grow them, so past that the spares are given back.
    const std::size_t budget = 64 * static_cast<std::size_t>(std::max(corners, 0)) + 4096;
    std::size_t kept = 0;
    // Starts from the spares that will be taken first, so those are the ones kept. Once the sum
    // passes the budget, every remaining spare is released too.
    for (auto lists = spare_.rbegin(); lists != spare_.rend(); ++lists) {
        kept += lists->vertices.capacity();
        if (kept > budget)
            *lists = SpareLists{};
    }
}

// The member bodies are in this source file, so both variants have to be instantiated here for
// other sources to link to them.
template class TriangulationRun<false>;
template class TriangulationRun<true>;

} // namespace shapecore
