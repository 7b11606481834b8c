/*
 * Translates a selection request into the ids of the vertices, edges, triangles or islands it
 * names. Each of the four public functions tests the possible modes in a fixed order and answers
 * with the first that is enabled, so a request with several modes gets just one. The modes share
 * helpers for id lists, polygon attributes and the selection volume, and vertices and edges fall
 * back on the finder steps at the end. Results may contain an id more than once in several modes.
 * Reading by highlight also changes the mesh, since it clears the highlight bits.
 */
#include "ormundlib/selection/WorkingSets.h"

#include "ormundlib/islands/CDataSym.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/kernels/SelectionGeometry.h"
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/EdgeWalks.h"
#include "ormundlib/selection/SeamFinders.h"
#include "ormundlib/util/CEx.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

namespace NOMD {

namespace {

using namespace MeshFlags;

WorkingSet AllIDs(unsigned count) {
    WorkingSet ids(count);
    for (unsigned i = 0; i < count; ++i)
        ids[i] = int(i);
    return ids;
}

// A negative id turns into a very large unsigned number and fails the same test as one past the
// end: -1 becomes 4294967295. Request order and repeated ids are kept.
WorkingSet ListIDs(const CTaskSelectParams& request, unsigned count) {
    WorkingSet ids;
    for (const int id : request.GetPrimIDs())
        if (unsigned(id) < count)
            ids.push_back(id);
    return ids;
}

void Append(WorkingSet& out, const std::vector<unsigned>& ids) {
    out.insert(out.end(), ids.begin(), ids.end());
}

// The start edges of "Loop" and "Parallel": the selected ones, or the valid ids of "IDs".
std::vector<unsigned> StartEdges(const CMultiMeshUV& mesh, const CTaskSelectParams& request,
                                 const std::vector<unsigned>& selected) {
    if (request.Enabled("Selected"))
        return selected;
    std::vector<unsigned> ids;
    for (const int id : request.GetPrimIDs())
        if (unsigned(id) < mesh.GetEdgeNB())
            ids.push_back(unsigned(id));
    return ids;
}

// Elements with the highlight bit, ascending, which they lose.
template <typename Record>
WorkingSet TakeHighlighted(unsigned count, const std::function<Record&(unsigned)>& at) {
    WorkingSet ids;
    for (unsigned i = 0; i < count; ++i)
        if (at(i).flags & kHighlighted) {
            // The highlight is used up by being read: a second request finds nothing until
            // elements are highlighted again.
            at(i).flags &= ~kHighlighted;
            ids.push_back(int(i));
        }
    return ids;
}

// An edge between two polygons that are not split by a diagonal: its polygons, or false.
bool UsableEdge(const CMultiMeshUV& mesh, const CEdgeUV& e, unsigned& p0, unsigned& p1) {
    // Border edges fail for want of a second triangle, and p0 and p1 are then left as they were.
    // With more than two triangles on an edge, only the first two count.
    if (e.GetTriNB() < 2 || (e.flags & kEdgeDiagonal))
        return false;
    p0 = mesh.GetTri(e.GetTriID(0)).polyID;
    p1 = mesh.GetTri(e.GetTriID(1)).polyID;
    return true;
}

unsigned IslandOfPoly(const CMultiMeshUV& mesh, unsigned poly) {
    return poly < mesh.GetPolyIslandMap().size() ? mesh.GetPolyIslandMap()[poly].island : kNoID;
}

// The polygon ids of every requested group the mesh has, per group in request order.
std::vector<std::vector<unsigned>> PolyGroups(const CMultiMeshUV& mesh, const CTaskSelectParams& request) {
    std::vector<std::vector<unsigned>> groups;
    if (!mesh.Exists("PolyGroups"))
        return groups;
    const CVal& table = mesh.Get("PolyGroups");
    for (const std::string& name : request.GetStrings("PolyGroups")) {
        // Unknown names are skipped, so there can be fewer groups than names requested.
        if (!table.Exists(name))
            continue;
        std::vector<unsigned> ids;
        // Ids outside the mesh are dropped here, which lets the callers index polygons without a
        // further test.
        for (const int p : table.GetInts(name))
            if (unsigned(p) < mesh.GetPolyNB())
                ids.push_back(unsigned(p));
        groups.push_back(std::move(ids));
    }
    return groups;
}

// The per-polygon values and the requested ones of "SmoothingGroups" or "Materials"; false when the
// mesh's table does not hold one value per polygon.
bool AttributeValues(const CMultiMeshUV& mesh, const CTaskSelectParams& request, bool materials,
                     std::vector<int>& perPoly, std::vector<int>& wanted) {
    const char* member = materials ? "MaterialsPolyIDs" : "SmoothingGroupsPolyIDs";
    if (!mesh.Exists(member))
        return false;
    perPoly = mesh.GetInts(member);
    // Callers rely on this size check: IslandsByAttribute indexes perPoly by polygon without a
    // bounds test.
    if (perPoly.size() != mesh.GetPolyNB())
        return false;
    if (!materials) {
        // The numbers are later compared for equality, not as bit masks.
        wanted = request.GetInts("SmoothingGroups");
        return true;
    }
    const std::vector<std::string> names =
        mesh.Exists("MaterialsNames") ? mesh.GetStrings("MaterialsNames") : std::vector<std::string>();
    // A material's value is its position in the mesh's name list: with the names "wood" and
    // "steel", a request for "steel" looks for 1. Names the mesh lacks add nothing, and a request
    // with only such names succeeds with an empty result.
    for (const std::string& name : request.GetStrings("Materials")) {
        const auto at = std::find(names.begin(), names.end(), name);
        if (at != names.end())
            wanted.push_back(int(at - names.begin()));
    }
    return true;
}

int PolyValue(const std::vector<int>& perPoly, unsigned poly) {
    return poly < perPoly.size() ? perPoly[poly] : -1;
}

enum class EAttr { None, PolyGroups, SmoothingGroups, Materials };

// Only one attribute is honoured per request: polygon groups come before smoothing groups, and
// these before materials.
EAttr AttributeMode(const CTaskSelectParams& request) {
    if (request.Enabled("PolyGroups"))
        return EAttr::PolyGroups;
    if (request.Enabled("SmoothingGroups"))
        return EAttr::SmoothingGroups;
    if (request.Enabled("Materials"))
        return EAttr::Materials;
    return EAttr::None;
}

// For groups, takes the corners of each polygon, so a corner shared by two polygons is listed
// twice. For the other attributes, one triangle with the wanted value is enough to take the
// vertex.
WorkingSet VertsByAttribute(const CMultiMeshUV& mesh, const CTaskSelectParams& request, EAttr mode) {
    WorkingSet out;
    if (mode == EAttr::PolyGroups) {
        for (const std::vector<unsigned>& group : PolyGroups(mesh, request))
            for (const unsigned p : group)
                for (unsigned k = 0; k < mesh.GetPoly(p).edges.size(); ++k)
                    out.push_back(int(mesh.GetPoly(p).GetVertID(k)));
        return out;
    }
    std::vector<int> perPoly, wanted;
    if (!AttributeValues(mesh, request, mode == EAttr::Materials, perPoly, wanted))
        return out;
    // The wanted values form the outer loop, so the ids come out value by value, and a vertex
    // touching two wanted values appears under both.
    for (const int value : wanted)
        for (unsigned v = 0; v < mesh.GetVertNB(); ++v) {
            const CVertexUV& vert = mesh.GetVert(v);
            for (unsigned t = 0; t < vert.GetTriNB(); ++t)
                if (PolyValue(perPoly, vert.GetTri(t).polyID) == value) {
                    out.push_back(int(v));
                    // Ends the search at the first match, so a vertex is listed once per value
                    // however many of its triangles match.
                    break;
                }
        }
    return out;
}

// Groups and the other attributes follow different rules. A group takes an edge only if the
// polygons on both sides belong to it, which leaves out its outline. For smoothing groups and
// materials one matching side is enough.
WorkingSet EdgesByAttribute(const CMultiMeshUV& mesh, const CTaskSelectParams& request, EAttr mode) {
    WorkingSet out;
    unsigned p0 = 0, p1 = 0;
    if (mode == EAttr::PolyGroups) {
        for (const std::vector<unsigned>& group : PolyGroups(mesh, request)) {
            // The mask is rebuilt for each group, so an edge between two different requested
            // groups is not taken unless one group holds both polygons.
            std::vector<char> in(mesh.GetPolyNB(), 0);
            for (const unsigned p : group)
                in[p] = 1;
            for (unsigned e = 0; e < mesh.GetEdgeNB(); ++e)
                if (UsableEdge(mesh, mesh.GetEdge(e), p0, p1) && p0 < in.size() && p1 < in.size() && in[p0] &&
                    in[p1])
                    out.push_back(int(e));
        }
        return out;
    }
    std::vector<int> perPoly, wanted;
    if (!AttributeValues(mesh, request, mode == EAttr::Materials, perPoly, wanted))
        return out;
    // An edge is added once for each wanted value found on its sides: between polygons with values
    // 1 and 2, both wanted, it is listed twice.
    for (unsigned e = 0; e < mesh.GetEdgeNB(); ++e)
        if (UsableEdge(mesh, mesh.GetEdge(e), p0, p1))
            for (const int value : wanted)
                if (PolyValue(perPoly, p0) == value || PolyValue(perPoly, p1) == value)
                    out.push_back(int(e));
    return out;
}

WorkingSet TrisByAttribute(const CMultiMeshUV& mesh, const CTaskSelectParams& request, EAttr mode) {
    WorkingSet out;
    if (mode == EAttr::PolyGroups) {
        std::vector<unsigned> tris;
        for (const std::vector<unsigned>& group : PolyGroups(mesh, request))
            for (const unsigned p : group) {
                mesh.GetPoly(p).GetTriIDs(tris);
                Append(out, tris);
            }
        return out;
    }
    std::vector<int> perPoly, wanted;
    if (!AttributeValues(mesh, request, mode == EAttr::Materials, perPoly, wanted))
        return out;
    for (unsigned t = 0; t < mesh.GetTriNB(); ++t)
        for (const int value : wanted)
            if (PolyValue(perPoly, mesh.GetTri(t).polyID) == value)
                out.push_back(int(t));
    return out;
}

// Islands are found through their polygons, so an island appears once for every matching polygon
// in it.
WorkingSet IslandsByAttribute(const CMultiMeshUV& mesh, const CTaskSelectParams& request, EAttr mode) {
    WorkingSet out;
    const auto add = [&](unsigned p) {
        const unsigned island = IslandOfPoly(mesh, p);
        // A polygon that the island map does not cover, or that has no island, adds nothing.
        if (island != kNoID)
            out.push_back(int(island));
    };
    if (mode == EAttr::PolyGroups) {
        for (const std::vector<unsigned>& group : PolyGroups(mesh, request))
            for (const unsigned p : group)
                add(p);
        return out;
    }
    std::vector<int> perPoly, wanted;
    if (!AttributeValues(mesh, request, mode == EAttr::Materials, perPoly, wanted))
        return out;
    for (unsigned p = 0; p < mesh.GetPolyNB(); ++p)
        if (std::find(wanted.begin(), wanted.end(), perPoly[p]) != wanted.end())
            add(p);
    return out;
}

// The selection volume of the request; a section not in whole (x, y, z) triples is refused.
SPyramidalFrustum Frustum(const CTaskSelectParams& request) {
    const std::vector<double> section = request.GetDoubles("PyramidalFrustum.Section");
    // Nine numbers make the smallest section, three points. Ten are refused because the last point
    // would be incomplete.
    if (section.size() % 3 != 0 || section.size() < 9)
        throw CEx("The selection volume needs a section of at least three (x, y, z) points: "
                  "'PyramidalFrustum.Section' has " +
                  std::to_string(section.size()) + " numbers");
    std::vector<CVector3> points;
    for (std::size_t i = 0; i < section.size(); i += 3)
        points.emplace_back(section[i], section[i + 1], section[i + 2]);
    // A missing normal or apex is passed on as a default vector and a missing height as 0.
    const auto vec = [&](const char* key) {
        return request.Exists(key) ? request.GetVector3D(key) : CVector3();
    };
    const double height =
        request.Exists("PyramidalFrustum.Height") ? request.GetDouble("PyramidalFrustum.Height") : 0.0;
    return SPyramidalFrustum(points, vec("PyramidalFrustum.SectionNormal"), vec("PyramidalFrustum.Apex"),
                             height);
}

// Visibility through the mesh's ray caster, recomputed first.
class CVisibility {
public:
    // Without "Raycast" the ray caster is neither looked up nor updated. Otherwise the update is
    // done here, once, before Filter starts calling Visible from several threads.
    CVisibility(CMultiMeshUV& mesh, const CTaskSelectParams& request, const SPyramidalFrustum& f)
        : frustum(f), enabled(request.Enabled("Raycast")) {
        if (!enabled)
            return;
        // The rays must run in the same space as the positions being tested, so "XYZSpace" picks
        // the caster as it picks the positions.
        const char* member = request.Enabled("XYZSpace") ? "RayTraceXYZ" : "RayTraceUVW";
        trace = dynamic_cast<CDataRayTrace*>(&mesh.Set(member));
        if (!trace)
            throw CEx(std::string("The mesh has no ray caster: '") + member + "'");
        trace->Update();
    }
    bool Visible(const CVector3& p) const {
        // A point is visible when the ray from it to its projection on the section hits nothing.
        // The enabled test comes first because trace is null when ray casting is off.
        return !enabled || trace->RayCast(p, frustum.ProjectOnSection(p), 1e-5) == kNoID;
    }

private:
    // Held by reference, so the volume must outlive this object; the callers declare it just
    // before.
    const SPyramidalFrustum& frustum;
    bool enabled;
    CDataRayTrace* trace = nullptr;
};

// Runs test(i) for every i below count, in parallel from the threshold on; the ids that pass come
// out ascending. An error inside the loop is raised after it.
template <typename Test>
WorkingSet Filter(unsigned count, unsigned parallelFrom, const Test& test) {
    // One char per element lets threads write their results side by side. A std::vector<bool>
    // packs several into one byte, and the writes would collide.
    std::vector<char> taken(count, 0);
    std::exception_ptr error;
    std::mutex lock;
#pragma omp parallel for schedule(static) if (count >= parallelFrom)
    // The index is signed because older OpenMP versions accept only signed loop variables.
    for (long long i = 0; i < (long long)count; ++i) {
        try {
            // An exception must not leave the body of an OpenMP loop, as that would end the
            // program. The first one caught is stored and the remaining elements are still tested.
            taken[std::size_t(i)] = test(unsigned(i));
        } catch (...) {
            const std::lock_guard<std::mutex> hold(lock);
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
    WorkingSet ids;
    for (unsigned i = 0; i < count; ++i)
        if (taken[i])
            ids.push_back(int(i));
    return ids;
}

// Below this number of elements the loop runs on one thread.
constexpr unsigned kParallelFrom = 4096;

// An edge meets the volume when two of its points (ends inside, then crossings) do, the first or
// the second one visible.
bool EdgeInVolume(const CMultiMeshUV& mesh, unsigned e, const SPyramidalFrustum& f, const CVisibility& vis,
                  bool xyz, bool crossing) {
    const CEdgeUV& edge = mesh.GetEdge(e);
    const CVector3& a = mesh.GetVert(edge.origin).GetPos(xyz);
    const CVector3& b = mesh.GetVert(edge.dest).GetPos(xyz);
    std::vector<CVector3> points;
    // The ends go in before the crossings because only the first two points are tested for
    // visibility. Two ends inside make two points, as do one end and one crossing, or two
    // crossings of an edge that passes right through. With crossing off, both ends have to be
    // inside.
    if (f.Contains(a, true))
        points.push_back(a);
    if (f.Contains(b, true))
        points.push_back(b);
    if (crossing)
        for (const CVector3& p : f.IntersectSegment(a, b))
            points.push_back(p);
    return points.size() >= 2 && (vis.Visible(points[0]) || vis.Visible(points[1]));
}

// The finder step's result as the working set; false when no finder is enabled.
bool FinderWorkingSet(const std::vector<SFinderStep>& steps, WorkingSet& out, CProgress* progress,
                      CMultiMeshUV& mesh, const CTaskSelectParams& request,
                      std::vector<std::string>* warnings = nullptr) {
    // RunFinderStep takes its progress by reference, so a local one serves callers that pass null.
    CProgress detached;
    std::vector<unsigned> found;
    if (!RunFinderStep(steps, found, progress ? *progress : detached, mesh, request, warnings))
        return false;
    Append(out, found);
    return true;
}

} // namespace

// Vertices test the volume before the attributes, whereas triangles and islands do it the other
// way round, which matters when a request carries both.
WorkingSet GetVertWorkingSet(CMultiMeshUV& mesh, const CTaskSelectParams& request, CProgress* progress) {
    const unsigned n = mesh.GetVertNB();
    if (request.Enabled("All"))
        return AllIDs(n);
    if (request.Enabled("List"))
        return ListIDs(request, n);
    WorkingSet out;
    if (request.Enabled("ShortestPath")) {
        Append(out, GetShortestPath(mesh, request, request.GetStartID(), request.GetEndID()));
        return out;
    }
    if (request.Enabled("Highlighted"))
        return TakeHighlighted<CVertexUV>(n, [&](unsigned i) -> CVertexUV& { return mesh.GetVert(i); });
    const bool xyz = request.Enabled("XYZSpace");
    if (request.Exists("PyramidalFrustum.Section")) {
        const SPyramidalFrustum f = Frustum(request);
        const CVisibility vis(mesh, request, f);
        // Vertices without the visible flag are left out first, which saves the costlier volume
        // and ray tests.
        return Filter(n, kParallelFrom, [&](unsigned v) {
            const CVertexUV& vert = mesh.GetVert(v);
            return (vert.flags & kVisible) && f.Contains(vert.GetPos(xyz), true) &&
                   vis.Visible(vert.GetPos(xyz));
        });
    }
    if (request.Enabled("Grow") || request.Enabled("UnGrow")) {
        // Grow wins if both are enabled.
        const bool grow = request.Enabled("Grow");
        for (unsigned v = 0; v < n; ++v) {
            const CVertexUV& vert = mesh.GetVert(v);
            if (!(vert.flags & kSelected))
                continue;
            if (grow) {
                // Grow returns the selected vertices together with their direct neighbours, so a
                // vertex between two selected ones is listed more than once.
                out.push_back(int(v));
                for (unsigned k = 0; k < vert.edges.size(); ++k)
                    out.push_back(int(vert.GetVertID(k)));
            } else {
                // UnGrow returns the rim, meaning the selected vertices with at least one
                // unselected neighbour, and not the vertices that would remain.
                for (unsigned k = 0; k < vert.edges.size(); ++k)
                    if (!(mesh.GetVert(vert.GetVertID(k)).flags & kSelected)) {
                        out.push_back(int(v));
                        break;
                    }
            }
        }
        return out;
    }
    if (const EAttr mode = AttributeMode(request); mode != EAttr::None)
        return VertsByAttribute(mesh, request, mode);
    if (request.Enabled("Border")) {
        for (unsigned v = 0; v < n; ++v)
            if (!mesh.GetVert(v).IsInterior())
                out.push_back(int(v));
        return out;
    }
    // The return value is not needed: with no finder enabled, out is still empty.
    FinderWorkingSet(VertexFinderSteps(), out, progress, mesh, request);
    return out;
}

// The selected and highlighted edges come from the caller's lists instead of a scan over the
// flags, which is how vertices and triangles are read.
WorkingSet GetEdgeWorkingSet(CMultiMeshUV& mesh, const CTaskSelectParams& request,
                             const std::vector<unsigned>& selected, const std::vector<unsigned>& highlighted,
                             CProgress* progress, std::vector<std::string>* warnings) {
    const unsigned n = mesh.GetEdgeNB();
    if (request.Enabled("All"))
        return AllIDs(n);
    if (request.Enabled("List"))
        return ListIDs(request, n);
    WorkingSet out;
    if (request.Enabled("Loop")) {
        for (const unsigned e : StartEdges(mesh, request, selected))
            Append(out, GetEdgeLoop(mesh, request, e));
        return out;
    }
    if (request.Enabled("ShortestPath")) {
        Append(out, GetShortestPath(mesh, request, request.GetStartID(), request.GetEndID()));
        return out;
    }
    if (request.Enabled("Highlighted")) {
        // An edge in the list is taken even if its highlight bit is already clear; ids past the
        // end are passed over.
        for (const unsigned e : highlighted)
            if (e < n) {
                mesh.GetEdge(e).flags &= ~kHighlighted;
                out.push_back(int(e));
            }
        return out;
    }
    if (request.Enabled("Parallel")) {
        for (const unsigned e : StartEdges(mesh, request, selected)) {
            // Each start edge gets its own set, so edges repeat within no ring but may repeat
            // between rings.
            IdSet ring;
            SelectEdgeRing(mesh, e, ring);
            out.insert(out.end(), ring.begin(), ring.end());
        }
        return out;
    }
    if (request.Exists("PyramidalFrustum.Section")) {
        const SPyramidalFrustum f = Frustum(request);
        const CVisibility vis(mesh, request, f);
        const bool xyz = request.Enabled("XYZSpace"), crossing = request.Enabled("Crossing");
        // The threshold of 0 makes this run in parallel for any number of edges.
        return Filter(n, 0, [&](unsigned e) { return EdgeInVolume(mesh, e, f, vis, xyz, crossing); });
    }
    if (request.Enabled("Border")) {
        for (unsigned e = 0; e < n; ++e)
            if (mesh.GetEdge(e).flags & kEdgeFrontierLike)
                out.push_back(int(e));
        return out;
    }
    if (const EAttr mode = AttributeMode(request); mode != EAttr::None)
        return EdgesByAttribute(mesh, request, mode);
    const bool grow = request.Enabled("Grow");
    if (grow || request.Enabled("UnGrow")) {
        // A lookup by id, so that counting the selected edges around a vertex does not search the
        // list each time.
        std::vector<char> isSelected(n, 0);
        for (const unsigned e : selected)
            if (e < n)
                isSelected[e] = 1;
        // Counts the selected edges that meet at a vertex. For an end of a selected edge the count
        // includes that edge, so 1 means that the selected line stops there.
        const auto selectedAt = [&](const CVertexUV& v) {
            unsigned count = 0;
            for (unsigned k = 0; k < v.GetEdgeNB(); ++k)
                count += v.edges[k] < n && isSelected[v.edges[k]];
            return count;
        };
        // Works on the loose ends of selected lines. If edges a, b and c are selected in a row, a
        // and c each have one loose end: Grow returns the loop edges that follow them, and UnGrow
        // returns a and c. Edge b has a count of 2 at both ends and adds nothing.
        for (const unsigned e : selected) {
            if (e >= n)
                continue;
            const CEdgeUV& edge = mesh.GetEdge(e);
            bool loose = false;
            for (const unsigned v : {edge.origin, edge.dest}) {
                const CVertexUV& vert = mesh.GetVert(v);
                if (selectedAt(vert) != 1)
                    continue;
                loose = true;
                // Grow lists only the new edges, not those already selected. Where the loop does
                // not continue, kNoID comes back and nothing is added.
                if (grow)
                    if (const unsigned next = vert.GetLoopNextEdgeID(e); next != kNoID)
                        out.push_back(int(next));
            }
            // Added after both ends are seen, so a single selected edge, loose at both, is listed
            // once.
            if (!grow && loose)
                out.push_back(int(e));
        }
        return out;
    }
    FinderWorkingSet(EdgeFinderSteps(), out, progress, mesh, request, warnings);
    return out;
}

// Triangles have no finder steps, so a request that enables none of the modes below gives an empty
// set.
WorkingSet GetTriWorkingSet(CMultiMeshUV& mesh, const CTaskSelectParams& request) {
    const unsigned n = mesh.GetTriNB();
    if (request.Enabled("All"))
        return AllIDs(n);
    if (request.Enabled("List"))
        return ListIDs(request, n);
    WorkingSet out;
    if (request.Enabled("Grow")) {
        Append(out, mesh.GetGrowTris());
        return out;
    }
    if (request.Enabled("UnGrow")) {
        Append(out, mesh.GetShrinkTris());
        return out;
    }
    if (request.Enabled("Highlighted"))
        return TakeHighlighted<CTriUV>(n, [&](unsigned i) -> CTriUV& { return mesh.GetTri(i); });
    if (const EAttr mode = AttributeMode(request); mode != EAttr::None)
        return TrisByAttribute(mesh, request, mode);
    if (request.Exists("PyramidalFrustum.Section")) {
        const SPyramidalFrustum f = Frustum(request);
        const CVisibility vis(mesh, request, f);
        const bool xyz = request.Enabled("XYZSpace"), crossing = request.Enabled("Crossing");
        // The volume is tested on edges, and a triangle is taken as soon as one of its edges meets
        // it. With "Crossing" off, that edge must have both ends inside.
        const WorkingSet edges = Filter(mesh.GetEdgeNB(), kParallelFrom, [&](unsigned e) {
            return EdgeInVolume(mesh, e, f, vis, xyz, crossing);
        });
        // Neighbouring triangles share edges; the mask lists each of them once and in ascending
        // order.
        std::vector<char> taken(n, 0);
        for (const int e : edges) {
            const CEdgeUV& edge = mesh.GetEdge(unsigned(e));
            // The visible flag is read from the triangle, so an edge can bring in the triangle on
            // one side and not the one on the other.
            for (unsigned k = 0; k < edge.GetTriNB(); ++k)
                if (mesh.GetTri(edge.GetTriID(k)).flags & kVisible)
                    taken[edge.GetTriID(k)] = 1;
        }
        for (unsigned t = 0; t < n; ++t)
            if (taken[t])
                out.push_back(int(t));
    }
    return out;
}

// Islands answer only to ids, attributes and the volume; other requests give an empty set.
WorkingSet GetIslandWorkingSet(CMultiMeshUV& mesh, const CTaskSelectParams& request) {
    const unsigned n = mesh.GetIslandNB();
    if (request.Enabled("All"))
        return AllIDs(n);
    if (request.Enabled("List"))
        return ListIDs(request, n);
    if (const EAttr mode = AttributeMode(request); mode != EAttr::None)
        return IslandsByAttribute(mesh, request, mode);
    WorkingSet out;
    if (request.Exists("PyramidalFrustum.Section")) {
        const SPyramidalFrustum f = Frustum(request);
        const CVisibility vis(mesh, request, f);
        const bool xyz = request.Enabled("XYZSpace");
        for (unsigned i = 0; i < n; ++i)
            for (const unsigned v : mesh.GetUpdatedIsland(i)->GetVertIDs()) {
                const CVector3& p = mesh.GetVert(v).GetPos(xyz);
                if (f.Contains(p, true) && vis.Visible(p)) {
                    out.push_back(int(i));
                    break;
                }
            }
    }
    return out;
}

} // namespace NOMD
