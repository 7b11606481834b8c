/*
 * Helpers round a seam search: they read its parameters with fallbacks, pick the islands and start
 * vertices, and tidy the resulting ids. Start vertices are SubIDs of one island, whereas results
 * are mesh ids, so edges found in an island go through AppendEdgeIDs before the finishing
 * functions filter them. Those run last, over the joined list, because they remove repeats across
 * all of it.
 */
#include "ormundlib/selection/FinderSupport.h"

#include "ormundlib/util/CEx.h"
#include "ormundlib/value/CTable.h"

#include <cmath>
#include <numbers>
#include <unordered_set>

namespace NOMD {

std::vector<CSubMesh*> WorkingIslands(CVal& table) {
    std::vector<CSubMesh*> islands;
    CTable& entries = table.SetTable();
    // Entries that are not islands are skipped, so positions in the result need not match those in
    // the table. The pointers do not own their islands.
    for (std::size_t k = 0; k < entries.Size(); ++k)
        if (CSubMesh* island = dynamic_cast<CSubMesh*>(entries.SetAt(k).GetPtr())) {
            island->UpdateIfNeeded();
            islands.push_back(island);
        }
    return islands;
}

double ReadDouble(const CTaskSelectParams& request, const std::string& path, double fallback) {
    if (!request.Exists(path))
        return fallback;
    const double v = request.GetDouble(path);
    // A NaN would make every later ordered comparison false, so it is refused here with the
    // parameter's path. The fallback is not tested.
    if (!std::isfinite(v))
        throw CEx("The seam finder parameter '" + path + "' is not a finite number.");
    return v;
}

int ReadInt(const CTaskSelectParams& request, const std::string& path, int fallback) {
    return request.Exists(path) ? request.GetInt(path) : fallback;
}

bool ReadBool(const CTaskSelectParams& request, const std::string& path, bool fallback) {
    return request.Exists(path) ? request.GetBool(path) : fallback;
}

std::string ReadString(const CTaskSelectParams& request, const std::string& path, const std::string& fallback) {
    return request.Exists(path) ? request.GetString(path) : fallback;
}

// The fallback is in degrees like the parameter, and both are converted: 90 becomes about 1.571.
double ReadAngle(const CTaskSelectParams& request, const std::string& path, double fallbackDegrees) {
    return ReadDouble(request, path, fallbackDegrees) / 180 * std::numbers::pi;
}

void AppendEdgeIDs(const CSubMesh& island, const CSubMesh::IDs& edges, std::vector<unsigned>& out) {
    // Indices out of range, kNoID among them, are dropped; the ids are added after what the list
    // already holds.
    for (const unsigned e : edges)
        if (e < island.GetEdgeNB())
            out.push_back(island.GetEdge(e).GetID());
}

// The braces choose the constructor from an iterator range, since iterators do not convert to
// integers.
std::vector<std::int32_t> ToIDList(const CSubMesh::IDs& ids) { return {ids.begin(), ids.end()}; }

CSubMesh::IDs SeedVerts(const CSubMesh& island, const CTaskSelectParams& request, bool useSelected,
                        bool useHighlighted) {
    CSubMesh::IDs seeds;
    if (useSelected || useHighlighted) {
        for (unsigned j = 0; j < island.GetVertNB(); ++j) {
            const unsigned f = island.GetVert(j).flags;
            if ((useSelected && (f & MeshFlags::kSelected)) || (useHighlighted && (f & MeshFlags::kHighlighted)))
                seeds.push_back(j);
        }
        // Flags take precedence over the listed ids: if no vertex carries a wanted flag the result
        // is empty, and the list is not consulted.
        return seeds;
    }
    // The listed vertex ids of this island, as its SubIDs; ids of other islands or none are left out.
    const unsigned vertNB = island.GetMesh().GetVertNB();
    for (unsigned k = 0; k < request.GetPrimIDNB(); ++k) {
        const unsigned id = request.GetPrimID(k);
        if (id >= vertNB)
            continue;
        if (const unsigned sub = island.GetVertSubID(id); sub != kNoID)
            seeds.push_back(sub);
    }
    return seeds;
}

bool SymmetryEnabled(const CMultiMeshUV& mesh) {
    return mesh.Exists("SymPlane.Enabled") && mesh.GetBool("SymPlane.Enabled");
}

namespace {

template <class Keep>
void Finish(std::vector<unsigned>& out, Keep keep) {
    // Compacts the list in place and keeps the first of each id in order: 5, 3, 5, 7 becomes 5, 3,
    // 7. At most one id is written per id read, so writing never overtakes reading.
    std::unordered_set<unsigned> seen;
    std::size_t n = 0;
    for (const unsigned id : out)
        if (keep(id) && seen.insert(id).second)
            out[n++] = id;
    out.resize(n);
}

} // namespace

void FinishEdgeResult(std::vector<unsigned>& out, const CMultiMeshUV& mesh, bool fold) {
    const bool sym = fold && SymmetryEnabled(mesh);
    Finish(out, [&](unsigned e) {
        // The range test must come first, as it guards the lookup of the flags. With folding on
        // and symmetry enabled, edges without the normal-side flag are dropped, not replaced by
        // their mirror edges.
        return e < mesh.GetEdgeNB() && (!sym || (mesh.GetEdge(e).flags & MeshFlags::kEdgeSymNormalSide));
    });
}

void FinishVertResult(std::vector<unsigned>& out, const CMultiMeshUV& mesh, bool fold) {
    const bool sym = fold && SymmetryEnabled(mesh);
    Finish(out, [&](unsigned v) {
        return v < mesh.GetVertNB() && (!sym || (mesh.GetVert(v).flags & MeshFlags::kVertSymNormalSide));
    });
}

} // namespace NOMD
