// The manifold edge table: one record per pair of opposite corners' edges, or per boundary corner edge,
// numbered by the first corner that uses it.

#include "meshtools/topocheck/parallel_loops.h"
#include "meshtools/topocheck/topology_steps.h"

#include <functional>

namespace ZarnSDK::topocheck {

namespace {

// ids[i] becomes the number of flagged entries before i; answers the total.
int ExclusiveScan(std::vector<int>& ids, const std::vector<std::uint8_t>& flags) {
    const int n = static_cast<int>(flags.size());
    ids.resize(flags.size());
    return ParallelScan(n, [&](const Range& r, int sum, bool final) {
        for (int i = r.begin(); i != r.end(); ++i) {
            if (final)
                ids[i] = sum;
            sum += flags[i];
        }
        return sum;
    });
}

} // namespace

void BuildManifoldEdgeData(MeshState& s, const HalfEdgeLists& lists) {
    const int faces = s.FaceCount();
    const int cornerCount = static_cast<int>(s.corners.size());
    // The opposite corner of every corner's edge: the first corner at the edge's far vertex whose edge
    // runs back, or -1 for a boundary edge.
    UnfilledInts opposite(s.corners.size()), oppositeFace(s.corners.size());
    ParallelFor(faces, [&](const Range& r) {
        for (int f = r.begin(); f != r.end(); ++f) {
            const int first = s.offsets[f], end = s.offsets[f + 1];
            for (int k = first; k < end; ++k) {
                opposite[k] = -1;
                const int v = s.corners[k], w = s.corners[k + 1 == end ? first : k + 1];
                if (v == w)
                    continue;
                lists.ForEachEntry(w, [&](int face, int corner, int next) {
                    if (s.corners[corner] != w || s.corners[next] != v)
                        return false;
                    opposite[k] = corner;
                    oppositeFace[k] = face;
                    return true;
                });
            }
        }
    });
    // An edge is numbered at the first corner that uses it. A corner whose opposite does not answer
    // back keeps a boundary edge of its own.
    const auto paired = [&](int k) { return opposite[k] >= 0 && opposite[opposite[k]] == k; };
    const auto numbers = [&](int k) { return !paired(k) || k < opposite[k]; };
    s.cornerEdges.resize(s.corners.size());
    const int edgeCount = ParallelScan(cornerCount, [&](const Range& r, int sum, bool final) {
        for (int k = r.begin(); k != r.end(); ++k) {
            const bool numbered = numbers(k);
            if (final && numbered)
                s.cornerEdges[k] = sum;
            sum += numbered;
        }
        return sum;
    });
    s.edges.assign(static_cast<std::size_t>(edgeCount), EdgeRecord{-1, -1, -1, -1});
    ParallelFor(faces, [&](const Range& r) {
        for (int f = r.begin(); f != r.end(); ++f) {
            const int first = s.offsets[f], end = s.offsets[f + 1];
            for (int k = first; k < end; ++k) {
                if (!numbers(k)) {
                    s.cornerEdges[k] = s.cornerEdges[opposite[k]]; // numbered at the opposite corner
                    continue;
                }
                const int id = s.cornerEdges[k], o = opposite[k], local = k - first;
                if (!paired(k)) {
                    s.edges[id] = {f, -1, local, -1};
                    continue;
                }
                const int g = oppositeFace[k];
                const int otherLocal = o - s.offsets[g];
                // Side A runs from the lower vertex index to the higher one.
                if (s.corners[k] < s.corners[o])
                    s.edges[id] = {f, g, local, otherLocal};
                else
                    s.edges[id] = {g, f, otherLocal, local};
            }
        }
    });
}

void CompactEdges(MeshState& s) {
    const int count = static_cast<int>(s.edges.size());
    const bool anyDropped = ParallelAny(count, [&](const Range& r) {
        for (int e = r.begin(); e != r.end(); ++e)
            if (s.edges[e][kFaceA] == -1)
                return true;
        return false;
    });
    if (!anyDropped)
        return;
    std::vector<std::uint8_t> kept(s.edges.size());
    ParallelFor(count, [&](const Range& r) {
        for (int e = r.begin(); e != r.end(); ++e)
            kept[e] = s.edges[e][kFaceA] != -1;
    });
    std::vector<int> ids;
    const int keptCount = ExclusiveScan(ids, kept);
    std::vector<EdgeRecord> compact(static_cast<std::size_t>(keptCount));
    ParallelFor(count, [&](const Range& r) {
        for (int e = r.begin(); e != r.end(); ++e) {
            if (!kept[e])
                continue;
            const EdgeRecord& record = s.edges[e];
            compact[ids[e]] = record;
            s.cornerEdges[s.Corner(record[kFaceA], record[kCornerA])] = ids[e];
            if (record[kFaceB] != -1)
                s.cornerEdges[s.Corner(record[kFaceB], record[kCornerB])] = ids[e];
        }
    });
    s.edges = std::move(compact);
}

} // namespace ZarnSDK::topocheck
