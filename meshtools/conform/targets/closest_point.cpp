// The closest-point search: a few rays bound the distance, then only the faces within that bound along
// one axis are visited, in orders sorted by their extent on the axis and entered through bucket tables.

#include "meshtools/conform/targets/mesh_processing_wrapper.h"

#include "platform/zarnutil/thread_handover.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Slot 0 of a bucket table stays 0, so a lookup that lands there starts at the head of the order.
constexpr int kBuckets = 2048;
constexpr size_t kGrain = 10000;
// Compared with a plain distance after the rays in FindClosest, but with a squared one in Scan,
// where it stands for about 7e-5 units.
constexpr float kTouching = 5e-9f;
// Beyond this many faces in the band the kernel's point query is cheaper than the sweep.
constexpr int kSweepLimit = 512;

float Coord(const Point3& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The closest point on triangle abc to p (the Voronoi-region walk).
Point3 ClosestOnTriangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c) {
    // Here % is the dot product: d1 and d2 measure p along ab and ac as seen from a. When neither
    // is positive, no step into the triangle gets nearer than a.
    const Point3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab % ap, d2 = ac % ap;
    if (d1 <= 0 && d2 <= 0)
        return a;
    const Point3 bp = p - b;
    const float d3 = ab % bp, d4 = ac % bp;
    if (d3 >= 0 && d4 <= d3)
        return b;
    // vc, vb and va are the unscaled weights of c, b and a; one that is not positive puts p
    // outside the opposite edge. With a (0,0,0), b (4,0,0), c (0,4,0) and p (1,-2,0), d1 is 4, d3
    // is -12 and vc is -128, so the answer is a + ab * 4/16 = (1,0,0).
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const Point3 cp = p - c;
    const float d5 = ab % cp, d6 = ac % cp;
    if (d6 >= 0 && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // The projection falls inside the face. For the same triangle and p (1,1,5), va, vb and vc are
    // 128, 64 and 64, which gives weights of 0.25 for b and c and the point (1,1,0).
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Ties go to the later axis: (1,1,0) gives 1, and a zero vector gives 2.
int LargestAxis(const Point3& d) {
    const float x = std::fabs(d.x), y = std::fabs(d.y), z = std::fabs(d.z);
    if (x > y && x > z)
        return 0;
    return y > z ? 1 : 2;
}

} // namespace

// Derives the search data from the world positions already in the geometry buffers, so it has to
// run again after they change. It works in stages that feed each other: face records, six sorted
// orders, overall bounds and probe points, the largest face extents, then the bucket tables.
void NodeEntry::OrderFaces() {
    // Only the faces the kernel holds take part.
    std::vector<std::int32_t> usable;
    usable.reserve(static_cast<size_t>(numFaces));
    for (int f = 0; f < numFaces; ++f) {
        if (FaceUsable(static_cast<unsigned>(f)))
            usable.push_back(f);
    }
    // Indexed by face number, not by position among the usable faces, so the parallel ranges below
    // write separate records and the orders can hold plain face numbers.
    records_.assign(static_cast<size_t>(numFaces), FaceRecord{});
    for (auto& o : orders_)
        o = usable;
    for (auto& b : buckets_)
        b.assign(kBuckets, 0);
    // The bounds below are read from the front of each order, which needs at least one face.
    if (usable.empty()) {
        for (auto& o : orders_)
            o.clear();
        return;
    }
    ZarnSDK::ThreadHandOver::Run(
        [&](const auto& each) {
            tbb::parallel_for(tbb::blocked_range<size_t>(0, usable.size(), kGrain), each, tbb::simple_partitioner());
        },
        [&](const tbb::blocked_range<size_t>& r) {
            for (size_t i = r.begin(); i != r.end(); ++i) {
                const auto f = static_cast<unsigned>(usable[i]);
                const std::uint32_t* c = indices_ + 3 * f;
                const Point3 a = Vertex(c[0]), b = Vertex(c[1]), d = Vertex(c[2]);
                FaceRecord& rec = records_[f];
                rec.face = static_cast<std::int32_t>(f);
                rec.normal = ((b - a) ^ (d - a)).Normalize();
                for (int k = 0; k < 3; ++k) {
                    rec.bounds[2 * k] = std::min({Coord(a, k), Coord(b, k), Coord(d, k)});
                    rec.bounds[2 * k + 1] = std::max({Coord(a, k), Coord(b, k), Coord(d, k)});
                }
            }
        });

    // Orders 0 to 2 sort x, y and z by the low bound, ascending; 3 to 5 sort them by the high
    // bound, descending. Order 4, for example, starts with the face that reaches highest in y.
    auto sortOrder = [this](int which) {
        const int axis = which % 3;
        const bool ascending = which < 3;
        auto& o = orders_[static_cast<size_t>(which)];
        if (ascending)
            std::sort(o.begin(), o.end(), [&](std::int32_t x, std::int32_t y) {
                return records_[size_t(x)].bounds[2 * axis] < records_[size_t(y)].bounds[2 * axis];
            });
        else
            std::sort(o.begin(), o.end(), [&](std::int32_t x, std::int32_t y) {
                return records_[size_t(x)].bounds[2 * axis + 1] > records_[size_t(y)].bounds[2 * axis + 1];
            });
    };
    if (usable.size() < kGrain) {
        for (int w = 0; w < 6; ++w)
            sortOrder(w);
    } else {
        // The tasks share the finished records and each sorts its own order. The sixth sort runs
        // on this thread, and the wait must come before the orders are read or sortOrder goes out
        // of scope.
        tbb::task_group group;
        ZarnSDK::ThreadHandOver::Start();
        for (int w : {kMinX, kMinY, kMaxX, kMaxY, kMaxZ})
            group.run(ZarnSDK::ThreadHandOver::Task([&sortOrder, w] { sortOrder(w); }));
        sortOrder(kMinZ);
        group.wait();
        ZarnSDK::ThreadHandOver::Finish();
    }

    // The front of an ascending order holds the lowest bound on its axis, and the front of the
    // matching descending order the highest.
    for (int k = 0; k < 3; ++k) {
        bounds_[2 * k] = records_[size_t(orders_[size_t(k)].front())].bounds[2 * k];
        bounds_[2 * k + 1] = records_[size_t(orders_[size_t(k + 3)].front())].bounds[2 * k + 1];
    }
    box_ = Box3(Point3(bounds_[0], bounds_[2], bounds_[4]), Point3(bounds_[1], bounds_[3], bounds_[5]));
    centre_ = (box_.pmin + box_.pmax) * 0.5f;
    // The eight probe points sit at a quarter and three quarters of each side: a side from 0 to 8
    // gives 2 and 6.
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        const float size = bounds_[2 * k + 1] - bounds_[2 * k];
        lo[k] = bounds_[2 * k] + 0.25f * size;
        hi[k] = bounds_[2 * k] + 0.75f * size;
    }
    for (int i = 0; i < 8; ++i)
        probes_[size_t(i)] = Point3((i & 4) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 1) ? hi[2] : lo[2]);

    float extent[3] = {0, 0, 0};
    for (std::int32_t f : usable) {
        const FaceRecord& rec = records_[size_t(f)];
        for (int k = 0; k < 3; ++k)
            extent[k] = std::max(extent[k], rec.bounds[2 * k + 1] - rec.bounds[2 * k]);
    }
    // A zero extent would divide by zero in the ratios below. The miss distance makes the ratio
    // tiny instead, so a flat axis is not preferred.
    for (float& e : extent) {
        if (!(e > 0))
            e = kConformMiss;
    }
    maxExtent_ = Point3(extent[0], extent[1], extent[2]);
    float ratio[3];
    for (int k = 0; k < 3; ++k)
        ratio[k] = (bounds_[2 * k + 1] - bounds_[2 * k]) / extent[k];
    // Picks the axis along which the target is longest compared with its widest face, where a
    // sweep can leave out the most. Sides of 10, 4 and 4 with extents of 1 give axis 0.
    dominantAxis_ = ratio[0] > ratio[1] && ratio[0] > ratio[2] ? 0 : ratio[1] > ratio[2] ? 1 : 2;

    for (int which = 0; which < 6; ++which) {
        const int axis = which % 3;
        const bool ascending = which < 3;
        const float size = bounds_[2 * axis + 1] - bounds_[2 * axis];
        // When one face spans nearly the whole side, a table could skip hardly anything. It stays
        // all zero, which the lookups read as no shortcut.
        if (!(size > 1.2f * extent[axis]))
            continue;
        const auto& o = orders_[size_t(which)];
        auto& table = buckets_[size_t(which)];
        const float step = size / kBuckets;
        size_t pos = 0;
        // Thresholds advance in the direction of the sort, so pos moves forward once over the
        // whole table. With a side of 2048 the step is 1, and slot 5 of an ascending table holds
        // the first face whose low bound is at least 5 above the minimum.
        for (int k = 1; k < kBuckets; ++k) {
            const float threshold = ascending ? bounds_[2 * axis] + float(k) * step
                                              : bounds_[2 * axis + 1] - float(k) * step;
            while (pos < o.size()) {
                const FaceRecord& rec = records_[size_t(o[pos])];
                if (ascending ? rec.bounds[2 * axis] >= threshold : rec.bounds[2 * axis + 1] <= threshold)
                    break;
                ++pos;
            }
            // 0 also marks a slot that no face reaches. A sweep then starts at the head, which
            // costs time but misses nothing.
            table[size_t(k)] = pos < o.size() ? static_cast<std::int32_t>(pos) : 0;
        }
    }
}


