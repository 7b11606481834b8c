// Re-stitching after edge splitting: boundary edges between copies of the same vertices are welded back
// where that creates no duplicated directed edge. The first pass gathers, around every copy, the faces
// that still meet it through a common neighbour; the second welds the split edges themselves, within an
// element (or across the neighbour the physical-space faces give).

#include "meshtools/topocheck/parallel_loops.h"
#include "meshtools/topocheck/topology_steps.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <utility>

namespace ZarnSDK::topocheck {

namespace {

enum Kind { kIncoming = 0, kOutgoing = 1 };

bool Contains(const std::vector<int>& set, int e) {
    return std::binary_search(set.begin(), set.end(), e);
}
void Insert(std::vector<int>& set, int e) {
    const auto at = std::lower_bound(set.begin(), set.end(), e);
    if (at == set.end() || *at != e)
        set.insert(at, e);
}
void Erase(std::vector<int>& set, int e) {
    const auto at = std::lower_bound(set.begin(), set.end(), e);
    if (at != set.end() && *at == e)
        set.erase(at);
}
void Replace(std::vector<int>& set, int from, int to) {
    if (Contains(set, from)) {
        Erase(set, from);
        Insert(set, to);
    }
}

class Restitcher {
public:
    Restitcher(MeshState& s, const HalfEdgeLists& lists) : s_(s), lists_(lists) {}

    void Run() {
        FormGroups();
        if (groups_.empty())
            return;
        // The slot for trial re-assignments.
        scratch_ = s_.VertexCount();
        s_.sourceVertex.push_back(-1);
        s_.identity.push_back(-1);
        slot_.assign(static_cast<std::size_t>(scratch_) + 1, -1);
        FirstPass();
        s_.sourceVertex.pop_back();
        s_.identity.pop_back();
        slot_.pop_back();
        scratch_ = -1;
        BuildElements(s_, elements_);
        if (s_.physicalWorkingVertexCount != -1)
            physical_ = BuildHalfEdgeLists(s_.physicalCorners, s_.offsets, s_.physicalWorkingVertexCount);
        SecondPass();
    }

private:
    struct VertexSets {
        std::vector<int> of[2]; // incoming, outgoing edge ids, ascending
    };

    // --- edges ---
    const EdgeRecord& Record(int e) const { return s_.edges[e]; }
    bool Boundary(int e) const { return Record(e)[kFaceA] != -1 && Record(e)[kFaceB] == -1; }
    int Start(int e) const { return s_.corners[s_.Corner(Record(e)[kFaceA], Record(e)[kCornerA])]; }
    int End(int e) const {
        const int f = Record(e)[kFaceA];
        return s_.corners[s_.Corner(f, (Record(e)[kCornerA] + 1) % s_.FaceSize(f))];
    }
    int Far(int e, int v) const { return Start(e) == v ? End(e) : Start(e); }
    // An edge that lies in v's set of that kind.
    bool Touches(int e, int v, int kind) const { return kind == kIncoming ? End(e) == v : Start(e) == v; }

    // --- vertex edge sets, made from the vertex's corners the first time they are needed ---
    VertexSets& Sets(int v) {
        if (slot_[v] >= 0)
            return pool_[static_cast<std::size_t>(slot_[v])];
        VertexSets sets;
        lists_.ForEachEntry(v, [&](int face, int corner, int) {
            if (s_.corners[corner] == v) {
                const int previous = corner == s_.offsets[face] ? s_.offsets[face + 1] - 1 : corner - 1;
                sets.of[kOutgoing].push_back(s_.cornerEdges[corner]);
                sets.of[kIncoming].push_back(s_.cornerEdges[previous]);
            }
            return false;
        });
        for (auto& set : sets.of) {
            std::sort(set.begin(), set.end());
            set.erase(std::unique(set.begin(), set.end()), set.end());
        }
        slot_[v] = static_cast<int>(pool_.size());
        pool_.push_back(std::move(sets));
        return pool_.back();
    }
    std::vector<int>& Set(int v, int kind) { return Sets(v).of[kind]; }

