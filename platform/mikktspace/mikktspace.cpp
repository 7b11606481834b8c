// Mikkelsen's tangent-space generation.
//
// The corners of every triangle (quads are split along the shorter texture diagonal) are welded to
// one index per distinct position, normal and texture coordinate. Each triangle gets first-order
// texture derivatives (the directions of increasing s and t) and an orientation flag. Corners that
// share a welded vertex and are connected through triangles of the same orientation form a group;
// within a group, the faces whose derivatives lie within the angular threshold of each other are
// averaged, weighted by the corner angle, after projection into the vertex normal's plane.
// Degenerate triangles borrow the result of a healthy triangle at the same vertex.

#include "platform/mikktspace/mikktspace.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace {

// The callbacks read and write vectors through a pointer to x, so x, y and z must stay first, in
// this order and with nothing between them.
struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
};
Vec3 operator*(float s, const Vec3& v) {
    return {s * v.x, s * v.y, s * v.z};
}
float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(const Vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
// Callers test NotZero beforehand, since a vector of length 0 would come out as NaN.
Vec3 Normalize(const Vec3& v) {
    return (1 / Length(v)) * v;
}
// Values below the smallest normal float count as zero, and so does NaN, whose comparison is
// false.
bool NotZero(float f) {
    return std::fabs(f) > FLT_MIN;
}
bool NotZero(const Vec3& v) {
    return NotZero(v.x) || NotZero(v.y) || NotZero(v.z);
}
// The part of v in the plane of unit normal n, made unit length where it is not zero.
Vec3 InPlane(const Vec3& v, const Vec3& n) {
    // Takes away the share of v along n: v = (1, 0, 1) with n = (0, 0, 1) leaves (1, 0, 0). Where
    // v is parallel to n nothing is left, and the zero vector is returned because it has no
    // direction to normalize.
    const Vec3 p = v - Dot(n, v) * n;
    return NotZero(p) ? Normalize(p) : p;
}

// kDegenerate means that two corners lie at the same position. kQuadOneDegenerate is set on both
// halves of a quad when exactly one of them is degenerate. kOrientPreserving starts as the sign of
// the texture area, but the other half of a quad or the first group joined can change it.
enum : int {
    kDegenerate = 1,
    kQuadOneDegenerate = 2,
    kGroupWithAny = 4, // no usable texture derivatives: joins any neighbouring group
    kOrientPreserving = 8,
};

struct Triangle {
    int neighbour[3] = {-1, -1, -1}; // across the edge from corner i to corner i + 1
    // One group per corner, -1 until assigned, since each corner belongs to a different vertex.
    int group[3] = {-1, -1, -1};
    // Unit directions of growing s and t, zero where none could be derived.
    Vec3 os, ot;
    float magS = 0, magT = 0;
    int face = 0;
    int flags = 0;
    // Index of the face's first corner in tspaces_; adding a corner number gives that corner's
    // entry.
    int tspaceOffset = 0;
    int corner[3] = {0, 0, 0}; // corner numbers within the face
};

struct Group {
    int vertex; // the welded vertex index the group is about
    bool orientPreserving;
    std::vector<int> faces;
};

// The defaults are what a corner reports when no group reaches it and no other corner lends it a
// result.
struct TSpace {
    Vec3 os{1, 0, 0};
    float magS = 1;
    Vec3 ot{0, 1, 0};
    float magT = 1;
    // How many triangles have written this entry: 0, 1, or 2 for a quad corner on the diagonal.
    int counter = 0;
    bool orient = false;
};

// Run calls the steps in a fixed order, because each relies on the one before: neighbours need
// welded indices and the final triangle order, groups need orientations and neighbours, and
// degenerate triangles copy from finished results. An instance is meant for a single run, as its
// vectors are filled and not cleared.
class Generator {
public:
    explicit Generator(const SMikkTSpaceContext* ctx) : ctx_(ctx), cb_(*ctx->m_pInterface) {}

    bool Run(float angularThreshold);

private:
    // Face 5, corner 2 gives 5 * 4 + 2 = 22; 22 >> 2 and 22 & 3 give the two back. Welding
    // replaces an index by that of an equal corner, so a welded index still names a real corner
    // and can be passed to Position, Normal and TexCoord.
    static int MakeIndex(int face, int corner) { return (face << 2) | corner; }

    Vec3 Position(int index) const {
        Vec3 v;
        cb_.m_getPosition(ctx_, &v.x, index >> 2, index & 3);
        return v;
    }
    Vec3 Normal(int index) const {
        Vec3 v;
        cb_.m_getNormal(ctx_, &v.x, index >> 2, index & 3);
        return v;
    }
    Vec3 TexCoord(int index) const {
        // The third component is the constant 1 and cancels out in the differences that are formed
        // later.
        float t[2] = {0, 0};
        cb_.m_getTexCoord(ctx_, t, index >> 2, index & 3);
        return {t[0], t[1], 1.0f};
    }

    void BuildTriangles(int faces);
    void Weld();
    void MarkDegenerates();
    void InitTriangles();
    float TexArea(int t) const;
    void BuildNeighbours();
    void BuildGroups();
    bool Assign(int tri, int group);
    void GenerateTSpaces(float thresholdCos);
    TSpace Evaluate(const std::vector<int>& faces, int vertex) const;
    void DegenerateEpilogue();

    const SMikkTSpaceContext* ctx_;
    const SMikkTSpaceInterface& cb_;
    std::vector<int> indices_; // three per triangle, welded after Weld()
    std::vector<Triangle> tris_;
    int good_ = 0; // healthy triangles come first
    std::vector<Group> groups_;
    std::vector<TSpace> tspaces_;
};

// Faces with other than three or four corners add no triangles and do not advance the offset; Run
// skips the same faces when it reports. A triangle, a quad and a triangle get the offsets 0, 3 and
// 7.
void Generator::BuildTriangles(int faces) {
    int offset = 0;
    for (int f = 0; f < faces; ++f) {
        const int verts = cb_.m_getNumVerticesOfFace(ctx_, f);
        if (verts != 3 && verts != 4)
            continue;
        // The halves of a quad are added one after the other. Later steps recognise a pair by two
        // neighbouring triangles with the same face number.
        const auto add = [&](int a, int b, int c) {
            Triangle t;
            t.face = f;
            t.tspaceOffset = offset;
            t.corner[0] = a;
            t.corner[1] = b;
            t.corner[2] = c;
            tris_.push_back(t);
            indices_.insert(indices_.end(), {MakeIndex(f, a), MakeIndex(f, b), MakeIndex(f, c)});
        };
        if (verts == 3) {
            add(0, 1, 2);
        } else {
            // Split along the shorter texture diagonal, or the shorter spatial one on a tie.
            const int i0 = MakeIndex(f, 0), i1 = MakeIndex(f, 1), i2 = MakeIndex(f, 2), i3 = MakeIndex(f, 3);
            const Vec3 t02 = TexCoord(i2) - TexCoord(i0), t13 = TexCoord(i3) - TexCoord(i1);
            const float d02 = Dot(t02, t02), d13 = Dot(t13, t13);
            bool diag02;
            if (d02 < d13) {
                diag02 = true;
            } else if (d13 < d02) {
                diag02 = false;
            } else {
                const Vec3 p02 = Position(i2) - Position(i0), p13 = Position(i3) - Position(i1);
                // If the spatial diagonals tie as well, as in a plain square, the split runs from
                // corner 0 to corner 2.
                diag02 = !(Dot(p13, p13) < Dot(p02, p02));
            }
            if (diag02) {
                add(0, 1, 2);
                add(0, 2, 3);
            } else {
                add(0, 1, 3);
                add(1, 2, 3);
            }
        }
        offset += verts;
    }
    tspaces_.assign(static_cast<std::size_t>(offset), TSpace());
}

// Corners with equal position, normal and texture coordinate share the index of the first of them.
void Generator::Weld() {
    struct Key {
        float v[8];
        bool operator==(const Key& o) const {
            for (int k = 0; k < 8; ++k)
                if (!(v[k] == o.v[k]))
                    return false;
            return true;
        }
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = 1469598103934665603ull;
            for (float f : k.v) {
                if (f == 0)
                    f = 0; // -0 and +0 compare equal and must hash alike
                std::uint32_t bits;
                std::memcpy(&bits, &f, sizeof bits);
                h = (h ^ bits) * 1099511628211ull;
            }
            return h;
        }
    };
    // Maps each distinct corner to the index under which it was first met.
    std::unordered_map<Key, int, Hash> first;
    for (int& index : indices_) {
        const Vec3 p = Position(index), n = Normal(index), t = TexCoord(index);
        const Key key{{p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y}};
        if (!(key == key))
            continue; // NaN never equals anything
        // emplace leaves an existing entry alone and returns it, so later equal corners take over
        // the first index. Corners with NaN were skipped above and keep their own.
        index = first.emplace(key, index).first->second;
    }
}

