/*
 * Builds a mesh's edge table from its faces' corner lists, lists the edges around each vertex, and
 * extends an edge selection along loops. BuildEdgeTable makes one edge for each distinct pair of
 * vertices, records the edge of every corner's side and carries over flags from an earlier table.
 * It runs either one side at a time or on several threads, and both ways are meant to number the
 * edges alike. Vertex lists and buckets share one layout: a single flat array, with an array of
 * starts cut by running sums. GrowEdgeLoops then works from the finished edges and vertex lists.
 */
#include "platform/zpolymath/edge_table.h"

#include "geometry/bitarray.h"
#include "platform/zpolymath/mnmesh.h"

#include <algorithm>

namespace {

size_t U(int i) {
    return static_cast<size_t>(i);
}

// Entries grouped by the lower vertex of each pair, so that finding a pair scans only that vertex's few.
class Buckets {
public:
    // The buckets live in the caller's scratch space, which must outlive this object and keeps its
    // memory for the next build. Two tables in use at once need a scratch space each.
    explicit Buckets(EdgeTableScratch& space) : s_(space) {}
    // Count every entry's lower vertex, then Finish, then Add them.
    void Reset(int numVerts) { s_.start.assign(U(numVerts) + 1, 0); }
    // Counted one place further on, so that the running sums in Finish turn the counts into
    // starts: counts 2, 0, 3 become 0, 2, 2, 5.
    void Count(int lo) { ++s_.start[U(lo) + 1]; }
    void Finish() {
        for (size_t k = 1; k < s_.start.size(); ++k)
            s_.start[k] += s_.start[k - 1];
        // Each end begins at its bucket's start and moves on with Add. Find reads no further than
        // the end, so entries left over from an earlier use do no harm.
        s_.end.assign(s_.start.begin(), s_.start.end() - 1);
        s_.entries.resize(U(s_.start.back()));
    }
    // No bucket may get more entries than were counted for it, or they would run into the next
    // vertex's bucket.
    void Add(int lo, int hi, int v) { s_.entries[U(s_.end[U(lo)]++)] = {hi, v}; }
    // Where the pair's last entry stands, or -1.
    int Find(int lo, int hi) const {
        for (int i = s_.end[U(lo)] - 1; i >= s_.start[U(lo)]; --i) {
            if (s_.entries[U(i)].first == hi)
                return i;
        }
        return -1;
    }
    int Value(int at) const { return s_.entries[U(at)].second; }

private:
    EdgeTableScratch& s_;
};

// The same table on several cores: each corner's side goes into the bucket of its lower vertex, each
// bucket is sorted by the higher vertex and then by corner, so that the first corner of each group is
// where the sequential build makes the edge; numbering those first corners in order gives its numbers.
void BuildInParallel(int numVerts, std::span<const int> faceStart, std::span<const int> corners,
                     const Buckets* old, std::vector<MNEdge>& edges, std::vector<int>& faceEdges,
                     EdgeTableScratch& space, int threads) {
    const int count = static_cast<int>(corners.size());
    const int faces = faceStart.empty() ? 0 : static_cast<int>(faceStart.size()) - 1;
    std::vector<int>& face = space.face;
    std::vector<int>& next = space.next;
    face.resize(U(count));
    next.resize(U(count));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int fi = 0; fi < faces; ++fi) {
        const int s = faceStart[U(fi)], deg = faceStart[U(fi) + 1] - s;
        for (int k = 0; k < deg; ++k) {
            face[U(s + k)] = fi;
            // The last corner wraps to the first: a triangle starting at corner 4 links 4 to 5, 5
            // to 6 and 6 to 4.
            next[U(s + k)] = s + (k + 1) % deg;
        }
    }
    // Ordering the two ends makes a side the same pair whichever way a face runs along it.
    auto lower = [&](int c) { return std::min(corners[U(c)], corners[U(next[U(c)])]); };
    auto higher = [&](int c) { return std::max(corners[U(c)], corners[U(next[U(c)])]); };

