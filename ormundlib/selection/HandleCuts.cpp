/*
 * Finds cuts that open the handles of an island by growing a region over its polygons and keeping
 * what remains of the region's boundary. An edge enters the boundary when the polygon on one side
 * is absorbed and leaves it when the same front absorbs the other side; where two fronts meet, it
 * stays and becomes a cut. InitFronts starts one front at polygon 0, Propagate grows the fronts
 * and splits one whose boundary has fallen into several loops, and CollectFrontEdges reads the
 * result, in that order. Edge and polygon states are shared by all fronts, while queues, edge sets
 * and weights are kept per front.
 */
#include "ormundlib/selection/HandleCuts.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/islands/CDataSym.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/EdgeGroups.h"
#include "ormundlib/islands/NDataSym.h"
#include "ormundlib/progress/CProgress.h"

#include <algorithm>
#include <limits>

namespace NOMD {

namespace {

// The engine that owns the island's mesh, or null.
const COrmund* OwningEngine(const CSubMesh& island) {
    // Starts at the mesh and tests only its ancestors. With no engine among them, Propagate has
    // nobody to ask for a stop and runs to its end.
    const CVal* node = &island.GetMesh();
    while (node->ParentIsSet()) {
        node = &node->GetParent();
        if (const auto* engine = dynamic_cast<const COrmund*>(node))
            return engine;
    }
    return nullptr;
}

} // namespace

CFrontCutter::CFrontCutter(const CSubMesh& island_) : island(island_) {
    // Both adjacencies gathered once, in island order: the growth then reads compact arrays.
    polyEdges.resize(island.GetPolyNB());
    // Edges stay in the polygon's own order, and one without a SubID keeps its place as kNoID. The
    // pinch test in AbsorbPoly finds the opposite edge by position, so leaving entries out would
    // shift it.
    for (unsigned p = 0; p < island.GetPolyNB(); ++p) {
        const CPolyUV& poly = island.GetPoly(p);
        for (unsigned k = 0; k < poly.edges.size(); ++k)
            polyEdges[p].push_back(island.GetEdgeSubID(poly.edges[k]));
    }
    // A slot without a polygon stays kNoID, which PolyAcross hands on as "nothing beyond this
    // edge".
    edgePolys.assign(island.GetEdgeNB(), {kNoID, kNoID});
    for (unsigned e = 0; e < island.GetEdgeNB(); ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        for (unsigned t = 0; t < edge.GetTriNB() && t < 2; ++t)
            edgePolys[e][t] = island.GetPolySubID(edge.GetTri(t).polyID);
    }
    // The fans as SubIDs, for the grouping of the fronts' edges, which runs often.
    edgeEnds.assign(island.GetEdgeNB(), {kNoID, kNoID});
    for (unsigned e = 0; e < island.GetEdgeNB(); ++e)
        edgeEnds[e] = {island.GetVertSubID(island.GetEdge(e).origin),
                       island.GetVertSubID(island.GetEdge(e).dest)};
    vertEdges.resize(island.GetVertNB());
    for (unsigned v = 0; v < island.GetVertNB(); ++v) {
        const CVertexUV& vert = island.GetVert(v);
        for (unsigned k = 0; k < vert.GetEdgeNB(); ++k)
            if (const unsigned sub = island.GetEdgeSubID(vert.edges[k]); sub != kNoID)
                vertEdges[v].push_back(sub);
    }
    // Working space for GroupFrontLoops, allocated once because the grouping runs many times.
    groupMarks.assign(island.GetEdgeNB(), 0);
}

// Splits the edges of a front into groups connected through shared vertices. Two or more groups
// mean that the boundary has come apart into separate loops. An end without a SubID has no fan and
// links nothing.
void CFrontCutter::GroupFrontLoops(const IDs& front, std::vector<IDs>& groups) {
    const auto around = [&](unsigned v, const auto& visit) {
        if (v != kNoID)
            for (const unsigned sub : vertEdges[v])
                visit(sub);
    };
    GroupEdgesBySharedVerts(
        front, island.GetEdgeNB(), groupMarks, [&](unsigned e) { return edgeEnds[e]; }, around, groups);
}

// Resets all growth state, so the same cutter can run again with other factors; the adjacency from
// the constructor is kept.
void CFrontCutter::InitFronts(const SSeamFactors& factors) {
    fronts = {};
    candidates.clear();
    edgeSets.clear();
    frontWeights.clear();
    pending = 0;
    visits.assign(1, 0);
    pinched.assign(1, 0);
    polys.assign(island.GetPolyNB(), SFrontPoly());
    absorbedNB = 0;

    std::vector<double> weights;
    island.ComputeSeamWeights(weights, factors.LoopFactor, factors.SharpFactor, factors.SymPlaneFactor, "",
                              true, {}, true, true, {}, 0.9);
    const unsigned ne = island.GetEdgeNB();
    edges.assign(ne, SFrontEdge());
    for (unsigned e = 0; e < ne; ++e) {
        edges[e].weight = weights[e];
        // Blocked edges stop the growth from crossing them, but they still enter and leave the
        // boundary like others.
        edges[e].blocked = (island.GetEdge(e).flags & MeshFlags::kEdgeDiagonal) || island.IsFrontierEdge(e) ||
                           island.IsOpeningEdge(e);
    }
    // A negative id becomes a huge unsigned number and fails the range test, as does an id past
    // the last edge.
    for (const std::int32_t e : factors.cutEdges)
        if (unsigned(e) < ne)
            edges[unsigned(e)].blocked = true;
    if (!polys.empty())
        StartFront(0);
}

// Sets up front 0 and works only on the empty lists that InitFronts leaves, since the number is
// fixed.
void CFrontCutter::StartFront(unsigned poly) {
    double perimeter = 0;
    const CPolyUV& p = island.GetPoly(poly);
    for (unsigned k = 0; k < p.edges.size(); ++k)
        perimeter += island.GetMesh().GetEdge(p.edges[k]).GetLength3D();
    fronts.push({perimeter, 0});
    edgeSets.emplace_back();
    frontWeights.push_back(0);
    absorbedNB += !polys[poly].absorbed;
    polys[poly].absorbed = true;
    candidates.emplace_back();
    // The seed is queued only so that AbsorbPoly finds it on top and removes it: pending goes from
    // 0 to 1 and back before the neighbours are added. As the single entry, its key of 100 is
    // compared with nothing.
    Push(0, 100, poly);
    AbsorbPoly(poly, 0, false);
}

// Push and Pop keep pending equal to the number of entries in all queues together, and Propagate
// ends when it reaches 0. A polygon may be queued several times; outdated entries are dropped when
// they come to the top.
void CFrontCutter::Push(unsigned r, double key, unsigned poly) {
    candidates[r].push({key, poly});
    ++pending;
}

void CFrontCutter::Pop(unsigned r) {
    candidates[r].pop();
    --pending;
}

// Replaces whatever front is on top, so g must be that front, as it is in both calls from
// Propagate.
void CFrontCutter::Sink(unsigned g) {
    // Below every weight, zero included, so that a front with candidates always comes first.
    fronts.pop();
    fronts.push({std::numeric_limits<double>::lowest(), int(g)});
}

// Insert and Erase keep frontWeights the sum of the weights in the set, so a repeated insert must
// not add twice.
void CFrontCutter::Insert(unsigned r, unsigned e) {
    if (edgeSets[r].insert(e).second)
        frontWeights[r] += edges[e].weight;
}

void CFrontCutter::Erase(unsigned r, unsigned e) {
    // An emptied set is put back to exactly 0: subtracting 0.1 and 0.2 from their sum would leave
    // a tiny remainder, which AbsorbPoly would take for a positive weight.
    if (edgeSets[r].erase(e))
        frontWeights[r] = edgeSets[r].empty() ? 0 : frontWeights[r] - edges[e].weight;
}

unsigned CFrontCutter::PolyAcross(unsigned e, unsigned poly) const {
    const auto [first, second] = edgePolys[e];
    return first != poly ? first : second;
}

// Estimates how absorbing the polygon changes the boundary: touched edges count as removed, new
// ones as added. A quad with weights of 1 costs 3 - 1 = 2 with one touched edge and 1 - 3 = -2
// with three.
double CFrontCutter::GetPolyCost(unsigned poly) const {
    double cost = 0;
    for (const unsigned e : polyEdges[poly])
        if (e != kNoID)
            cost += edges[e].touched ? -edges[e].weight : edges[e].weight;
    return cost;
}

bool CFrontCutter::AbsorbPoly(unsigned poly, unsigned r, bool force) {
    const IDs& pe = polyEdges[poly];
    const std::size_t n = pe.size();
    // Which edges the boundary held before this polygon: the pinch test reads them all, also those
    // of edges toggled earlier in the loop.
    CMVector<8, char> held;
    for (std::size_t i = 0; i < n; ++i)
        held.push_back(pe[i] != kNoID && FrontHasEdge(r, pe[i]));
    bool pinch = false;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned e = pe[i];
        if (e == kNoID)
            continue;
        // A pinch is a boundary that touches the polygon on opposite sides. In a quad n / 2 is 2,
        // so held edges 0 and 2 report one, while the neighbours 0 and 1 do not.
        if (held[i])
            pinch = held[(i + n / 2) % n];
        SFrontEdge& edge = edges[e];
        if (edge.onFront && held[i]) {
            edge.onFront = false;
            Erase(r, e);
        } else {
            edge.onFront = true;
            Insert(r, e);
        }
        edge.touched = true;
    }
    // Removes the entry that led here, so callers must not pop it themselves. It has to happen
    // before the neighbours are pushed, as one of them could take the top.
    if (!candidates[r].empty() && candidates[r].top().second == poly)
        Pop(r);
    absorbedNB += !polys[poly].absorbed;
    polys[poly].absorbed = true;