// Compares positions exactly, so a thin triangle with three distinct corners is not degenerate. It
// also moves the degenerate triangles to the end, which lets the later steps work on the range
// below good_ alone.
void Generator::MarkDegenerates() {
    const int total = static_cast<int>(tris_.size());
    for (int t = 0; t < total; ++t) {
        const Vec3 p0 = Position(indices_[3 * t]), p1 = Position(indices_[3 * t + 1]),
                   p2 = Position(indices_[3 * t + 2]);
        if (p0 == p1 || p0 == p2 || p1 == p2)
            tris_[t].flags |= kDegenerate;
    }
    // Must run before the reordering, while the halves of each quad still lie side by side.
    for (int t = 0; t + 1 < total;) {
        if (tris_[t].face == tris_[t + 1].face) {
            if (((tris_[t].flags ^ tris_[t + 1].flags) & kDegenerate) != 0) {
                tris_[t].flags |= kQuadOneDegenerate;
                tris_[t + 1].flags |= kQuadOneDegenerate;
            }
            t += 2;
        } else {
            ++t;
        }
    }
    // Healthy triangles first, in their order.
    std::vector<int> order(tris_.size());
    for (int t = 0; t < total; ++t)
        order[t] = t;
    // The order within each part has to be kept, so that two healthy halves of a quad remain
    // neighbours for InitTriangles.
    std::stable_partition(order.begin(), order.end(), [&](int t) { return !(tris_[t].flags & kDegenerate); });
    std::vector<Triangle> tris(tris_.size());
    std::vector<int> indices(indices_.size());
    for (int k = 0; k < total; ++k) {
        tris[k] = tris_[order[k]];
        std::copy_n(indices_.begin() + 3 * order[k], 3, indices.begin() + 3 * k);
    }
    tris_.swap(tris);
    indices_.swap(indices);
    good_ = static_cast<int>(std::count_if(tris_.begin(), tris_.end(),
                                           [](const Triangle& t) { return !(t.flags & kDegenerate); }));
}

