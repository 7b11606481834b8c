/*
 * Reduces an island's triangles to a target vertex count by folding vertices into neighbours, runs
 * the contraction on the small mesh and carries per-vertex values back to the full island.
 * BuildIslandProxy feeds the decimator, which works from a heap of vertices priced by quadric
 * error, then builds the surviving triangles as a separate mesh. The proxy's two maps link the
 * numberings: islandVert goes from coarse to island, coarseVert the other way. ContractIslandShape
 * picks the copy or the island itself. SpreadToIsland reads both maps and the mesh, so it needs a
 * proxy whose build returned true.
 */
#include "ormundlib/selection/IslandProxy.h"

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/MeshContraction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <queue>
#include <tuple>

namespace NOMD {

namespace {

// The squared distance to a set of planes, weighted, as a symmetric 4 by 4 form.
struct SQuadric {
    // The upper triangle of the form, row by row. AddPlane and At walk it with the same i <= j
    // loops, so the order of one cannot change without the other.
    double q[10] = {}; // xx xy xz xw yy yz yw zz zw ww

    void AddPlane(const CVector3& n, double d, double w) {
        const double p[4] = {n.x, n.y, n.z, d};
        int k = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j)
                q[k++] += w * p[i] * p[j];
    }
    void Add(const SQuadric& o) {
        for (int k = 0; k < 10; ++k)
            q[k] += o.q[k];
    }
    // Off-diagonal terms are stored once and so count twice. For the plane z = 0 with weight 2 the
    // only entry is zz = 2, and a point at height 3 gives 2 * 3 * 3 = 18.
    double At(const CVector3& v) const {
        const double p[4] = {v.x, v.y, v.z, 1};
        double s = 0;
        int k = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j)
                s += (i == j ? 1 : 2) * q[k++] * p[i] * p[j];
        return s;
    }
};

class CDecimator {
public:
    // Gives each corner the planes of its triangles, weighted by area, and locks the vertices that
    // must not move. A triangle without area adds no plane, having no normal, but still counts in
    // its vertices' fans. Vertices on no triangle stay not alive and are left out of count.
    CDecimator(std::vector<CVector3> positions, std::vector<std::array<unsigned, 3>> triangles)
        : pos(std::move(positions)), tris(std::move(triangles)), triAlive(tris.size(), 1),
          vertTris(pos.size()), quadric(pos.size()), alive(pos.size(), 0), locked(pos.size(), 0),
          into(pos.size(), kNoID) {
        for (unsigned t = 0; t < tris.size(); ++t) {
            const auto& c = tris[t];
            const CVector3 n = (pos[c[1]] - pos[c[0]]).Cross(pos[c[2]] - pos[c[0]]);
            const double twice = n.Norm();
            for (const unsigned v : c) {
                vertTris[v].push_back(t);
                alive[v] = 1;
            }
            if (twice > 0) {
                const CVector3 unit = n * (1 / twice);
                for (const unsigned v : c)
                    quadric[v].AddPlane(unit, -unit.Dot(pos[c[0]]), twice / 2);
            }
        }
        // A side used by one triangle only lies on a border: its ends stay.
        std::vector<std::tuple<unsigned, unsigned, unsigned>> sides;
        for (const auto& c : tris)
            for (unsigned k = 0; k < 3; ++k)
                sides.emplace_back(std::min(c[k], c[(k + 1) % 3]), std::max(c[k], c[(k + 1) % 3]), 0);
        std::sort(sides.begin(), sides.end());
        for (std::size_t i = 0; i < sides.size();) {
            std::size_t j = i;
            while (j < sides.size() && std::get<0>(sides[j]) == std::get<0>(sides[i]) &&
                   std::get<1>(sides[j]) == std::get<1>(sides[i]))
                ++j;
            // Sides with three or more triangles are locked as well as border sides. A locked
            // vertex is never put in line to be removed, yet others may still fold onto it.
            if (j - i != 2)
                locked[std::get<0>(sides[i])] = locked[std::get<1>(sides[i])] = 1;
            i = j;
        }
        for (const char a : alive)
            count += a;
    }