// The state VisitFace carries between faces through the query's user pointer. B is a squared
// distance while the query radius is a plain one, and face stays -1 until something nearer than
// the bound turns up.
struct NodeEntry::PointSearch {
    const NodeEntry* entry;
    Point3 p;
    float B;
    int face;
    Point3 q;
};

bool NodeEntry::VisitFace(RTCPointQueryFunctionArguments* args) {
    auto* s = static_cast<PointSearch*>(args->userPtr);
    const NodeEntry& e = *s->entry;
    // The query runs over the whole scene, so faces of other targets arrive here too and must not
    // be recorded under this entry's face numbers.
    if (args->geomID != e.geomID || args->primID >= unsigned(e.numFaces) || !e.FaceUsable(args->primID))
        return false;
    const std::uint32_t* c = e.indices_ + 3 * size_t(args->primID);
    const Point3 q = ClosestOnTriangle(s->p, e.Vertex(c[0]), e.Vertex(c[1]), e.Vertex(c[2]));
    const float d2 = (q - s->p).LengthSquared();
    // Written as a negated less-than so that a NaN distance is refused as well.
    if (!(d2 < s->B))
        return false;
    s->B = d2;
    s->face = static_cast<int>(args->primID);
    s->q = q;
    // Shrinking the radius lets the kernel drop farther branches; returning true tells it that the
    // radius changed.
    args->query->radius = std::sqrt(d2);
    return true;
}