// Twice the area in texture space, which is enough for comparing two triangles.
float Generator::TexArea(int t) const {
    const Vec3 t1 = TexCoord(indices_[3 * t]), t2 = TexCoord(indices_[3 * t + 1]),
               t3 = TexCoord(indices_[3 * t + 2]);
    const float a = (t2.x - t1.x) * (t3.y - t1.y) - (t2.y - t1.y) * (t3.x - t1.x);
    return std::fabs(a);
}

void Generator::InitTriangles() {
    for (int f = 0; f < good_; ++f) {
        Triangle& tri = tris_[f];
        // Every triangle starts without usable derivatives, and the flag is cleared only once both
        // magnitudes have proved usable.
        tri.flags |= kGroupWithAny;
        const Vec3 v1 = Position(indices_[3 * f]), v2 = Position(indices_[3 * f + 1]),
                   v3 = Position(indices_[3 * f + 2]);
        const Vec3 t1 = TexCoord(indices_[3 * f]), t2 = TexCoord(indices_[3 * f + 1]),
                   t3 = TexCoord(indices_[3 * f + 2]);
        const float t21x = t2.x - t1.x, t21y = t2.y - t1.y, t31x = t3.x - t1.x, t31y = t3.y - t1.y;
        const Vec3 d1 = v2 - v1, d2 = v3 - v1;
        const float signedArea = t21x * t31y - t21y * t31x;
        // Solves the two edge equations for the directions of s and t, still scaled by the signed
        // area. With edges (1, 0, 0) and (0, 1, 0) and texture edges (2, 0) and (0, 2), the area
        // is 4, os is (2, 0, 0) and ot is (0, 2, 0).
        const Vec3 os = (t31y * d1) - (t21y * d2);
        const Vec3 ot = (-t31x * d1) + (t21x * d2);
        if (signedArea > 0)
            tri.flags |= kOrientPreserving;
        if (NotZero(signedArea)) {
            const float area = std::fabs(signedArea);
            const float lenOs = Length(os), lenOt = Length(ot);
            // Dividing by a negative area would flip both directions; the sign does the same here.
            // In a texture mirrored in s, the direction of s therefore points the other way.
            const float sign = (tri.flags & kOrientPreserving) ? 1.0f : -1.0f;
            if (NotZero(lenOs))
                tri.os = (sign / lenOs) * os;
            if (NotZero(lenOt))
                tri.ot = (sign / lenOt) * ot;
            // Distance in space per unit of texture. In the example above it is 2 / 4 = 0.5, as
            // one unit of s covers half of the edge of length 1.
            tri.magS = lenOs / area;
            tri.magT = lenOt / area;
            if (NotZero(tri.magS) && NotZero(tri.magT))
                tri.flags &= ~kGroupWithAny;
        }
    }
    // The two halves of a healthy quad take one orientation: that of the larger texture area, or of
    // the first half when the second has no usable derivatives.
    for (int t = 0; t + 1 < good_;) {
        Triangle& a = tris_[t];
        Triangle& b = tris_[t + 1];
        if (a.face != b.face) {
            ++t;
            continue;
        }
        if (!((a.flags | b.flags) & kDegenerate) && ((a.flags ^ b.flags) & kOrientPreserving)) {
            // With texture areas of 0.2 and 0.6 the first half takes over the orientation of the
            // second. Without a common orientation the halves could not join the same group at the
            // corners they share.
            const bool keepFirst = (b.flags & kGroupWithAny) || TexArea(t) >= TexArea(t + 1);
            Triangle& from = keepFirst ? a : b;
            Triangle& to = keepFirst ? b : a;
            to.flags = (to.flags & ~kOrientPreserving) | (from.flags & kOrientPreserving);
        }
        t += 2;
    }
}