    // Makes collapses until target vertices are left or the heap runs dry, so locked vertices and
    // refused collapses can leave more than target. Prices in the heap ignore whether the collapse
    // can be made; that is checked when a vertex comes up.
    void Reduce(unsigned target, CProgress* progress) {
        const unsigned start = count;
        stamp.assign(pos.size(), 0);
        for (unsigned v = 0; v < pos.size(); ++v)
            Offer(v);
        while (count > target && !heap.empty()) {
            const auto [cost, u, s] = heap.top();
            heap.pop();
            // Entries are never taken out of the heap when a price changes. Offer raises the
            // vertex's stamp instead, so an older entry no longer matches and is dropped here.
            if (!alive[u] || s != stamp[u])
                continue;
            // The cheapest collapse of u that can be made, tried cheapest first; none leaves u until
            // its fan changes.
            Neighbours(u, nu);
            // The prices are copied out of nu because CanCollapse refills nu and nv on each call.
            std::vector<std::pair<double, unsigned>> options;
            for (const unsigned v : nu)
                options.push_back({Cost(u, v), v});
            std::sort(options.begin(), options.end());
            unsigned best = kNoID;
            double least = 0;
            for (const auto& [c, v] : options)
                if (CanCollapse(u, v)) {
                    best = v, least = c;
                    break;
                }
            if (best == kNoID)
                continue;
            // The cheapest collapse may have been refused, leaving a dearer one. The vertex then
            // goes back in line at that price, so cheaper collapses elsewhere come first. If
            // nothing around it changes, it returns with least equal to cost and passes; the small
            // slack absorbs rounding.
            if (least > cost * (1 + 1e-12) + 1e-300) {
                heap.push({least, u, ++stamp[u]});
                continue;
            }
            Collapse(u, best);
            // The loop runs only while count is above target, so start - target is not zero here.
            // From 10000 down to 4000, a count of 7168 reports 2832 / 6000 = 0.472.
            if (progress && count % 1024 == 0)
                progress->SetProgress(double(start - count) / double(start - target));
        }
    }

    // The vertices that stay (as given ids) and the triangles on them, numbered by that list.
    void Result(std::vector<unsigned>& verts, std::vector<std::array<unsigned, 3>>& out) const {
        // Numbers follow the ascending order of the given ids. Both lists are appended to, and the
        // numbers are taken from the size of verts, so pass them in empty.
        std::vector<unsigned> number(pos.size(), kNoID);
        for (unsigned v = 0; v < pos.size(); ++v)
            if (alive[v]) {
                number[v] = unsigned(verts.size());
                verts.push_back(v);
            }
        for (unsigned t = 0; t < tris.size(); ++t)
            if (triAlive[t])
                out.push_back({number[tris[t][0]], number[tris[t][1]], number[tris[t][2]]});
    }

    // Per given vertex, the number in the Result list of the vertex it was folded into (kNoID for
    // one on no triangle).
    std::vector<unsigned> FoldedInto(const std::vector<unsigned>& verts) const {
        // verts must be the list Result made. If 5 was folded onto 3 and later 3 onto 8, the
        // reverse walk first gives 3 the number of 8, then 5 that of 3; walking forwards, 5 would
        // read 3 before it was set.
        std::vector<unsigned> out(pos.size(), kNoID);
        for (unsigned i = 0; i < verts.size(); ++i)
            out[verts[i]] = i;
        // A vertex is moved onto one that is collapsed later if at all: the latest collapse first.
        for (auto u = collapsed.rbegin(); u != collapsed.rend(); ++u)
            out[*u] = out[into[*u]];
        return out;
    }

private:
    using Candidate = std::tuple<double, unsigned, unsigned>; // cost, vertex removed, its stamp

    // The vertex v keeps its position, so the price is the error of both vertices' planes at v,
    // not at a best point between them. Rounding can take the form slightly below zero, hence the
    // floor.
    double Cost(unsigned u, unsigned v) const {
        SQuadric q = quadric[u];
        q.Add(quadric[v]);
        return std::max(0.0, q.At(pos[v]));
    }

    // u in line at the cost of its cheapest collapse, whether it can be made or not (the check waits
    // until u comes up).
    void Offer(unsigned u) {
        if (locked[u] || !alive[u])
            return;
        Neighbours(u, nu);
        // Prices are never negative, so -1 marks that no neighbour was seen; a vertex without
        // neighbours is not queued.
        double least = -1;
        for (const unsigned v : nu)
            if (const double c = Cost(u, v); least < 0 || c < least)
                least = c;
        if (least >= 0)
            heap.push({least, u, ++stamp[u]});
    }