    // Set changes of a trial, logged so that a refused trial can take them back.
    struct Change {
        int vertex, kind, edge;
        bool inserted;
    };
    void Add(int v, int kind, int e) {
        std::vector<int>& set = Set(v, kind);
        if (!Contains(set, e)) {
            Insert(set, e);
            log_.push_back({v, kind, e, true});
        }
    }
    void Remove(int v, int kind, int e) {
        std::vector<int>& set = Set(v, kind);
        if (Contains(set, e)) {
            Erase(set, e);
            log_.push_back({v, kind, e, false});
        }
    }
    void TakeBack() {
        for (auto change = log_.rbegin(); change != log_.rend(); ++change) {
            if (change->inserted)
                Erase(Set(change->vertex, change->kind), change->edge);
            else
                Insert(Set(change->vertex, change->kind), change->edge);
        }
        log_.clear();
    }

    // --- identity groups: an original vertex and the copies edge splitting made of it ---
    void FormGroups() {
        const int originals = static_cast<int>(s_.manifoldVertexCount);
        std::vector<int> groupOf(static_cast<std::size_t>(originals), -1);
        for (int v = originals; v < s_.VertexCount(); ++v) {
            const int id = s_.identity[v];
            if (id < 0 || id >= originals)
                continue;
            if (groupOf[id] < 0) {
                groupOf[id] = static_cast<int>(groups_.size());
                groups_.push_back({id});
            }
            groups_[groupOf[id]].push_back(v);
        }
        std::sort(groups_.begin(), groups_.end());
        groupIndex_.clear();
        for (std::size_t g = 0; g < groups_.size(); ++g)
            groupIndex_.emplace_back(groups_[g].front(), static_cast<int>(g));
    }
    const std::vector<int>* GroupOf(int identity) const {
        const auto at =
            std::lower_bound(groupIndex_.begin(), groupIndex_.end(), std::make_pair(identity, -1));
        return at != groupIndex_.end() && at->first == identity ? &groups_[at->second] : nullptr;
    }

    // --- weld test and weld ---
    // Merging P's start with Q's end and P's end with Q's start must not duplicate a directed edge.
    bool CanWeldEdges(int p, int q) {
        const int pairs[2][2] = {{Start(p), End(q)}, {End(p), Start(q)}};
        if (End(q) == Start(q) || pairs[0][0] == pairs[1][1] || pairs[1][0] == pairs[0][1])
            return false;
        for (const auto& pair : pairs) {
            const int a = pair[0], b = pair[1];
            if (a == b)
                continue;
            for (int kind : {kIncoming, kOutgoing}) {
                far_.clear();
                for (const int e : Set(a, kind))
                    far_.push_back(Far(e, a));
                std::sort(far_.begin(), far_.end());
                for (const int e : Set(b, kind))
                    if (std::binary_search(far_.begin(), far_.end(), Far(e, b)))
                        return false;
            }
        }
        return true;
    }

    // P's vertices are replaced by Q's; Q takes P's face and corner as its side B; P is dropped.
    void WeldEdges(int p, int q) {
        const int pairs[2][2] = {{Start(p), End(q)}, {End(p), Start(q)}};
        const int pFace = Record(p)[kFaceA], pCorner = Record(p)[kCornerA];
        int mergedInto[2], merged = 0;
        for (const auto& pair : pairs) {
            const int from = pair[0], to = pair[1];
            if (from == to)
                continue;
            VertexSets& target = Sets(to);
            VertexSets& source = Sets(from);
            cornersOf_.clear();
            for (const int e : source.of[kOutgoing]) {
                const EdgeRecord& r = Record(e);
                for (int side = 0; side < 2; ++side) {
                    const int f = r[side == 0 ? kFaceA : kFaceB], c = r[side == 0 ? kCornerA : kCornerB];
                    if (f != -1 && s_.corners[s_.Corner(f, c)] == from) {
                        cornersOf_.push_back(s_.Corner(f, c));
                        break;
                    }
                }
            }
            for (const int corner : cornersOf_)
                s_.corners[corner] = to;
            for (int kind : {kIncoming, kOutgoing}) {
                for (const int e : source.of[kind])
                    Insert(target.of[kind], e);
                source.of[kind].clear();
            }
            mergedInto[merged++] = to;
        }
        Replace(Set(pairs[0][1], kOutgoing), p, q);
        Replace(Set(pairs[1][1], kIncoming), p, q);
        EdgeRecord& qr = s_.edges[q];
        qr[kFaceB] = pFace;
        qr[kCornerB] = pCorner;
        s_.edges[p][kFaceA] = -1;
        s_.edges[p][kCornerA] = -1;
        s_.cornerEdges[s_.Corner(pFace, pCorner)] = q;
        for (int i = 0; i < merged; ++i)
            JoinOppositeBoundaries(mergedInto[i]);
    }