// Each edge is stored with its smaller index first, so that both triangles beside it produce the
// same key and end up next to each other after sorting.
void Generator::BuildNeighbours() {
    struct Edge {
        int i0, i1, f;
    };
    std::vector<Edge> edges;
    edges.reserve(3 * static_cast<std::size_t>(good_));
    for (int f = 0; f < good_; ++f)
        for (int i = 0; i < 3; ++i) {
            const int a = indices_[3 * f + i], b = indices_[3 * f + (i < 2 ? i + 1 : 0)];
            edges.push_back({std::min(a, b), std::max(a, b), f});
        }
    // The triangle number breaks ties, which makes the pairing repeatable when more than two
    // triangles meet at an edge.
    std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
        return x.i0 != y.i0 ? x.i0 < y.i0 : x.i1 != y.i1 ? x.i1 < y.i1 : x.f < y.f;
    });
    // The edge number of {e0, e1} in triangle f and its two ends in the triangle's own order.
    const auto edgeOf = [&](int f, int e0, int e1, int& first, int& second) {
        // Relies on the three indices being distinct, which holds for healthy triangles because
        // their positions differ.
        const int* v = &indices_[3 * f];
        if (v[0] == e0 || v[0] == e1) {
            if (v[1] == e0 || v[1] == e1) {
                first = v[0];
                second = v[1];
                return 0;
            }
            first = v[2];
            second = v[0];
            return 2;
        }
        first = v[1];
        second = v[2];
        return 1;
    };
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        int a0, a1;
        const int edgeA = edgeOf(e.f, e.i0, e.i1, a0, a1);
        // Already paired by an earlier edge of the list. A side has at most one neighbour, so
        // further triangles at the same edge have to pair among themselves.
        if (tris_[e.f].neighbour[edgeA] != -1)
            continue;
        // A neighbour runs along the same edge in the opposite direction.
        for (std::size_t j = i + 1; j < edges.size() && edges[j].i0 == e.i0 && edges[j].i1 == e.i1; ++j) {
            int b0, b1;
            // The ends are taken in swapped order, so equality below means opposite directions:
            // triangle (0, 1, 2) runs from 1 to 2 and (2, 1, 3) from 2 to 1, and they match.
            // Triangle (1, 2, 3) runs from 1 to 2 as well and does not.
            const int edgeB = edgeOf(edges[j].f, edges[j].i0, edges[j].i1, b1, b0);
            if (a0 == b0 && a1 == b1 && tris_[edges[j].f].neighbour[edgeB] == -1) {
                tris_[e.f].neighbour[edgeA] = edges[j].f;
                tris_[edges[j].f].neighbour[edgeB] = e.f;
                break;
            }
        }
    }
}