    std::vector<int>& start = space.start;
    start.assign(U(numVerts) + 1, 0);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int c = 0; c < count; ++c) {
        const size_t at = U(lower(c)) + 1;
#pragma omp atomic
        // Corners on different threads can share a lower vertex, so the increment has to be
        // atomic.
        ++start[at];
    }
    for (size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    std::vector<int>& cursor = space.end;
    cursor.assign(start.begin(), start.end() - 1);
    std::vector<int>& order = space.order;
    order.resize(U(count));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int c = 0; c < count; ++c) {
        int at = 0;
        const size_t lo = U(lower(c));
#pragma omp atomic capture
        // Reading the slot and moving the cursor is one atomic step, so no two corners get the
        // same place. The order within a bucket depends on thread timing, which the sort below
        // removes.
        at = cursor[lo]++;
        order[U(at)] = c;
    }

    std::vector<int>& rep = space.rep;
    std::vector<int>& second = space.second;
    // Chars rather than a vector<bool>, whose packed bits could not be written by several threads
    // at once.
    std::vector<char>& first = space.first;
    rep.resize(U(count));
    first.resize(U(count));
    second.resize(U(count));
#pragma omp parallel for schedule(dynamic, 4096) num_threads(threads)
    // Each corner is in exactly one bucket, so threads write to separate elements and need no
    // locks here. The schedule is dynamic because buckets differ in size.
    for (int lo = 0; lo < numVerts; ++lo) {
        const auto begin = order.begin() + start[U(lo)], end = order.begin() + start[U(lo) + 1];
        // Breaking ties by corner leaves no two entries equal, so the sorted order is the same on
        // every run.
        auto before = [&](int a, int b) { return higher(a) != higher(b) ? higher(a) < higher(b) : a < b; };
        // Most vertices have few sides, for which the insertion sort in the other branch does
        // without the call to std::sort.
        if (end - begin > 32) {
            std::sort(begin, end, before);
        } else {
            for (auto i = begin; i != end; ++i)
                for (auto j = i; j != begin && before(*j, *(j - 1)); --j)
                    std::iter_swap(j, j - 1);
        }
        for (auto group = begin; group != end;) {
            // The group's first entry is its lowest corner, and it represents the edge for all the
            // others.
            const int c0 = *group, hi = higher(c0);
            int other = -1;
            for (; group != end && higher(*group) == hi; ++group) {
                rep[U(*group)] = c0;
                first[U(*group)] = *group == c0;
                // Takes the first face that differs from that of c0; later ones are ignored. Sides
                // from faces 2, 2, 5 and 7 give f1 = 2 and f2 = 5.
                if (other < 0 && face[U(*group)] != face[U(c0)])
                    other = face[U(*group)];
            }
            second[U(c0)] = other;
        }
    }

    std::vector<int>& id = space.id;
    id.resize(U(count));
    int made = 0;
    for (int c = 0; c < count; ++c) {
        // The number is taken before counting the corner itself: marks 1, 0, 1 give ids 0, 1, 1
        // and two edges. Only ids at marked corners mean anything; the rest go through `rep`. Each
        // value depends on the one before, so this loop stays on one thread.
        id[U(c)] = made;
        made += first[U(c)];
    }
    edges.resize(U(made));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int c = 0; c < count; ++c) {
        if (!first[U(c)])
            continue;
        MNEdge& edge = edges[U(id[U(c)])];
        edge = MNEdge();
        // The edge runs the way its first corner's face does, not from lower to higher vertex.
        edge.v1 = corners[U(c)];
        edge.v2 = corners[U(next[U(c)])];
        edge.f1 = face[U(c)];
        edge.f2 = second[U(c)];
        if (old) {
            // Find only reads the old table, so the threads can share it.
            if (const int at = old->Find(lower(c), higher(c)); at >= 0)
                edge.flags = static_cast<DWORD>(old->Value(at));
        }
    }
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int c = 0; c < count; ++c)
        faceEdges[U(c)] = id[U(rep[U(c)])];
}

} // namespace