    // At a vertex that was merged into, boundary edges to one neighbour in opposite directions become
    // one edge: the outgoing record takes the incoming one's face and corner.
    void JoinOppositeBoundaries(int v) {
        for (std::size_t guard = Set(v, kIncoming).size() + 1; guard > 0; --guard) {
            int joinIn = -1, joinOut = -1;
            for (const int in : Set(v, kIncoming)) {
                if (!Boundary(in) || Start(in) == v)
                    continue;
                for (const int out : Set(v, kOutgoing)) {
                    if (out != in && Boundary(out) && End(out) == Start(in)) {
                        joinIn = in;
                        joinOut = out;
                        break;
                    }
                }
                if (joinIn >= 0)
                    break;
            }
            if (joinIn < 0)
                return;
            const int neighbour = Start(joinIn);
            std::vector<int>& neighbourOut = Set(neighbour, kOutgoing);
            const int inFace = Record(joinIn)[kFaceA], inCorner = Record(joinIn)[kCornerA];
            s_.edges[joinOut][kFaceB] = inFace;
            s_.edges[joinOut][kCornerB] = inCorner;
            s_.edges[joinIn][kFaceA] = -1;
            s_.edges[joinIn][kCornerA] = -1;
            s_.cornerEdges[s_.Corner(inFace, inCorner)] = joinOut;
            Replace(Set(v, kIncoming), joinIn, joinOut);
            Replace(neighbourOut, joinIn, joinOut);
        }
    }

    // --- first pass ---
    // One edge of F's face at the scratch corner leaves d for the scratch vertex; an interior one is
    // split, its neighbour keeping the old record.
    void DetachFromVertex(int face, int local, int d, int kind) {
        const int n = s_.FaceSize(face);
        // The corner the edge starts at: the scratch corner for the leaving edge, the one before it for
        // the arriving edge.
        const int edgeCorner = kind == kOutgoing ? local : (local + n - 1) % n;
        const int corner = s_.Corner(face, edgeCorner);
        const int e = s_.cornerEdges[corner];
        const EdgeRecord r = Record(e);
        Remove(d, kind, e);
        if (r[kFaceB] == -1) {
            Add(scratch_, kind, e);
            return;
        }
        // The edge's other endpoint in this face.
        const int other =
            kind == kOutgoing ? s_.corners[s_.Corner(face, (local + 1) % n)] : s_.corners[corner];
        const bool onA = r[kFaceA] == face && r[kCornerA] == edgeCorner;
        const int keptFace = onA ? r[kFaceB] : r[kFaceA], keptCorner = onA ? r[kCornerB] : r[kCornerA];
        const int otherKind = kind == kOutgoing ? kIncoming : kOutgoing;
        s_.edges[e] = {keptFace, -1, keptCorner, -1};
        const int split = static_cast<int>(s_.edges.size());
        s_.edges.push_back({face, -1, edgeCorner, -1});
        s_.cornerEdges[corner] = split;
        Add(scratch_, kind, split);
        if (Contains(Set(other, otherKind), e)) {
            Remove(other, otherKind, e);
            Add(other, otherKind, split);
        }
    }