// Adds `tri` and, through its two edges at the group's vertex, its neighbours to the group, as far as
// orientation allows. A triangle without derivatives takes the orientation of the first group it
// joins.
bool Generator::Assign(int start, int g) {
    // An explicit stack replaces recursion, so a vertex with very many triangles cannot exhaust
    // the call stack.
    std::vector<int> stack{start};
    while (!stack.empty()) {
        const int t = stack.back();
        stack.pop_back();
        Triangle& tri = tris_[t];
        Group& group = groups_[g];
        const int* v = &indices_[3 * t];
        // The corner at which this triangle touches the group's vertex. One that is already
        // assigned ends the walk there, which also stops it in a closed fan.
        const int i = v[0] == group.vertex ? 0 : v[1] == group.vertex ? 1 : v[2] == group.vertex ? 2 : -1;
        if (i < 0 || tri.group[i] != -1)
            continue;
        // Only while no corner has a group yet; afterwards the orientation is fixed, as groups at
        // the other corners depend on it.
        if ((tri.flags & kGroupWithAny) && tri.group[0] == -1 && tri.group[1] == -1 && tri.group[2] == -1)
            tri.flags = (tri.flags & ~kOrientPreserving) | (group.orientPreserving ? kOrientPreserving : 0);
        if (((tri.flags & kOrientPreserving) != 0) != group.orientPreserving)
            continue;
        group.faces.push_back(t);
        tri.group[i] = g;
        // The left neighbour is searched completely before the right one.
        const int left = tri.neighbour[i], right = tri.neighbour[i > 0 ? i - 1 : 2];
        // The last one pushed is taken first, so the right neighbour goes on the stack before the
        // left.
        if (right >= 0)
            stack.push_back(right);
        if (left >= 0)
            stack.push_back(left);
    }
    return true;
}

void Generator::BuildGroups() {
    for (int f = 0; f < good_; ++f)
        for (int i = 0; i < 3; ++i) {
            Triangle& tri = tris_[f];
            // A triangle without derivatives cannot start a group, having no orientation of its
            // own to give; it can only be drawn in by Assign.
            if ((tri.flags & kGroupWithAny) || tri.group[i] != -1)
                continue;
            const int g = static_cast<int>(groups_.size());
            // The starting triangle is entered at once and marked below, before the walk, so a
            // closed fan that leads back to it does not add it twice.
            groups_.push_back({indices_[3 * f + i], (tri.flags & kOrientPreserving) != 0, {f}});
            tri.group[i] = g;
            const int left = tri.neighbour[i], right = tri.neighbour[i > 0 ? i - 1 : 2];
            if (left >= 0)
                Assign(left, g);
            if (right >= 0)
                Assign(right, g);
        }
}

// Averages the derivatives of the given faces at one vertex, each weighted by its angle there.
// Faces with angles of 90 and 45 degrees count 2 to 1: magnitudes 2 and 5 give (2 * 2 + 5) / 3 =
// 3.
TSpace Generator::Evaluate(const std::vector<int>& faces, int vertex) const {
    TSpace res;
    res.os = res.ot = Vec3();
    res.magS = res.magT = 0;
    float angleSum = 0;
    for (const int f : faces) {
        const Triangle& tri = tris_[f];
        // Members without derivatives receive the result but add nothing to it.
        if (tri.flags & kGroupWithAny)
            continue;
        const int* v = &indices_[3 * f];
        const int i = v[0] == vertex ? 0 : v[1] == vertex ? 1 : 2;
        const Vec3 n = Normal(v[i]);
        const Vec3 os = InPlane(tri.os, n), ot = InPlane(tri.ot, n);
        const Vec3 p0 = Position(v[i > 0 ? i - 1 : 2]), p1 = Position(v[i]),
                   p2 = Position(v[i < 2 ? i + 1 : 0]);
        // The edges are flattened into the normal's plane first, so the angle is measured around
        // the normal.
        const Vec3 e1 = InPlane(p0 - p1, n), e2 = InPlane(p2 - p1, n);
        // Rounding can push the product of two unit vectors slightly past 1, where acos would
        // return NaN.
        const float angle = static_cast<float>(std::acos(std::clamp(Dot(e1, e2), -1.0f, 1.0f)));
        res.os = res.os + angle * os;
        res.ot = res.ot + angle * ot;
        res.magS += angle * tri.magS;
        res.magT += angle * tri.magT;
        angleSum += angle;
    }
    if (NotZero(res.os))
        res.os = Normalize(res.os);
    if (NotZero(res.ot))
        res.ot = Normalize(res.ot);
    // With no angle at all the sums stay 0 and are not divided by 0.
    if (angleSum > 0) {
        res.magS /= angleSum;
        res.magT /= angleSum;
    }
    return res;
}

