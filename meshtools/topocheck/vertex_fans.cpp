// The faces around every vertex, fan by fan, and the splitting of vertices whose faces form more than
// one fan.

#include "meshtools/topocheck/parallel_loops.h"
#include "meshtools/topocheck/topology_steps.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace ZarnSDK::topocheck {

namespace {

// The corner is a position within the face, from 0 to its size minus 1; s.Corner turns the pair
// into an index of the flat corner arrays. Face -1 means there is no such side.
struct FaceCorner {
    int face, corner;
};

// The side of a record other than (face, corner).
FaceCorner OtherSide(const EdgeRecord& record, int face, int corner) {
    // Face and corner are both compared, since one face can lie on both sides of an edge. On a
    // boundary edge the answer for side A has face -1, which ends a walk.
    if (record[kFaceA] == face && record[kCornerA] == corner)
        return {record[kFaceB], record[kCornerB]};
    return {record[kFaceA], record[kCornerA]};
}

// One vertex's outgoing edges (the edge of each of its corners), smallest first, with the ones the
// walks have taken.
class OutgoingEdges {
public:
    // Reads the listed entries only, so v must be below atVertex.ListedCount(). Entries whose
    // corner has since been given another vertex are skipped. The vectors keep their memory from
    // one vertex to the next.
    void Reset(const MeshState& s, const HalfEdgeLists& atVertex, int v) {
        edges_.clear();
        for (int i = atVertex.start[v]; i < atVertex.start[v + 1]; ++i)
            if (s.corners[atVertex.corner[i]] == v)
                edges_.push_back(s.cornerEdges[atVertex.corner[i]]);
        std::sort(edges_.begin(), edges_.end());
        edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
        taken_.assign(edges_.size(), 0);
        smallest_ = 0;
    }
    // The smallest edge not yet taken, or -1.
    int Smallest() {
        // The cursor never moves back, because a taken edge stays taken until the next Reset. All
        // calls for one vertex together pass over its edges once.
        while (smallest_ < edges_.size() && taken_[smallest_])
            ++smallest_;
        return smallest_ < edges_.size() ? edges_[smallest_] : -1;
    }
    void Take(int edge) {
        // The binary search relies on the sorting done in Reset. An edge that is not in the list
        // is ignored.
        const auto at = std::lower_bound(edges_.begin(), edges_.end(), edge);
        if (at != edges_.end() && *at == edge)
            taken_[static_cast<std::size_t>(at - edges_.begin())] = 1;
    }

private:
    std::vector<int> edges_;
    std::vector<std::uint8_t> taken_;
    std::size_t smallest_ = 0;
};

// Scratch space for one walking thread; it must not be shared between ranges that run in parallel.
struct FanWalk {
    OutgoingEdges outgoing;
    std::vector<FaceCorner> forward, backward;
};

// Writes v's fans into its lists; answers the number of fans. Every walk stops once it has taken as
// many corners as v has, so no inconsistent record can make it loop.
int WalkFans(MeshState& s, const HalfEdgeLists& atVertex, int v, FanWalk& walk,
             std::vector<std::uint8_t>* heads) {
    const int base = atVertex.start[v];
    const std::size_t capacity = static_cast<std::size_t>(atVertex.start[v + 1] - base);
    walk.outgoing.Reset(s, atVertex, v);
    std::size_t written = 0;
    int fans = 0;
    const auto holdsV = [&](FaceCorner side) {
        return side.face != -1 && s.corners[s.Corner(side.face, side.corner)] == v;
    };
    // Each fan starts from the smallest edge left over, so the order of fans follows from the edge
    // numbering alone.
    for (int h = walk.outgoing.Smallest(); h != -1 && written < capacity; h = walk.outgoing.Smallest()) {
        const EdgeRecord& start = s.edges[h];
        const bool startsOnA = holdsV({start[kFaceA], start[kCornerA]});
        const FaceCorner startSide = startsOnA ? FaceCorner{start[kFaceA], start[kCornerA]}
                                               : FaceCorner{start[kFaceB], start[kCornerB]};
        walk.forward.clear();
        walk.backward.clear();
        bool closed = false;
        FaceCorner side = startSide;
        // Turns around v through incoming edges: the corner before this one owns the edge that
        // arrives at v, and the face across that edge has its own corner at v. In a quad, corner 0
        // steps back to corner 3, since (0 + 4 - 1) % 4 is 3.
        while (holdsV(side) && written + walk.forward.size() < capacity) {
            walk.forward.push_back(side);
            walk.outgoing.Take(s.cornerEdges[s.Corner(side.face, side.corner)]);
            const int n = s.FaceSize(side.face);
            const int previous = (side.corner + n - 1) % n;
            const int arriving = s.cornerEdges[s.Corner(side.face, previous)];
            // Arriving over the start edge means the walk has gone all the way round, so no
            // backward walk is needed.
            if (arriving == h) {
                closed = true;
                break;
            }
            side = OtherSide(s.edges[arriving], side.face, previous);
        }
        if (walk.forward.empty()) {
            walk.outgoing.Take(h); // a record that no longer starts at v: nothing to walk
            continue;
        }
        if (!closed) {
            // An open fan: from the start edge's other side back to the fan's other boundary edge.
            FaceCorner across = OtherSide(start, startSide.face, startSide.corner);
            // Turns the other way, through outgoing edges. The side across an outgoing edge runs
            // towards v, so the corner at v is the one after it. If the start edge is a boundary,
            // the loop does not run.
            while (across.face != -1 && written + walk.forward.size() + walk.backward.size() < capacity) {
                const int n = s.FaceSize(across.face);
                const FaceCorner at{across.face, (across.corner + 1) % n};
                if (!holdsV(at))
                    break;
                walk.backward.push_back(at);
                const int leaving = s.cornerEdges[s.Corner(at.face, at.corner)];
                walk.outgoing.Take(leaving);
                across = OtherSide(s.edges[leaving], at.face, at.corner);
            }
        }
        ++fans;
        // With no head marks requested, the fans are only counted and the lists stay unwritten.
        // `written` still advances because it limits the walks.
        if (!heads) {
            written += walk.backward.size() + walk.forward.size();
            continue;
        }
        (*heads)[static_cast<std::size_t>(base) + written] = 1;
        // The backward corners were gathered from the start edge outwards, so they go in reversed.
        // Backward b1, b2 and forward f1, f2 become b2, b1, f1, f2, where neighbours in the list
        // share an edge.
        for (auto it = walk.backward.rbegin(); it != walk.backward.rend(); ++it, ++written) {
            s.fanFaces[base + written] = it->face;
            s.fanCorners[base + written] = it->corner;
        }
        for (const FaceCorner& fc : walk.forward) {
            s.fanFaces[base + written] = fc.face;
            s.fanCorners[base + written] = fc.corner;
            ++written;
        }
    }
    // This is the number of corners listed for v, not its number of fans.
    if (heads)
        s.fanCount[v] = static_cast<int>(written);
    return fans;
}

} // namespace