// Estimates how many faces a sweep from start would walk. The count decides only between the sweep
// and the point query, so being off by a bucket does not alter the distance found.
int NodeEntry::ScanWidth(int axis, bool backwards, size_t start, float pa, float reach) const {
    const auto& order = orders_[size_t(backwards ? axis + 3 : axis)];
    const auto& table = buckets_[size_t(backwards ? axis + 3 : axis)];
    const float lo = bounds_[2 * axis], hi = bounds_[2 * axis + 1];
    // The sweep ends where the sorted coordinate leaves the reach; the bucket table says where that is.
    const float rel = backwards ? (hi - (pa - reach)) : (pa + reach - lo);
    // With lo 0, hi 2048, pa 100 and reach 20 a forward sweep ends at slot 120. A NaN from a flat
    // axis or an infinite reach fails the range test below, and the whole order is counted.
    const float k = hi > lo ? std::trunc(rel / (hi - lo) * kBuckets) : NAN;
    size_t end = order.size();
    if (k >= 1 && k < kBuckets && table[size_t(k)] > 0)
        end = size_t(table[size_t(k)]);
    return end > start ? static_cast<int>(std::min<size_t>(end - start, 1u << 30)) : 0;
}

// Walks one sorted order from start and tightens B, the squared distance to beat, with each nearer
// face. found and candidate are left alone when no face beats B.
void NodeEntry::Scan(const std::vector<std::int32_t>& order, size_t start, int axis, bool backwards, const Point3& p,
                     float& B, int& found, Point3& candidate) const {
    const float pa = Coord(p, axis);
    const int other1 = (axis + 1) % 3, other2 = (axis + 2) % 3;
    const float p1 = Coord(p, other1), p2 = Coord(p, other2);
    // A gap is negative when p lies on the inner side of that bound; squaring it without the sign
    // test would reject faces that p is level with.
    auto beyond = [&](float gap) { return gap > 0 && gap * gap > B; };
    for (size_t i = start; i < order.size(); ++i) {
        const FaceRecord& rec = records_[size_t(order[i])];
        // Later faces in the order start at least as far away on this axis, so the first one out
        // of reach ends the sweep.
        if (backwards ? beyond(pa - rec.bounds[2 * axis + 1]) : beyond(rec.bounds[2 * axis] - pa))
            break;
        // The other two axes are not sorted, so a face out of reach there is skipped without
        // ending the sweep.
        if (beyond(rec.bounds[2 * other1] - p1) || beyond(p1 - rec.bounds[2 * other1 + 1]) ||
            beyond(rec.bounds[2 * other2] - p2) || beyond(p2 - rec.bounds[2 * other2 + 1]))
            continue;
        // Faces left wholly behind p by more than the reach. This saves triangle tests; the
        // distance comparison below would refuse them too.
        if (found < 0 && (backwards ? beyond(rec.bounds[2 * axis] - pa) : beyond(pa - rec.bounds[2 * axis + 1])))
            continue;
        const std::uint32_t* c = indices_ + 3 * size_t(rec.face);
        const Point3 q = ClosestOnTriangle(p, Vertex(c[0]), Vertex(c[1]), Vertex(c[2]));
        const float d2 = (q - p).LengthSquared();
        if (d2 < B) {
            B = d2;
            found = rec.face;
            candidate = q;
            if (B <= kTouching)
                break;
        }
    }
}