    // The result is sorted and without duplicates, which the binary search and the set
    // intersection in CanCollapse rely on. Dead triangles still sit in vertTris and are skipped
    // here.
    void Neighbours(unsigned v, std::vector<unsigned>& out) const {
        out.clear();
        for (const unsigned t : vertTris[v])
            if (triAlive[t])
                for (const unsigned w : tris[t])
                    if (w != v)
                        out.push_back(w);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

    // The link condition (the two fans share exactly the vertices opposite the side) and no triangle
    // of u turned over or squeezed flat by moving u onto v.
    bool CanCollapse(unsigned u, unsigned v) {
        Neighbours(u, nu);
        Neighbours(v, nv);
        if (!std::binary_search(nu.begin(), nu.end(), v))
            return false;
        std::vector<unsigned> opposite;
        for (const unsigned t : vertTris[u]) {
            if (!triAlive[t])
                continue;
            const auto& c = tris[t];
            if (std::find(c.begin(), c.end(), v) != c.end()) {
                for (const unsigned w : c)
                    if (w != u && w != v)
                        opposite.push_back(w);
                continue;
            }
            const CVector3 before = (pos[c[1]] - pos[c[0]]).Cross(pos[c[2]] - pos[c[0]]);
            const auto at = [&](unsigned k) { return c[k] == u ? pos[v] : pos[c[k]]; };
            const CVector3 after = (at(1) - at(0)).Cross(at(2) - at(0));
            const double b = before.Norm(), a = after.Norm();
            // The new normal must keep a cosine of at least 0.2 with the old one, a turn of up to
            // about 78 degrees. Written as a negated comparison, the area test also refuses a
            // result that is not a number.
            if (!(a > 1e-12 * b) || after.Dot(before) < 0.2 * a * b)
                return false;
        }
        std::sort(opposite.begin(), opposite.end());
        // The side must have exactly two triangles with different third corners. Any further
        // neighbour shared by u and v would make common longer than opposite and pinch the
        // surface.
        if (opposite.size() != 2 || opposite[0] == opposite[1])
            return false;
        common.clear();
        std::set_intersection(nu.begin(), nu.end(), nv.begin(), nv.end(), std::back_inserter(common));
        // A tetrahedron would fold into a doubled triangle.
        return common == opposite && nu.size() + nv.size() > 6;
    }

    // Moves u onto v: the triangles holding both die, the rest of u's fan is renamed to v.
    // CanCollapse must have agreed just before, since nothing is checked here. Entries of u left
    // in the heap fall out through alive.
    void Collapse(unsigned u, unsigned v) {
        for (const unsigned t : vertTris[u]) {
            if (!triAlive[t])
                continue;
            auto& c = tris[t];
            if (std::find(c.begin(), c.end(), v) != c.end()) {
                triAlive[t] = 0;
                continue;
            }
            std::replace(c.begin(), c.end(), u, v);
            vertTris[v].push_back(t);
        }
        vertTris[u].clear();
        // Only v's list is purged. The lists of the other corners keep the dead triangles, so
        // whoever walks vertTris must test triAlive.
        std::erase_if(vertTris[v], [&](unsigned t) { return !triAlive[t]; });
        quadric[v].Add(quadric[u]);
        alive[u] = 0;
        into[u] = v;
        collapsed.push_back(u);
        --count;
        Neighbours(v, nv);
        const std::vector<unsigned> around = nv;
        // The quadric of v has grown and its fan has changed, so v and its neighbours are priced
        // again. This also brings back vertices that had left the line because no collapse could
        // be made.
        Offer(v);
        for (const unsigned w : around)
            Offer(w);
    }

    // pos and tris stay declared ahead of the other arrays: the constructor sizes those from these
    // two members, and members are initialised in order of declaration.
    std::vector<CVector3> pos;
    std::vector<std::array<unsigned, 3>> tris;
    std::vector<char> triAlive;
    std::vector<std::vector<unsigned>> vertTris;
    std::vector<SQuadric> quadric;
    std::vector<char> alive, locked;
    std::vector<unsigned> into;      // the vertex each collapsed one was moved onto
    std::vector<unsigned> collapsed; // in collapse order
    std::vector<unsigned> stamp;     // the latest entry of each vertex in line
    unsigned count = 0;
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> heap;
    std::vector<unsigned> nu, nv, common;
};

} // namespace