void BuildVertexFans(MeshState& s, const HalfEdgeLists& atVertex, std::vector<std::uint8_t>* fanHeads) {
    const int vertices = s.VertexCount();
    const std::size_t cornerCount = s.corners.size();
    if (fanHeads) {
        // The closing end offset is left out, giving one start per vertex, so that
        // SplitNonManifoldVertices can append the starts of new vertices.
        s.fanStart.assign(atVertex.start.begin(), atVertex.start.end() - 1);
        s.fanCount.assign(static_cast<std::size_t>(vertices), 0);
        s.fanFaces.assign(cornerCount, -1);
        s.fanCorners.assign(cornerCount, -1);
        fanHeads->assign(cornerCount, 0);
    }
    // One byte per vertex lets threads write neighbouring entries at once; the packed bits of a
    // std::vector<bool> would share words and race.
    std::vector<std::uint8_t> nonManifold(static_cast<std::size_t>(vertices), 0);
    ParallelFor(vertices, [&](const Range& r) {
        FanWalk walk;
        for (int v = r.begin(); v != r.end(); ++v)
            nonManifold[v] = WalkFans(s, atVertex, v, walk, fanHeads) > 1;
    });
    s.detected.clear();
    // Collecting in sequence keeps the detected vertices in ascending order however the parallel
    // ranges were cut.
    for (int v = 0; v < vertices; ++v)
        if (nonManifold[v])
            s.detected.push_back(v);
}

// Needs the lists and head marks from a BuildVertexFans call that was given fanHeads. If v's list
// starts at 10 with 7 corners and heads at 10, 13 and 15, v keeps 10 to 12, one copy gets 13 and
// 14, and another gets 15 and 16.
void SplitNonManifoldVertices(MeshState& s, const std::vector<std::uint8_t>& fanHeads) {
    for (const int v : s.detected) {
        const int first = s.fanStart[v], end = first + s.fanCount[v];
        int fan = first + 1;
        while (fan < end && !fanHeads[fan])
            ++fan;
        s.fanCount[v] = fan - first; // v keeps its first fan
        while (fan < end) {
            int fanEnd = fan + 1;
            while (fanEnd < end && !fanHeads[fanEnd])
                ++fanEnd;
            const int copy = AddVertexCopy(s, v);
            // The copy takes over a slice of v's existing list, so no list entry moves. Start and
            // count are appended once per new vertex, in the order the copies are made, to keep
            // these arrays in step with the vertex numbers.
            s.fanStart.push_back(fan);
            s.fanCount.push_back(fanEnd - fan);
            for (int i = fan; i < fanEnd; ++i)
                s.corners[s.Corner(s.fanFaces[i], s.fanCorners[i])] = copy;
            fan = fanEnd;
        }
    }
}

} // namespace ZarnSDK::topocheck