    // Gives F's corner at d to the scratch vertex and welds F into E when the test allows; otherwise
    // everything is put back as it was.
    bool TryWeldThroughScratch(int f, int e, int d) {
        const int face = Record(f)[kFaceA], n = s_.FaceSize(face);
        const int local = Start(f) == d ? Record(f)[kCornerA] : (Record(f)[kCornerA] + 1) % n;
        const int corner = s_.Corner(face, local);
        const int previous = s_.Corner(face, (local + n - 1) % n), next = s_.Corner(face, (local + 1) % n);
        // The sets the trial changes are made before it starts, so that its log takes back exactly what
        // it did; the face's two edges at the corner and the table size are kept.
        for (const int v : {d, scratch_, s_.corners[next], s_.corners[previous]})
            Sets(v);
        log_.clear();
        const int leaving = s_.cornerEdges[corner], arriving = s_.cornerEdges[previous];
        const EdgeRecord leavingRecord = Record(leaving), arrivingRecord = Record(arriving);
        const std::size_t edgeCount = s_.edges.size();

        s_.corners[corner] = scratch_;
        s_.sourceVertex[scratch_] = s_.sourceVertex[d];
        s_.identity[scratch_] = s_.identity[d];
        DetachFromVertex(face, local, d, kOutgoing);
        DetachFromVertex(face, local, d, kIncoming);
        const bool welded = CanWeldEdges(f, e);
        if (welded) {
            WeldEdges(f, e);
        } else {
            s_.corners[corner] = d;
            s_.edges.resize(edgeCount);
            s_.edges[leaving] = leavingRecord;
            s_.edges[arriving] = arrivingRecord;
            s_.cornerEdges[corner] = leaving;
            s_.cornerEdges[previous] = arriving;
            TakeBack();
        }
        log_.clear();
        s_.sourceVertex[scratch_] = -1;
        s_.identity[scratch_] = -1;
        Sets(scratch_) = VertexSets();
        return welded;
    }

    void FirstPass() {
        // Each weld moves a corner to m or joins two boundary edges, so this many entries is never
        // reached by a sound table; it only bounds the walk.
        const std::size_t bound = 4 * (s_.corners.size() + s_.edges.size()) + 16;
        for (const auto& group : groups_) {
            for (std::size_t g = 1; g < group.size(); ++g) {
                const int m = group[g];
                for (int kind : {kIncoming, kOutgoing}) {
                    work_ = Set(m, kind);
                    for (std::size_t i = 0; i < work_.size() && i < bound; ++i) {
                        const int e = work_[i];
                        if (!Boundary(e) || !Touches(e, m, kind))
                            continue;
                        const int x = Far(e, m);
                        candidates_ = Set(x, kind);
                        for (const int f : candidates_) {
                            if (f == e || !Boundary(f) || !Touches(f, x, kind))
                                continue;
                            const int d = Far(f, x);
                            if (d == x || s_.identity[d] != s_.identity[m])
                                continue;
                            before_ = Set(m, kind);
                            if (!TryWeldThroughScratch(f, e, d))
                                continue;
                            for (const int gained : Set(m, kind))
                                if (!std::binary_search(before_.begin(), before_.end(), gained))
                                    work_.push_back(gained);
                            break;
                        }
                    }
                }
            }
        }
    }

    // --- second pass ---
    // The main-layer edge of the face that is E's neighbour across E in physical space, or -1.
    int PhysicalPartner(int e) const {
        const int face = Record(e)[kFaceA], corner = Record(e)[kCornerA];
        const int from = s_.physicalCorners[s_.Corner(face, corner)];
        const int to = s_.physicalCorners[s_.Corner(face, (corner + 1) % s_.FaceSize(face))];
        for (int t = physical_.start[to]; t < physical_.start[to + 1]; ++t)
            if (s_.physicalCorners[physical_.next[t]] == from)
                return s_.cornerEdges[physical_.corner[t]];
        return -1;
    }
    bool CrosswiseIdentities(int e, int f) const {
        return s_.identity[Start(e)] == s_.identity[End(f)] && s_.identity[End(e)] == s_.identity[Start(f)];
    }

    void SecondPass() {
        std::vector<std::pair<int, int>> pairs;
        std::vector<int> used;
        for (const auto& group : groups_) {
            for (std::size_t g = 1; g < group.size(); ++g) {
                const int m = group[g];
                for (int kind : {kIncoming, kOutgoing}) {
                    pairs.clear();
                    used.clear();
                    walked_ = Set(m, kind);
                    for (const int e : walked_) {
                        if (!Boundary(e) || !Touches(e, m, kind) || Contains(used, e))
                            continue;
                        const int x = Far(e, m);
                        if (s_.identity[x] == x)
                            continue;
                        const int partner = FindPartner(e, m, x, kind, used);
                        if (partner < 0)
                            continue;
                        pairs.emplace_back(e, partner);
                        Insert(used, e);
                        Insert(used, partner);
                    }
                    // An earlier weld of the batch can join or merge what a later pair was tested on.
                    for (const auto& [e, f] : pairs)
                        if (Boundary(e) && Boundary(f) && CrosswiseIdentities(e, f) && CanWeldEdges(e, f))
                            WeldEdges(e, f);
                }
            }
        }
    }