void MNVertEdges::Build(int numVerts, const std::vector<MNEdge>& edges) {
    start_.assign(U(numVerts) + 1, 0);
    auto valid = [&](int vtx) { return vtx >= 0 && vtx < numVerts; };
    for (const MNEdge& e : edges) {
        if (valid(e.v1))
            ++start_[U(e.v1) + 1];
        // An edge with the same vertex at both ends is listed once. The filling loop repeats these
        // very tests, as each list must receive exactly as many edges as were counted.
        if (valid(e.v2) && e.v2 != e.v1)
            ++start_[U(e.v2) + 1];
    }
    for (size_t vtx = 0; vtx < U(numVerts); ++vtx)
        start_[vtx + 1] += start_[vtx];
    edges_.resize(U(start_.back()));
    // Filled from each vertex's end backwards, last edge first, which leaves start_ at each list's
    // beginning and every list in the order of the edges.
    for (int vtx = 0; vtx < numVerts; ++vtx)
        start_[U(vtx)] = start_[U(vtx) + 1];
    for (size_t i = edges.size(); i-- > 0;) {
        const MNEdge& e = edges[i];
        if (valid(e.v1))
            edges_[U(--start_[U(e.v1)])] = static_cast<int>(i);
        if (valid(e.v2) && e.v2 != e.v1)
            edges_[U(--start_[U(e.v2)])] = static_cast<int>(i);
    }
}

void MNVertEdges::Reorder(size_t v, std::span<const int> order) {
    // Only the length is compared. The caller must pass the same edges in another order, since
    // whatever is given replaces the list.
    if (v >= size() || order.size() != (*this)[v].size())
        return;
    std::copy(order.begin(), order.end(), edges_.begin() + start_[v]);
}

void BuildEdgeTable(int numVerts, std::span<const int> faceStart, std::span<const int> corners,
                    const std::vector<MNEdge>& previous, std::vector<MNEdge>& edges,
                    std::vector<int>& faceEdges) {
    EdgeTableScratch space;
    BuildEdgeTable(numVerts, faceStart, corners, previous, edges, faceEdges, space, 1);
}