// Positions are copied into the decimator because the kept vertices take theirs from the same
// array afterwards. When the coarse mesh is not one island, proxy.mesh is already set but the maps
// are not written, so go by the result and not by the pointer.
bool BuildIslandProxy(const CSubMesh& island, unsigned targetVerts, SIslandProxy& proxy,
                      CProgress* progress) {
    const unsigned nv = island.GetVertNB();
    if (nv <= targetVerts)
        return false;
    std::vector<CVector3> positions(nv);
    for (unsigned v = 0; v < nv; ++v)
        positions[v] = island.GetVert(v).GetXYZ();
    std::vector<std::array<unsigned, 3>> tris;
    for (unsigned t = 0; t < island.GetTriNB(); ++t) {
        const CTriUV& tri = island.GetTri(t);
        std::array<unsigned, 3> c;
        bool inside = true;
        for (unsigned k = 0; k < 3; ++k)
            inside = inside && (c[k] = island.GetVertSubID(tri.GetVertID(k))) != kNoID;
        if (inside)
            tris.push_back(c);
    }
    CDecimator decimator(positions, std::move(tris));
    decimator.Reduce(targetVerts, progress);
    std::vector<unsigned> kept;
    std::vector<std::array<unsigned, 3>> coarse;
    decimator.Result(kept, coarse);
    std::vector<CVector3> coarsePositions(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        coarsePositions[i] = positions[kept[i]];
    std::vector<CMeshUV::VertIDs> polygons(coarse.size());
    for (std::size_t t = 0; t < coarse.size(); ++t)
        for (const unsigned v : coarse[t])
            polygons[t].push_back(v);
    proxy.mesh = std::make_unique<CMultiMeshUV>();
    CProgress quiet;
    proxy.mesh->Build(quiet, coarsePositions, polygons);
    if (proxy.mesh->GetIslandNB() != 1)
        return false;
    proxy.coarseVert = decimator.FoldedInto(kept);
    // The mesh numbers its vertices as given; one it had to split is the same island vertex.
    proxy.islandVert.assign(proxy.mesh->GetVertNB(), kNoID);
    for (unsigned v = 0; v < proxy.mesh->GetVertNB(); ++v) {
        const CVector3 p = proxy.mesh->GetVert(v).GetXYZ();
        // The first kept.size() vertices match the kept list by number. Later ones are looked up
        // by exact position, the first match winning, and stay kNoID without one.
        if (v < kept.size())
            proxy.islandVert[v] = kept[v];
        else
            for (std::size_t i = 0; i < kept.size() && proxy.islandVert[v] == kNoID; ++i)
                if (coarsePositions[i] == p)
                    proxy.islandVert[v] = kept[i];
    }
    return true;
}

// The pointer returned is either island or an island inside proxy.mesh, so proxy must outlive its
// use. Results in contraction are numbered by the SubIDs of that shape, not of the island passed
// in.
const CSubMesh* ContractIslandShape(const CSubMesh& island, bool allowCoarse, CProgress& progress,
                                    SIslandProxy& proxy, SMeshContraction& contraction) {
    const bool coarse =
        allowCoarse && BuildIslandProxy(island, kIslandProxyVerts, proxy, &progress.SubProgress(0.4));
    const CSubMesh& shape = coarse ? *proxy.mesh->GetUpdatedIsland(0) : island;
    progress.SetProgress(coarse ? 0.4 : 0);
    contraction.Epsilon = 1e-6;
    // The limit -1 turns into the largest unsigned value in Contract, which leaves kMaxIterations
    // as the bound.
    return contraction.Contract(shape, progress.SubProgress(coarse ? 0.6 : 1), -1) ? &shape : nullptr;
}

std::vector<CVector3> SpreadToIsland(const SIslandProxy& proxy, const CSubMesh& island,
                                     const std::vector<CVector3>& coarseValues) {
    const unsigned nv = island.GetVertNB(), ne = island.GetEdgeNB();
    const CSubMesh& coarse = *proxy.mesh->GetUpdatedIsland(0);
    std::vector<CVector3> out(nv);
    std::vector<char> held(nv, 0);
    for (unsigned v = 0; v < nv && v < proxy.coarseVert.size(); ++v) {
        const unsigned c = proxy.coarseVert[v];
        const unsigned sub = c == kNoID ? kNoID : coarse.GetVertSubID(c);
        if (sub == kNoID || sub >= coarseValues.size())
            continue;
        out[v] = coarseValues[sub];
        // A vertex is held only when it is the kept vertex itself, not one folded into it.
        held[v] = proxy.islandVert[c] == v;
    }
    // A few rounds spread the folded vertices between the kept ones; each round is one pass over the
    // sides.
    constexpr unsigned kRounds = 8;
    std::vector<CVector3> sum(nv);
    std::vector<unsigned> count(nv);
    // The sums are complete before out changes, so the order of the sides does not matter. On a
    // path with held ends 0 and 3 and two folded vertices starting at 0 and 3, the inner pair goes
    // to 1.5 and 1.5, then 0.75 and 2.25, nearing 1 and 2.
    for (unsigned round = 0; round < kRounds; ++round) {
        std::fill(sum.begin(), sum.end(), CVector3(0, 0, 0));
        std::fill(count.begin(), count.end(), 0u);
        for (unsigned e = 0; e < ne; ++e) {
            const CEdgeUV& edge = island.GetEdge(e);
            const unsigned a = island.GetVertSubID(edge.origin), b = island.GetVertSubID(edge.dest);
            if (a == kNoID || b == kNoID)
                continue;
            sum[a] += out[b], sum[b] += out[a];
            ++count[a], ++count[b];
        }
        for (unsigned v = 0; v < nv; ++v)
            if (!held[v] && count[v] > 0)
                out[v] = sum[v] * (1.0 / count[v]);
    }
    return out;
}

} // namespace NOMD