    for (const unsigned e : pe) {
        if (e == kNoID || edges[e].blocked)
            continue;
        const unsigned j = PolyAcross(e, poly);
        if (j == kNoID || polys[j].absorbed)
            continue;
        SFrontPoly& next = polys[j];
        // An unclaimed neighbour (front -1) goes to this front at its full cost. One already
        // claimed by another front changes hands only for a lower cost, and its old entry is
        // discarded later because the front no longer matches.
        if (next.front == -1 || force) {
            next.front = int(r);
            next.key = GetPolyCost(j);
        } else if (next.front == int(r)) {
            // Reached again by the same front, the key shrinks to a tenth, for example from 2 to
            // 0.2, and is queued once more.
            next.key *= 0.1;
        } else {
            const double cost = GetPolyCost(j);
            if (!(cost < next.key))
                continue;
            next.front = int(r);
            next.key = cost;
        }
        Push(r, next.key, j);
    }

    // Only the top of the queue can be replaced, so the key is refreshed just for the front on
    // top. A weight of 0 or less leaves the old key.
    if (!fronts.empty() && fronts.top().second == int(r)) {
        const double w = GetFrontWeight(r);
        if (w > 0) {
            fronts.pop();
            fronts.push({w, int(r)});
        }
    }
    return pinch;
}