// Leaves counter and orient at their defaults; GenerateTSpaces sets both after the call.
TSpace Average(const TSpace& a, const TSpace& b) {
    TSpace r;
    // Equal inputs are passed on bit for bit, without the rounding of another normalization.
    if (a.magS == b.magS && a.magT == b.magT && a.os == b.os && a.ot == b.ot) {
        r.magS = a.magS;
        r.magT = a.magT;
        r.os = a.os;
        r.ot = a.ot;
    } else {
        r.magS = 0.5f * (a.magS + b.magS);
        r.magT = 0.5f * (a.magT + b.magT);
        r.os = a.os + b.os;
        r.ot = a.ot + b.ot;
        if (NotZero(r.os))
            r.os = Normalize(r.os);
        if (NotZero(r.ot))
            r.ot = Normalize(r.ot);
    }
    return r;
}

// Each face collects the members of its group that lie within the threshold of itself, so
// neighbouring faces can have different sets. With directions at 0, 40 and 80 degrees and a
// threshold of 60, the first face uses two members, the middle one all three and the last one two.
void Generator::GenerateTSpaces(float thresholdCos) {
    for (const Group& group : groups_) {
        std::vector<std::vector<int>> subgroups;
        std::vector<TSpace> subTSpaces;
        for (const int f : group.faces) {
            const int* v = &indices_[3 * f];
            const int index = v[0] == group.vertex ? 0 : v[1] == group.vertex ? 1 : 2;
            const Vec3 n = Normal(v[index]);
            const Vec3 os = InPlane(tris_[f].os, n), ot = InPlane(tris_[f].ot, n);
            std::vector<int> members;
            for (const int t : group.faces) {
                const Vec3 os2 = InPlane(tris_[t].os, n), ot2 = InPlane(tris_[t].ot, n);
                const bool any = ((tris_[f].flags | tris_[t].flags) & kGroupWithAny) != 0;
                const bool sameFace = tris_[f].face == tris_[t].face;
                // Both directions have to pass, s as well as t. A face without derivatives matches
                // the whole group, and the halves of a quad match each other whatever their angle.
                if (any || sameFace || (Dot(os, os2) > thresholdCos && Dot(ot, ot2) > thresholdCos))
                    members.push_back(t);
            }
            // Sorted sets can be compared directly, so faces with the same members share one
            // evaluated result and end up with identical values.
            std::sort(members.begin(), members.end());
            std::size_t l = 0;
            while (l < subgroups.size() && subgroups[l] != members)
                ++l;
            if (l == subgroups.size()) {
                subTSpaces.push_back(Evaluate(members, group.vertex));
                subgroups.push_back(std::move(members));
            }
            TSpace& out = tspaces_[tris_[f].tspaceOffset + tris_[f].corner[index]];
            // The second write to an entry comes from the other half of a quad, at a corner on the
            // diagonal, and is averaged with the first.
            if (out.counter == 1) {
                out = Average(out, subTSpaces[l]);
                out.counter = 2;
            } else {
                out = subTSpaces[l];
                out.counter = 1;
            }
            out.orient = group.orientPreserving;
        }
    }
}

