/*
 * Gives each vertex its bone weights by solving a heat-balance system over the mesh surface. Bones
 * become sources, a leaf joint's point or a segment from parent to child, and each vertex tests
 * against an octree of triangles whether it sees its nearest ones. Distances and sightings set the
 * heat term of a symmetric matrix of cotangent weights, factored once and solved for all sources
 * together. The solutions are then added up by joint, cut to the influence limit and normalised.
 * Bind reads unit normals, neighbours and vertex triangles, so the mesh must have been prepared
 * for the heat map.
 */
#include "meshtools/weightkit/binding/sparse_cholesky.h"
#include "meshtools/weightkit/binding/strategies.h"
#include "meshtools/weightkit/binding/weight_lists.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <numeric>

namespace ZarnSDK::shapecoreBind::Algorithm {

namespace C = Collision;

namespace {

// Serves both as the child of a leaf source and as the answer of opposite when no triangle lies on
// that side of an edge.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Whether a segment crosses any triangle of the tree; the first crossing ends the walk. Only crossings
// strictly between the ends count, not those of the whole line: the line through a vertex meets the
// vertex's own triangles at their shared corner, where rounding alone decides the sign test (it hid a
// third of the visible pairs of CGAL's bunny), and it meets triangles beyond the bone.
class SegmentIntersector : public C::IOctreeConstVisitor {
public:
    explicit SegmentIntersector(const C::Segment& segment) : segment_(segment) {}
    void visit(const C::Octant& octant) override {
        // Octants the segment does not touch are dropped with everything below them, and after a
        // hit the remaining siblings return here at once.
        if (hit_ || !C::overlaps(segment_, octant.box()))
            return;
        if (!octant.isLeaf()) {
            for (const auto& child : octant.children())
                child->accept(*this);
            return;
        }
        for (const C::IOctreeElement* e : octant.elements()) {
            // A triangle in several leaves is tested once.
            const auto at = std::lower_bound(tested_.begin(), tested_.end(), e);
            if (at != tested_.end() && *at == e)
                continue;
            // Inserting at the position lower_bound found keeps the list sorted for the next
            // search.
            tested_.insert(at, e);
            // The cast relies on this octree holding triangles only, which is all that Bind
            // inserts.
            if (C::crosses(segment_, static_cast<const C::OctreeElement<C::Triangle>*>(e)->value)) {
                hit_ = true;
                return;
            }
        }
    }
    bool hit() const { return hit_; }

private:
    // Held by reference, so the segment has to outlive the intersector; Bind keeps it in a named
    // local for that reason.
    const C::Segment& segment_;
    std::vector<const C::IOctreeElement*> tested_; // sorted
    bool hit_ = false;
};

struct Source {
    std::uint32_t joint; // the owning joint
    std::uint32_t child; // kNone for a leaf point
};

// Parts of the surface that share triangle edges.
std::vector<std::uint32_t> Components(size_t vertices, const std::vector<BindTriangle>& triangles,
                                      const std::vector<bool>& usable) {
    std::vector<std::uint32_t> parent(vertices);
    std::iota(parent.begin(), parent.end(), 0u);
    const auto root = [&](std::uint32_t v) {
        // Each step also points v at its grandparent, which shortens the chain for later lookups.
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    for (size_t t = 0; t < triangles.size(); ++t) {
        if (!usable[t])
            continue;
        // Roots are looked up again for the second merge because the first may have changed them.
        // If all three corners already share a root, it is merely pointed at itself and no cycle
        // forms.
        const auto a = root(triangles[t].a), b = root(triangles[t].b), c = root(triangles[t].c);
        parent[b] = a;
        parent[root(c)] = root(a);
    }
    for (std::uint32_t v = 0; v < vertices; ++v)
        parent[v] = root(v);
    return parent;
}

// Octree depth from the triangle count: a few triangles per leaf. The visibility answers do not
// depend on it, only the time they take.
unsigned OctreeDepth(size_t triangles) {
    // Three bits of the count add one level, as each level splits a box into eight: 1000 triangles
    // have bit width 10, so the depth is 10 / 3 + 1 = 4.
    const unsigned bits = unsigned(std::bit_width(triangles));
    return std::clamp(bits / 3 + 1, 1u, 10u);
}

} // namespace

WeightLists HeatmapBind::Bind(const BindMesh& mesh, BindSkeleton& skeleton, const IBindOptions* options,
                              IProgress* progress) {
    const auto* o = dynamic_cast<const HeatmapOptions*>(options);
    const size_t nv = mesh.vertices.size(), nt = mesh.triangles.size();
    // buildAdjacency leaves its tables unsized for a mesh without vertices or triangles, so such a
    // mesh must not reach the code below that indexes them.
    if (!o || skeleton.jointCount() == 0 || nv == 0 || nt == 0)
        return {};
    const auto position = [&](std::uint32_t v) { return widen(mesh.vertices[v].position); };

    // Slivers take no part: no area, no cotangent weights, no visibility blocking.
    std::vector<double> areas(nt, 0.0);
    std::vector<bool> usable(nt, false);
    for (size_t t = 0; t < nt; ++t) {
        const BindTriangle& tri = mesh.triangles[t];
        const Point3 e1 = mesh.vertices[tri.b].position - mesh.vertices[tri.a].position;
        const Point3 e2 = mesh.vertices[tri.c].position - mesh.vertices[tri.a].position;
        const C::Point c = glm::cross(widen(e1), widen(e2));
        const double area = glm::length(c) / 2.0;
        // The floor is absolute and so depends on the mesh being scaled to the unit box: a right
        // triangle with legs of 1e-5 has area 5e-11 and is left out, one with legs of 2e-5 has
        // 2e-10 and stays.
        if (glm::dot(c, c) > 0.0 && area >= 1e-10) {
            areas[t] = area;
            usable[t] = true;
        }
    }

    progress->begin("Computing Heatmap weights ... ", 6, 0);
    progress->update(0);
    C::Octree octree;
    if (!progress->isCancelled()) {
        octree.setBounds(mesh.bounds);
        for (size_t t = 0; t < nt; ++t) {
            if (!usable[t])
                continue;
            const BindTriangle& tri = mesh.triangles[t];
            octree.insert(std::make_unique<C::OctreeElement<C::Triangle>>(
                C::Triangle(position(tri.a), position(tri.b), position(tri.c))));
        }
        octree.build(0, OctreeDepth(nt));
    }
    progress->update(1);

    std::vector<Source> sources;
    if (!progress->isCancelled()) {
        std::vector<Source> segments;
        std::vector<bool> parent(size_t(skeleton.jointCount()), false);
        // For a chain 0 -> 1 -> 2 the segments are {0, 1} and {1, 2}, and only joint 2 is no
        // parent, so the sources become {2, kNone}, {0, 1}, {1, 2}. Every joint is either a parent
        // or a leaf, so at least one source exists.
        for (int i = 0; i < skeleton.jointCount(); ++i) {
            const int p = skeleton.parentIndex(i);
            if (p != -1) {
                segments.push_back({std::uint32_t(p), std::uint32_t(i)});
                parent[size_t(p)] = true;
            }
        }
        for (int i = 0; i < skeleton.jointCount(); ++i) {
            if (!parent[size_t(i)])
                sources.push_back({std::uint32_t(i), kNone});
        }
        sources.insert(sources.end(), segments.begin(), segments.end());
    }
    const size_t n = sources.size();

    const C::AABB& root = octree.box();
    // Five percent of half the box diagonal: about 0.0433 for a cube of side 1.
    const double offset =
        root.isEmpty() ? 0.0 : double(float(0.05000000074505806 * glm::length((root.hi - root.lo) / 2.0)));
    for (int j = 0; j < skeleton.jointCount(); ++j) {
        for (size_t v = 0; v < nv; ++v) {
            // A joint exactly on a vertex is pushed inwards, against the normal, and the caller's
            // skeleton keeps the change. The position is read afresh for each vertex, so a second
            // vertex at the same spot no longer matches once the joint has moved.
            if (position(std::uint32_t(v)) == skeleton.position(j)) {
                const double away = double(float(offset) * -1.0f);
                skeleton.setPosition(j, skeleton.position(j) + widen(mesh.vertices[v].normal) * away);
            }
        }
    }

    const auto segmentOf = [&](const Source& s) {
        return C::Segment(skeleton.position(int(s.joint)), skeleton.position(int(s.child)));
    };
    std::vector<std::vector<double>> distances(nv, std::vector<double>(n, -1.0));
    // One row per vertex also matters for the threads: vector<bool> packs its flags, so writing
    // neighbouring flags of a single shared vector from two threads would be a data race.
    std::vector<std::vector<bool>> visible(nv, std::vector<bool>(n, false));
    const double k = o->falloff;
    bool measured = false;
    if (!progress->isCancelled()) {
        measured = true;
        // Dynamic chunks: what a vertex costs depends on how many visibility queries it makes.
#pragma omp parallel for schedule(dynamic, 64) num_threads(bindThreads())
        for (long v = 0; v < long(nv); ++v) {
            const C::Point p = position(std::uint32_t(v));
            const C::Point normal = widen(mesh.vertices[size_t(v)].normal);
            auto& d = distances[size_t(v)];
            double m = std::numeric_limits<double>::infinity();
            for (size_t j = 0; j < n; ++j) {
                const double e = sources[j].child == kNone
                                     ? glm::length(skeleton.position(int(sources[j].joint)) - p)
                                     : segmentOf(sources[j]).distanceTo(p);
                // Blends the distance with its square: for e = 0.4, k = 0 gives 0.4, k = 0.5 gives
                // 0.28 and k = 1 gives 0.16.
                d[j] = e + k * (e * e - e);
                m = std::min(m, d[j]);
            }
            // The margin lets sources that differ only by rounding count as equally near, such as
            // two segments whose closest point is the joint they share.
            const double threshold = m * 1.0001;
            for (size_t j = 0; j < n; ++j) {
                if (!(d[j] <= threshold))
                    continue;
                C::Point target = sources[j].child == kNone ? skeleton.position(int(sources[j].joint))
                                                            : segmentOf(sources[j]).closestPoint(p);
                // A target on the vertex itself has no direction, so it is moved inwards first. If
                // the normal is zero it stays put, u becomes NaN, and the comparison below is
                // false: the source counts as unseen.
                if (target == p)
                    target -= normal * offset;
                const C::Point u = (p - target) / glm::length(p - target);
                // Both vectors have unit length, so 0.5 means within 60 degrees: the bone must lie
                // behind the surface as seen from outside. This cheap test also saves the octree
                // walk for the rest.
                if (glm::dot(u, normal) > 0.5) {
                    const C::Segment ray(p, target);
                    SegmentIntersector intersector(ray);
                    octree.accept(intersector);
                    visible[size_t(v)][j] = !intersector.hit();
                }
            }
        }
    }
    // The rows still hold their -1 filler after a skipped measurement, which the steps below would
    // take for distances.
    if (!measured) {
        progress->end();
        return {};
    }

    // A vertex of no usable triangle is a part of its own: a unit row that takes its nearest source.
    std::vector<bool> lone(nv, true);
    std::vector<double> area(nv, 0.0);
    for (size_t t = 0; t < nt; ++t) {
        if (!usable[t])
            continue;
        for (int c = 0; c < 3; ++c) {
            lone[mesh.triangles[t][c]] = false;
            area[mesh.triangles[t][c]] += areas[t];
        }
    }
    const auto nearest = [&](size_t v, size_t j) {
        const auto& d = distances[v];
        return d[j] <= *std::min_element(d.begin(), d.end()) * 1.0001;
    };
    // A part that sees no source would leave its block of the system singular: it takes its nearest
    // sources as seen.
    {
        // Parts are judged as a whole, because one vertex that sees a source is enough to feed
        // heat to all vertices joined to it by edges.
        const auto part = Components(nv, mesh.triangles, usable);
        std::vector<bool> partSees(nv, false);
        for (size_t v = 0; v < nv; ++v) {
            if (std::find(visible[v].begin(), visible[v].end(), true) != visible[v].end())
                partSees[part[v]] = true;
        }
        for (size_t v = 0; v < nv; ++v) {
            if (partSees[part[v]] || lone[v])
                continue;
            for (size_t j = 0; j < n; ++j)
                visible[v][j] = nearest(v, j);
        }
    }

    progress->update(2);
    WeightLists w;
    if (!progress->isCancelled()) {
        // The third corner of the last usable triangle that winds a -> b, found among a's triangles.
        const auto opposite = [&](std::uint32_t a, std::uint32_t b) {
            std::uint32_t found = kNone;
            for (const std::uint32_t t : mesh.vertexTriangles[a]) {
                if (!usable[t])
                    continue;
                const BindTriangle& tri = mesh.triangles[t];
                for (int c = 0; c < 3; ++c) {
                    if (tri[c] == a && tri[(c + 1) % 3] == b)
                        found = tri[(c + 2) % 3];
                }
            }
            return found;
        };
        LowerRows rows(nv);
        std::vector<double> heat(nv, 0.0);
        std::vector<std::uint32_t> closest(nv, 0);
#pragma omp parallel for schedule(static) num_threads(bindThreads())
        for (long lv = 0; lv < long(nv); ++lv) {
            const auto v = std::uint32_t(lv);
            const auto& d = distances[v];
            std::uint32_t best = 0;
            for (std::uint32_t j = 1; j < n; ++j) {
                if (d[j] < d[best])
                    best = j;
            }
            closest[v] = best;
            const double dmin = d[best];
            // A vertex on a bone would divide by zero; it gets the heat of a tiny distance instead.
            const double square = std::max(dmin * dmin, 1e-24);
            // Each seen source within the margin adds its share: with dmin = 0.1, one gives a heat
            // of 100 and two give 200.
            for (size_t j = 0; j < n; ++j) {
                if (visible[v][j] && d[j] <= dmin * 1.0001)
                    heat[v] += 1.0 / square;
            }
            auto& row = rows[v];
            if (lone[v]) {
                // The unit row makes the solution equal to the right-hand side, which is 1 for a
                // nearest source and 0 otherwise.
                row.emplace_back(int(v), 1.0);
                continue;
            }
            double sum = 0.0;
            const C::Point pv = position(v);
            for (const std::uint32_t nb : mesh.vertexNeighbours[v]) {
                const auto cot = [&](std::uint32_t from, std::uint32_t to) {
                    // The corner facing the edge; inside this lambda o hides the options. A border
                    // edge has a triangle on one side only, and the other side adds 0.
                    const std::uint32_t o = opposite(from, to);
                    if (o == kNone)
                        return 0.0;
                    const C::Point po = position(o);
                    const C::Point a = pv - po, b = position(nb) - po;
                    const double cross = glm::length(glm::cross(a, b));
                    // The cotangent of the angle at the facing corner: 0 for a right angle, 1 for
                    // 45 degrees, negative for an obtuse one.
                    return cross > 0.0 ? glm::dot(a, b) / cross : 0.0;
                };
                const double weight = cot(v, nb) + cot(nb, v);
                sum += weight;
                // The weight is the same seen from either end, so only the lower half is stored:
                // the edge 3-5 goes into row 5 and not into row 3.
                if (int(nb) <= int(v))
                    row.emplace_back(int(nb), -weight);
            }
            // Counting both halves, the edge weights cancel against sum, so without heat the row
            // would add up to zero and a constant shift of the solution would go unnoticed. The
            // heat term of the seeing vertices pins it down.
            row.emplace_back(int(v), area[v] * heat[v] + sum);
            std::sort(row.begin(), row.end());
        }
        // The matrix does not depend on the source, so one factorisation serves all right-hand
        // sides. If it fails, the bind ends with an empty result.
        auto factor = SparseCholesky::factor(rows);
        if (!factor) {
            progress->end();
            return {};
        }
        w.resize(nv);
        // One right-hand side per source, solved together.
        std::vector<double> rhs(nv * n);
        // Source j owns the nv entries from j * nv on: with 1000 vertices, vertex 5 of source 2 is
        // entry 2005. The solver overwrites them with the solution.
        for (std::uint32_t j = 0; j < n; ++j) {
            double* column = rhs.data() + size_t(j) * nv;
            for (size_t v = 0; v < nv; ++v) {
                if (lone[v])
                    column[v] = nearest(v, j) ? 1.0 : 0.0;
                else
                    column[v] = visible[v][j] && distances[v][closest[v]] * 1.0001 >= distances[v][j]
                                    ? area[v] * heat[v]
                                    : 0.0;
            }
        }
        factor->solve(rhs, n);
        for (std::uint32_t j = 0; j < n; ++j) {
            const double* column = rhs.data() + size_t(j) * nv;
            for (size_t v = 0; v < nv; ++v) {
                // Negative weights from obtuse angles can push solutions outside 0 to 1; values
                // above are clipped, and those at or below 1e-8 are dropped. The bone field holds
                // a source index for now.
                const double x = std::min(column[v], 1.0);
                if (x > 1e-8)
                    w[v].push_back({j, x});
            }
        }
    }

    progress->update(3);
    if (!progress->isCancelled()) {
        const auto joints = size_t(skeleton.jointCount());
#pragma omp parallel for schedule(static) num_threads(bindThreads())
        for (long v = 0; v < long(nv); ++v) {
            auto& list = w[size_t(v)];
            std::vector<double> byJoint(joints, 0.0);
            std::vector<bool> used(joints, false);
            // Translates sources into joints. A joint with two children owns two segments, so
            // weights of 0.3 and 0.2 from them become 0.5 for that joint.
            for (const auto& entry : list) {
                byJoint[sources[entry.bone].joint] += entry.weight;
                used[sources[entry.bone].joint] = true;
            }
            list.clear();
            for (std::uint32_t joint = 0; joint < joints; ++joint) {
                if (used[joint])
                    list.push_back({joint, byJoint[joint]});
            }
            normalizeWeights(list);
        }
    }
    progress->update(4);
    if (!progress->isCancelled())
        truncateWeights(o->influenceLimit, w);
    progress->update(5);
    // The last step to touch the lists, so what the influence limit left is scaled again.
    if (!progress->isCancelled())
        normalizeAllWeights(w);
    progress->end();
    return w;
}

} // namespace ZarnSDK::shapecoreBind::Algorithm