void CFrontCutter::SplitFront(unsigned g, const std::vector<IDs>& loops) {
    if (fronts.empty() || fronts.top().second != int(g) || loops.empty())
        return;
    fronts.pop();
    // The discarded candidates must leave the count too, or Propagate would wait for entries that
    // no longer exist.
    pending -= candidates[g].size();
    candidates[g] = {};
    edgeSets[g].clear();
    frontWeights[g] = 0;
    const unsigned before = GetFrontNB();
    for (std::size_t j = 1; j < loops.size(); ++j) {
        candidates.emplace_back();
        edgeSets.emplace_back();
        frontWeights.push_back(0);
    }
    for (std::size_t j = 0; j < loops.size(); ++j) {
        // The first loop keeps number g and the others take the new numbers: with one front before
        // and three loops, they become 0, 1 and 2.
        const unsigned q = j == 0 ? g : unsigned(before - 1 + j);
        double length = 0;
        for (const unsigned e : loops[j]) {
            Insert(q, e);
            length += island.GetEdge(e).GetLength3D();
            if (edges[e].blocked)
                continue;
            unsigned poly = edgePolys[e][0];
            if (poly == kNoID || polys[poly].absorbed)
                poly = edgePolys[e][1];
            // Only polygons claimed by g are queued again, now under the front whose loop they
            // border and with their old key.
            if (poly != kNoID && polys[poly].front == int(g)) {
                polys[poly].front = int(q);
                Push(q, polys[poly].key, poly);
            }
        }
        fronts.push({length, int(q)});
    }
}