// Runs after GenerateTSpaces because it copies finished entries, orientation included. Corners
// that find no healthy source keep the default tangent space.
void Generator::DegenerateEpilogue() {
    const int total = static_cast<int>(tris_.size());
    for (int t = good_; t < total; ++t) {
        // The healthy half of the same quad supplies these corners; the one it does not use is
        // filled by the loop below.
        if (tris_[t].flags & kQuadOneDegenerate)
            continue;
        for (int i = 0; i < 3; ++i) {
            const auto end = indices_.begin() + 3 * good_;
            // Only the indices of healthy triangles are searched. A hit at position 7 means
            // triangle 7 / 3 = 2 and its corner 7 % 3 = 1.
            const auto it = std::find(indices_.begin(), end, indices_[3 * t + i]);
            if (it == end)
                continue;
            const int j = static_cast<int>(it - indices_.begin());
            const Triangle& src = tris_[j / 3];
            tspaces_[tris_[t].tspaceOffset + tris_[t].corner[i]] =
                tspaces_[src.tspaceOffset + src.corner[j % 3]];
        }
    }
    // The corner of a quad that only its degenerate half used copies a corner at the same position.
    for (int t = 0; t < good_; ++t) {
        const Triangle& tri = tris_[t];
        if (!(tri.flags & kQuadOneDegenerate))
            continue;
        // One bit per corner in use: corners 0, 1 and 3 give 1 + 2 + 8 = 11, where the bit 4 is
        // absent, so corner 2 is the missing one.
        const int used = (1 << tri.corner[0]) | (1 << tri.corner[1]) | (1 << tri.corner[2]);
        const int missing = !(used & 2) ? 1 : !(used & 4) ? 2 : !(used & 8) ? 3 : 0;
        const Vec3 dst = Position(MakeIndex(tri.face, missing));
        // The two equal corners of the degenerate half cannot both lie on the diagonal, or this
        // half would be degenerate too, so the missing corner shares its position with one of
        // them.
        for (int i = 0; i < 3; ++i)
            if (Position(MakeIndex(tri.face, tri.corner[i])) == dst) {
                tspaces_[tri.tspaceOffset + missing] = tspaces_[tri.tspaceOffset + tri.corner[i]];
                break;
            }
    }
}

bool Generator::Run(float angularThreshold) {
    const int faces = cb_.m_getNumFaces(ctx_);
    // Face numbers share an int with two bits of corner number.
    if (faces <= 0 || faces > (1 << 29))
        return false;
    BuildTriangles(faces);
    if (tris_.empty())
        return false;
    Weld();
    MarkDegenerates();
    InitTriangles();
    BuildNeighbours();
    BuildGroups();
    const float thresholdCos =
        static_cast<float>(std::cos((angularThreshold * std::numbers::pi_v<float>) / 180.0f));
    GenerateTSpaces(thresholdCos);
    DegenerateEpilogue();

    // k runs in step with the offsets set by BuildTriangles, which is why the same faces are
    // skipped here. The bound on k guards against a callback that reports more corners than it did
    // the first time.
    std::size_t k = 0;
    for (int f = 0; f < faces; ++f) {
        const int verts = cb_.m_getNumVerticesOfFace(ctx_, f);
        if (verts != 3 && verts != 4)
            continue;
        for (int i = 0; i < verts && k < tspaces_.size(); ++i, ++k) {
            const TSpace& ts = tspaces_[k];
            // Either setter may be null, and with both present each corner is reported twice. The
            // basic form gets the orientation as a sign of 1 or -1.
            if (cb_.m_setTSpaceBasic)
                cb_.m_setTSpaceBasic(ctx_, &ts.os.x, ts.orient ? 1.0f : -1.0f, f, i);
            if (cb_.m_setTSpace)
                cb_.m_setTSpace(ctx_, &ts.os.x, &ts.ot.x, ts.magS, ts.magT, ts.orient, f, i);
        }
    }
    return true;
}

} // namespace

tbool genTangSpaceDefault(const SMikkTSpaceContext* pContext) {
    // The widest threshold, so within a group only an exactly opposite direction keeps two faces
    // apart.
    return genTangSpace(pContext, 180.0f);
}

tbool genTangSpace(const SMikkTSpaceContext* pContext, const float fAngularThreshold) {
    if (!pContext || !pContext->m_pInterface)
        return 0;
    const SMikkTSpaceInterface& cb = *pContext->m_pInterface;
    // All five reading callbacks are required, but one of the two setters is enough. The checks
    // come before the Generator is built, because its constructor already dereferences the
    // interface.
    if (!cb.m_getNumFaces || !cb.m_getNumVerticesOfFace || !cb.m_getPosition || !cb.m_getNormal ||
        !cb.m_getTexCoord || (!cb.m_setTSpaceBasic && !cb.m_setTSpace))
        return 0;
    Generator gen(pContext);
    return gen.Run(fAngularThreshold) ? 1 : 0;
}