    int FindPartner(int e, int m, int x, int kind, const std::vector<int>& used) {
        if (s_.physicalWorkingVertexCount != -1) {
            const int f = PhysicalPartner(e);
            if (f >= 0 && f != e && Boundary(f) && !Contains(used, f) && CrosswiseIdentities(e, f))
                return CanWeldEdges(e, f) ? f : -1;
        }
        const std::vector<int>* group = GroupOf(s_.identity[x]);
        if (!group)
            return -1;
        const int element = elements_[Record(e)[kFaceA]];
        for (const int y : *group) {
            if (y == x)
                continue;
            candidates_ = Set(y, kind);
            for (const int f : candidates_) {
                if (f == e || !Boundary(f) || !Touches(f, y, kind) ||
                    elements_[Record(f)[kFaceA]] != element || Contains(used, f) ||
                    s_.identity[Far(f, y)] != s_.identity[m])
                    continue;
                if (CanWeldEdges(e, f))
                    return f;
            }
        }
        return -1;
    }

    MeshState& s_;
    const HalfEdgeLists& lists_;
    HalfEdgeLists physical_;
    int scratch_ = -1;
    std::vector<int> slot_;
    std::deque<VertexSets> pool_;
    std::vector<std::vector<int>> groups_;
    std::vector<std::pair<int, int>> groupIndex_; // identity, group
    std::vector<int> elements_;
    std::vector<Change> log_;
    std::vector<int> far_, cornersOf_, work_, candidates_, before_, walked_;
};

} // namespace

void RestitchSplitEdges(MeshState& s, const HalfEdgeLists& lists) {
    Restitcher(s, lists).Run();
}

int BuildElements(const MeshState& s, std::vector<int>& elements) {
    // Faces joined through interior edges share a root: the smallest face of their element, found by
    // a union-find whose links always point to a smaller face, so the result does not depend on the
    // order in which threads join faces.
    const int faces = s.FaceCount();
    std::vector<int> parent(static_cast<std::size_t>(faces));
    ParallelFor(faces, [&](const Range& r) {
        for (int f = r.begin(); f != r.end(); ++f)
            parent[f] = f;
    });
    // With path halving: any ancestor is a valid parent, so racing halvings are harmless.
    const auto find = [&](int f) {
        for (int up = std::atomic_ref<int>(parent[f]).load(std::memory_order_relaxed); up != f;) {
            const int above = std::atomic_ref<int>(parent[up]).load(std::memory_order_relaxed);
            if (above != up)
                std::atomic_ref<int>(parent[f]).store(above, std::memory_order_relaxed);
            f = up;
            up = above;
        }
        return f;
    };
    ParallelFor(faces, [&](const Range& r) {
        for (int f = r.begin(); f != r.end(); ++f) {
            for (int k = s.offsets[f]; k < s.offsets[f + 1]; ++k) {
                const EdgeRecord& record = s.edges[s.cornerEdges[k]];
                if (record[kFaceA] == -1 || record[kFaceB] == -1)
                    continue;
                int a = find(record[kFaceA]), b = find(record[kFaceB]);
                while (a != b) {
                    if (a < b)
                        std::swap(a, b);
                    int expected = a;
                    if (std::atomic_ref<int>(parent[a]).compare_exchange_weak(expected, b,
                                                                              std::memory_order_relaxed))
                        break;
                    a = find(a);
                    b = find(b);
                }
            }
        }
    });
    // Element ids 0, 1, 2, ... in the order of their smallest faces.
    elements.resize(static_cast<std::size_t>(faces));
    ParallelFor(faces, [&](const Range& r) {
        for (int f = r.begin(); f != r.end(); ++f)
            elements[f] = find(f);
    });
    int count = 0;
    for (int f = 0; f < faces; ++f) {
        if (elements[f] == f)
            parent[f] = count++;
        elements[f] = elements[f] == f ? parent[f] : parent[elements[f]];
    }
    return count;
}

} // namespace ZarnSDK::topocheck
