// The per-vertex half-edge lists, detection of directed edges used more than once, and the detaching of
// those uses from their edges.

#include "meshtools/topocheck/parallel_loops.h"
#include "meshtools/topocheck/topology_steps.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>

namespace ZarnSDK::topocheck {

namespace {

// Lists longer than this find repeated targets by sorting instead of comparing every pair.
constexpr int kShortList = 32;

// Calls body(face, first corner, end corner) from several threads at once, so a body may write
// only to slots no other face touches, or through atomics. `offsets` holds one entry more than
// there are faces, hence the - 1.
template <class Body>
void ForEachFace(const std::vector<int>& offsets, Body body) {
    ParallelFor(static_cast<int>(offsets.size()) - 1, [&](const Range& r) {
        for (int f = r.begin(); f != r.end(); ++f)
            body(f, offsets[f], offsets[f + 1]);
    });
}

} // namespace

// A counting sort of corners by vertex: count the corners at each vertex, turn the counts into
// start positions, then drop each corner into its vertex's range. The vertices in `layer` index
// the arrays directly, so they must lie in [0, vertexCount).
HalfEdgeLists BuildHalfEdgeLists(const std::vector<int>& layer, const std::vector<int>& offsets,
                                 int vertexCount) {
    HalfEdgeLists lists;
    lists.start.assign(static_cast<std::size_t>(vertexCount) + 1, 0);
    // Counts are kept one slot up, so that after the running sum v's range is [start[v], start[v +
    // 1]). Counts of 2, 0 and 3 give starts 0, 2, 2, 5, the last being the total.
    ForEachFace(offsets, [&](int, int first, int end) {
        for (int k = first; k < end; ++k)
            std::atomic_ref<int>(lists.start[static_cast<std::size_t>(layer[k]) + 1])
                .fetch_add(1, std::memory_order_relaxed);
    });
    for (int v = 0; v < vertexCount; ++v)
        lists.start[v + 1] += lists.start[v];
    const std::size_t total = static_cast<std::size_t>(lists.start.back());
    lists.face.resize(total);
    lists.corner.resize(total);
    lists.next.resize(total);
    std::vector<int> cursor(lists.start.begin(), lists.start.end() - 1);
    ForEachFace(offsets, [&](int f, int first, int end) {
        for (int k = first; k < end; ++k) {
            // fetch_add hands each corner a slot of its own, so the plain writes below cannot
            // collide. Relaxed order is enough because nothing is read through the slot until the
            // loop has joined.
            const int at = std::atomic_ref<int>(cursor[layer[k]]).fetch_add(1, std::memory_order_relaxed);
            lists.face[at] = f;
            lists.corner[at] = k;
            lists.next[at] = k + 1 == end ? first : k + 1;
        }
    });
    // Threads filled the lists in any order: face order (which is corner order) is restored per vertex.
    ParallelFor(vertexCount, [&](const Range& r) {
        std::vector<std::pair<int, int>> order;
        for (int v = r.begin(); v != r.end(); ++v) {
            const int first = lists.start[v], end = lists.start[v + 1];
            if (std::is_sorted(lists.corner.begin() + first, lists.corner.begin() + end))
                continue;
            order.clear();
            for (int i = first; i < end; ++i)
                order.emplace_back(lists.corner[i], lists.next[i]);
            std::sort(order.begin(), order.end());
            for (int i = first; i < end; ++i) {
                lists.corner[i] = order[i - first].first;
                lists.next[i] = order[i - first].second;
            }
            // Corner order is face order, and faces own consecutive corners.
            std::sort(lists.face.begin() + first, lists.face.begin() + end);
        }
    });
    return lists;
}

// Marks are indexed by list entry, not by corner. For a directed edge used more than once, `first`
// goes to its earliest use and `split` to the later ones. The answer counts the later uses, so
// three uses of one edge add 2.
std::uint64_t IdentifyNonManifoldEdges(const HalfEdgeLists& lists, const std::vector<int>& corners,
                                       SplitMarks& marks) {
    marks.split.assign(lists.corner.size(), 0);
    marks.first.assign(lists.corner.size(), 0);
    std::atomic<std::uint64_t> count{0};
    ParallelFor(lists.ListedCount(), [&](const Range& r) {
        std::vector<std::pair<int, int>> byTarget;
        std::uint64_t found = 0;
        for (int v = r.begin(); v != r.end(); ++v) {
            const int first = lists.start[v], end = lists.start[v + 1];
            if (end - first < 2)
                continue;
            if (end - first <= kShortList) {
                for (int i = first + 1; i < end; ++i) {
                    const int target = corners[lists.next[i]];
                    // Scanning up from the earliest entry and stopping at a match makes j the
                    // first use of the target. Targets 5, 7, 5, 5 mark entries 2 and 3 as split
                    // and entry 0 as first, and add 2.
                    for (int j = first; j < i; ++j) {
                        if (corners[lists.next[j]] == target) {
                            marks.split[i] = 1;
                            marks.first[j] = 1;
                            ++found;
                            break;
                        }
                    }
                }
                continue;
            }
            byTarget.clear();
            for (int i = first; i < end; ++i)
                byTarget.emplace_back(corners[lists.next[i]], i);
            // Pairs sort by target and then by entry, so byTarget[a] is the earliest use in its
            // run and this path sets the same marks as the pairwise one.
            std::sort(byTarget.begin(), byTarget.end());
            for (std::size_t a = 0; a < byTarget.size();) {
                std::size_t b = a + 1;
                while (b < byTarget.size() && byTarget[b].first == byTarget[a].first)
                    marks.split[byTarget[b++].second] = 1;
                if (b - a > 1) {
                    marks.first[byTarget[a].second] = 1;
                    found += b - a - 1;
                }
                a = b;
            }
        }
        count.fetch_add(found, std::memory_order_relaxed);
    });
    return count.load();
}

// Decides whether the first use of an over-used edge is detached as well. It stays if no edge runs
// back, and goes if one does. With two uses of 3 to 7 and one of 7 to 3, the earlier pass counted
// 1 and this adds 1, so just 7 to 3 is left in place. `first` is only read here, so threads may
// look at each other's entries.
std::uint64_t ComputeAdditionalSplitEdges(const HalfEdgeLists& lists, const std::vector<int>& corners,
                                          SplitMarks& marks) {
    std::atomic<std::uint64_t> count{0};
    ParallelFor(lists.ListedCount(), [&](const Range& r) {
        std::uint64_t added = 0;
        for (int v = r.begin(); v != r.end(); ++v) {
            for (int t = lists.start[v]; t < lists.start[v + 1]; ++t) {
                if (!marks.first[t])
                    continue;
                const int w = corners[lists.next[t]];
                int opposite = -1;
                for (int u = lists.start[w]; u < lists.start[w + 1]; ++u) {
                    if (corners[lists.next[u]] == v) {
                        opposite = u;
                        break;
                    }
                }
                // With both directions over-used, the first use at the higher vertex stays.
                if (opposite < 0 || (v >= w && marks.first[opposite]))
                    continue;
                marks.split[t] = 1;
                ++added;
            }
        }
        count.fetch_add(added, std::memory_order_relaxed);
    });
    return count.load();
}

// Moves both end corners of each marked use onto vertex copies. `detachments` must equal the
// number of split marks, since the range check counts two copies for each. The old list entries
// are not removed: BuildManifoldEdgeData passes over them by comparing the vertex a corner holds
// now.
void SplitNonManifoldEdges(MeshState& s, HalfEdgeLists& lists, const SplitMarks& marks,
                           std::uint64_t detachments) {
    const int vertices = lists.ListedCount();
    if (static_cast<std::uint64_t>(vertices) + 2 * detachments > static_cast<std::uint64_t>(INT_MAX))
        ThrowOutOfRange("detaching %llu edge uses needs more vertices than 32-bit indices can name",
                        static_cast<unsigned long long>(detachments));
    // The detached uses in vertex order, then face order, with the targets they had when marked.
    struct Use {
        int vertex, entry, target;
    };
    // Gathered before any corner changes, because the loop further down rewrites the s.corners the
    // targets are read from. That loop is serial, so copies are made in the same order on every
    // run.
    std::vector<Use> uses;
    uses.reserve(detachments);
    for (int v = 0; v < vertices; ++v)
        for (int t = lists.start[v]; t < lists.start[v + 1]; ++t)
            if (marks.split[t])
                uses.push_back({v, t, s.corners[lists.next[t]]});

    s.sourceVertex.reserve(s.sourceVertex.size() + 2 * detachments);
    s.identity.reserve(s.identity.size() + 2 * detachments);
    lists.copyFace.reserve(2 * detachments);
    lists.copyCorner.reserve(2 * detachments);
    lists.copyNext.reserve(2 * detachments);
    // Called once straight after each copy is made, which keeps the one-entry lists in the order
    // of the copies.
    const auto addList = [&](int face, int corner) {
        lists.copyFace.push_back(face);
        lists.copyCorner.push_back(corner);
        lists.copyNext.push_back(corner + 1 == s.offsets[face + 1] ? s.offsets[face] : corner + 1);
    };
    // A corner that already holds a copy keeps it, so a face detached along two consecutive edges
    // shares one copy at their common corner.
    for (const Use& use : uses) {
        const int face = lists.face[use.entry], corner = lists.corner[use.entry],
                  next = lists.next[use.entry];
        // In a triangle 0, 1, 2 with edges 0 to 1 and 1 to 2 both marked, the first use copies
        // corners 0 and 1. The second finds corner 1 no longer holding vertex 1 and copies corner
        // 2 alone: three copies, not four.
        if (s.corners[corner] == use.vertex) {
            s.corners[corner] = AddVertexCopy(s, use.vertex);
            addList(face, corner);
        }
        if (s.corners[next] == use.target) {
            s.corners[next] = AddVertexCopy(s, use.target);
            addList(face, next);
        }
    }
}

} // namespace ZarnSDK::topocheck