// Rays first lower the distance to beat, then a sweep or point query looks for anything nearer.
// OrderFaces must have run. The hint must be a unit vector, because t is counted in lengths of the
// direction and is compared with distances.
bool NodeEntry::FindClosest(const MeshProcessingWrapper& engine, const Point3& p, bool useHint, Point3 hint,
                            float bound, bool betterNormals, float& distance, Point3& normal,
                            Point3& direction) const {
    if (!HasFaceOrders())
        return false;
    float best = bound;
    bool improved = false;
    // The ray tests the whole scene, so the hit may lie on another target. The bound still holds,
    // since the caller wants the nearest point over all of them.
    auto cast = [&](const Point3& d) {
        float t = kConformMiss;
        Point3 n;
        if (engine.Intersect(p, d, t, n, betterNormals) && t < best) {
            best = t;
            normal = n;
            direction = d;
            improved = true;
            return true;
        }
        return false;
    };

    int axis = 2;
    bool backwards = false;
    if (useHint) {
        cast(hint);
        cast(-hint);
        // The sweep follows the direction of the best hit, or the hint if both rays missed, and
        // runs down the axis when that component is negative.
        const Point3 d = improved ? direction : hint;
        axis = LargestAxis(d);
        backwards = Coord(d, axis) < 0;
    } else {
        const Point3 c = (centre_ - p).Normalize();
        cast(c);
        cast(-c);
        if (!box_.Contains(p)) {
            const int a = LargestAxis(c);
            Point3 unit(0, 0, 0);
            (a == 0 ? unit.x : a == 1 ? unit.y : unit.z) = Coord(c, a) < 0 ? -1.0f : 1.0f;
            cast(unit);
            const Point3 d = improved ? direction : c;
            axis = LargestAxis(d);
            backwards = Coord(d, axis) < 0;
            // The first probe ray that improves the bound ends the loop; more rays would cost more
            // than they are likely to save.
            for (const Point3& probe : probes_) {
                if (cast((probe - p).Normalize()))
                    break;
            }
        } else {
            for (const Point3& d : {Point3(0, 0, 1), Point3(0, 0, -1), Point3(0, 1, 0), Point3(0, -1, 0),
                                    Point3(1, 0, 0), Point3(-1, 0, 0)})
                cast(d);
            axis = dominantAxis_;
            backwards = improved && Coord(direction, axis) < 0;
        }
    }
    if (improved) {
        distance = best;
        // Already touching, so a sweep could gain nothing that matters.
        if (best <= kTouching)
            return true;
    }

    // Scan the faces within reach along the axis; squared distances from here on.
    const float pa = Coord(p, axis);
    const float lo = bounds_[2 * axis], hi = bounds_[2 * axis + 1];
    const float ext = Coord(maxExtent_, axis);
    // With no bound at all the largest float stands in, so the first face tested is accepted.
    float B = best < kConformMiss ? best * best : std::numeric_limits<float>::max();
    const auto& order = orders_[size_t(backwards ? axis + 3 : axis)];
    const auto& table = buckets_[size_t(backwards ? axis + 3 : axis)];
    size_t start = 0;
    // A face whose low bound lies more than best plus the widest face extent below p must also end
    // out of reach, so the sweep can start past it. Truncating picks the slot at or before that
    // place, which keeps the skip on the careful side.
    if (improved && hi > lo) {
        const float rel = backwards ? (hi - (pa + best + ext)) : (pa - best - ext - lo);
        const float k = std::trunc(rel / (hi - lo) * kBuckets);
        if (k >= 0)
            start = size_t(table[size_t(std::min(k, float(kBuckets - 1)))]);
    }
    int found = -1;
    Point3 candidate;
    // Far from a target that is wide across the scan axis the sweep would walk most faces: the kernel's
    // point query finds the same closest point through its hierarchy.
    const float reach = best < kConformMiss ? best : std::numeric_limits<float>::infinity();
    if (ScanWidth(axis, backwards, start, pa, reach) > kSweepLimit) {
        PointSearch search{this, p, B, -1, Point3()};
        RTCPointQuery query{p.x, p.y, p.z, 0.0f, reach};
        RTCPointQueryContext context;
        rtcInitPointQueryContext(&context);
        rtcPointQuery(engine.Scene(), &query, &context, &NodeEntry::VisitFace, &search);
        found = search.face;
        candidate = search.q;
        B = search.B;
    } else {
        Scan(order, start, axis, backwards, p, B, found, candidate);
    }
    // Nothing beat the bound, so a ray hit, if there was one, stands with its own normal and
    // direction.
    if (found < 0)
        return improved;

    distance = (p - candidate).Length();
    const Point3 faceNormal = records_[size_t(found)].normal;
    normal = faceNormal;
    // A ray towards the point found fetches the normal in the requested style. It can miss at an
    // edge or corner; the face normal then stays.
    if (distance > 0) {
        const Point3 d = (candidate - p) / distance;
        float t = kConformMiss;
        Point3 n;
        if (engine.Intersect(p, d, t, n, betterNormals)) {
            direction = d;
            normal = n;
        } else {
            // When d lies in the plane of the face it says nothing about which side to approach
            // from, so the reversed face normal is used.
            direction = (d % faceNormal) == 0.0f ? -faceNormal : d;
        }
    } else {
        // At zero distance there is no direction to normalise.
        direction = -faceNormal;
    }
    return true;
}