// A negative r gathers all fronts. Each front is sorted by itself, so an edge on two fronts
// appears twice.
CFrontCutter::IDs CFrontCutter::GetFrontEdges(int r) const {
    IDs out;
    const unsigned from = r < 0 ? 0 : unsigned(r), to = r < 0 ? GetFrontNB() : unsigned(r) + 1;
    for (unsigned f = from; f < to; ++f) {
        const std::size_t start = out.size();
        out.insert(out.end(), edgeSets[f].begin(), edgeSets[f].end());
        // Hash order is the library's; ascending makes runs repeatable.
        std::sort(out.begin() + std::ptrdiff_t(start), out.end());
    }
    return out;
}

void CFrontCutter::Propagate(CProgress* progress) {
    const COrmund* engine = OwningEngine(island);
    const double polyNB = double(std::max(1u, island.GetPolyNB()));
    unsigned step = 0;
    // A stop leaves the fronts as they are, and CutHandles still collects their edges.
    while (!fronts.empty() && pending > 0 && !(engine && engine->ShouldStop())) {
        if (progress && ++step % 4096 == 0)
            progress->SetProgress(double(absorbedNB) / polyNB);
        const unsigned g = unsigned(fronts.top().second);
        if (visits.size() <= g)
            visits.resize(g + 1, 0);
        if (pinched.size() <= g)
            pinched.resize(g + 1, 0);
        ++visits[g];
        CandidateQueue& queue = candidates[g];
        // Grouping a whole boundary is costly, so it is done only on every sixth visit to a front,
        // and only if a pinch was seen since the last check. A single loop means no split, and the
        // visit then does one ordinary step.
        if (visits[g] % 6 == 0 && pinched[g]) {
            pinched[g] = 0;
            std::vector<IDs> loops;
            GroupFrontLoops(GetFrontEdges(int(g)), loops);
            if (loops.size() >= 2) {
                SplitFront(g, loops);
                pinched.resize(GetFrontNB(), 0);
            } else if (queue.empty()) {
                Sink(g);
            } else if (const unsigned t = queue.top().second;
                       !polys[t].absorbed && polys[t].front == int(g)) {
                AbsorbPoly(t, g, false);
            } else {
                Pop(g);
            }
            continue;
        }
        if (queue.empty()) {
            // An exhausted front moves to the bottom instead of leaving the queue. As pending is
            // above 0, some other front still has candidates and comes up.
            Sink(g);
            pinched[g] = 0;
        } else if (const unsigned t = queue.top().second; polys[t].absorbed || polys[t].front != int(g)) {
            Pop(g);
        } else {
            // A pinch waits for the front's next check: cleared before it, a split that came
            // between two checks would never be seen and its handle never opened.
            pinched[g] = AbsorbPoly(t, g, false) || pinched[g];
        }
    }
}

void CFrontCutter::CollectFrontEdges(IDs& out, bool skipFrontier) const {
    out.clear();
    const CDataSym* sym = island.GetEnabledSymMap();
    std::vector<char> taken(island.GetEdgeNB(), 0);
    for (const unsigned e : GetFrontEdges(-1)) {
        if (skipFrontier && (island.IsFrontierEdge(e) || island.IsOpeningEdge(e)))
            continue;
        unsigned pick = e;
        const CEdgeUV& edge = island.GetEdge(e);
        // An edge off the normal side is replaced by its mirror, and dropped if it has none, so
        // the cuts end up on one side.
        if (sym && !(edge.flags & MeshFlags::kEdgeSymNormalSide)) {
            const unsigned mirror = NDataSym::GetSymEdgeID(*sym, edge.GetID());
            pick = mirror == kNoID ? kNoID : island.GetEdgeSubID(mirror);
        }
        // An edge on two fronts, or mirrored onto a found one, counts once.
        if (pick != kNoID && !taken[pick]) {
            taken[pick] = 1;
            out.push_back(pick);
        }
    }
}

// With skipFrontier set, existing borders are left out, so out holds only new cuts. Its earlier
// content is cleared.
void CutHandles(const CSubMesh& island, CSubMesh::IDs& out, const SSeamFactors& factors,
                CProgress* progress) {
    CFrontCutter cutter(island);
    cutter.InitFronts(factors);
    cutter.Propagate(progress);
    cutter.CollectFrontEdges(out, true);
}

} // namespace NOMD