void BuildEdgeTable(int numVerts, std::span<const int> faceStart, std::span<const int> corners,
                    const std::vector<MNEdge>& previous, std::vector<MNEdge>& edges,
                    std::vector<int>& faceEdges, EdgeTableScratch& space, int threads) {
    // `previous` is read after this, so it must not be the same vector as `edges`, or the old
    // flags would be gone.
    edges.clear();
    faceEdges.resize(corners.size());
    const size_t faces = faceStart.empty() ? 0 : faceStart.size() - 1;
    auto forEachSide = [&](auto&& visit) {
        for (size_t fi = 0; fi < faces; ++fi) {
            const int s = faceStart[fi], deg = faceStart[fi + 1] - s;
            for (int k = 0; k < deg; ++k)
                visit(fi, U(s + k), corners[U(s + k)], corners[U(s + (k + 1) % deg)]);
        }
    };

    // The flags of the edges there were, only when some edge has any.
    EdgeTableScratch oldSpace;
    Buckets old(oldSpace);
    // MN_DEAD is masked out here and when the flags are stored, so a rebuilt edge does not inherit
    // it. Without other flags the whole lookup is skipped.
    const bool carry = std::any_of(previous.begin(), previous.end(),
                                   [](const MNEdge& e) { return (e.flags & ~MN_DEAD) != 0; });
    if (carry) {
        // The earlier table may name vertices that are no longer in range, and those would index
        // outside the buckets.
        auto inside = [&](const MNEdge& e) {
            return e.v1 >= 0 && e.v2 >= 0 && e.v1 < numVerts && e.v2 < numVerts;
        };
        old.Reset(numVerts);
        for (const MNEdge& e : previous) {
            if (inside(e))
                old.Count(std::min(e.v1, e.v2));
        }
        old.Finish();
        for (const MNEdge& e : previous) {
            if (inside(e))
                old.Add(std::min(e.v1, e.v2), std::max(e.v1, e.v2), static_cast<int>(e.flags & ~MN_DEAD));
        }
    }

    if (threads > 1) {
        // Without flags to carry, `old` was never set up and must not be searched, hence the null.
        BuildInParallel(numVerts, faceStart, corners, carry ? &old : nullptr, edges, faceEdges, space,
                        threads);
        return;
    }
    Buckets made(space);
    made.Reset(numVerts);
    // Counts every side, although a shared edge is added only once. The buckets come out larger
    // than needed, but never too small.
    forEachSide([&](size_t, size_t, int a, int b) { made.Count(std::min(a, b)); });
    made.Finish();
    // On a closed mesh two sides share each edge, so half the corners is a fair guess; open meshes
    // just grow the vector.
    edges.reserve(corners.size() / 2 + 1);
    forEachSide([&](size_t fi, size_t corner, int a, int b) {
        const int lo = std::min(a, b), hi = std::max(a, b), face = static_cast<int>(fi);
        // Triangles (0, 1, 2) and (2, 1, 3) give five edges: 0-1, 1-2, 2-0, 1-3 and 3-2. The
        // fourth side, 2 to 1, finds edge 1 again and makes its f2 face 1, so faceEdges reads 0,
        // 1, 2, 1, 3, 4.
        const int found = made.Find(lo, hi);
        int index = found >= 0 ? made.Value(found) : -1;
        if (index < 0) {
            index = static_cast<int>(edges.size());
            MNEdge edge;
            edge.v1 = a;
            edge.v2 = b;
            edge.f1 = face;
            if (carry) {
                if (const int at = old.Find(lo, hi); at >= 0)
                    edge.flags = static_cast<DWORD>(old.Value(at));
            }
            edges.push_back(edge);
            made.Add(lo, hi, index);
        } else if (edges[U(index)].f2 < 0 && edges[U(index)].f1 != face) {
            // Filled once at most: a third face on the edge, or the same face meeting it again,
            // changes nothing but that corner's entry in faceEdges.
            edges[U(index)].f2 = face;
        }
        faceEdges[corner] = index;
    });
}

void GrowEdgeLoops(const std::vector<MNEdge>& e, const MNVertEdges& vedg, BitArray& edgeSel) {
    const int count = static_cast<int>(e.size());
    if (edgeSel.GetSize() != count)
        edgeSel.SetSize(count, 1);
    // Seeds come from this copy, so edges added on the way do not start walks of their own.
    const BitArray start = edgeSel;
    auto faceShared = [&](int a, int b) {
        const MNEdge& ea = e[U(a)];
        const MNEdge& eb = e[U(b)];
        for (int fa : {ea.f1, ea.f2}) {
            if (fa >= 0 && (fa == eb.f1 || fa == eb.f2))
                return true;
        }
        return false;
    };
    for (int seed = 0; seed < count; ++seed) {
        if (!start[seed] || e[U(seed)].GetFlag(MN_DEAD))
            continue;
        // Each seed is followed from both of its ends.
        for (int end : {e[U(seed)].v1, e[U(seed)].v2}) {
            int edge = seed;
            int at = end;
            // The step count bounds the walk by the number of edges.
            for (int steps = 0; steps < count; ++steps) {
                // A loop goes on only through a vertex with exactly four edges; anywhere else, no
                // single edge lies opposite.
                if (at < 0 || U(at) >= vedg.size() || vedg[U(at)].size() != 4)
                    break;
                int next = -1;
                for (int candidate : vedg[U(at)]) {
                    // Around a regular vertex of four faces, the two neighbouring edges each share
                    // a face with the current one, which leaves the edge straight across.
                    if (candidate != edge && !faceShared(candidate, edge))
                        next = candidate;
                }
                // Reaching a selected edge ends the walk, which also stops a closed loop once it
                // comes back to its seed.
                if (next < 0 || edgeSel[next])
                    break;
                edgeSel.Set(next);
                at = e[U(next)].OtherVert(at);
                edge = next;
            }
        }
    }
}
