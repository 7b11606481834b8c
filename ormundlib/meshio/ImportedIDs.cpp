/*
 * Both functions translate between the vertex ids an input gave and those of a CMeshUV by place:
 * corner k of polygon h in the imported id lists stands for corner k of polygon h in the mesh. The
 * first maps imported ids to mesh ids; the second looks up the mesh vertices of every error and
 * stores their coordinates and imported ids with it.
 */
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/topo/CTopoErrors.h"

#include <algorithm>

namespace NOMD {

// Appends to out without clearing it or dropping duplicates: a vertex shared by three polygons can
// be listed three times.
void ConvertImportedVertIDs(const std::vector<int>& imported, CMeshIO& io, std::vector<int>& out,
                            const CMeshUV& mesh) {
    for (const int v : imported) {
        if (v < 0)
            continue;
        const CMeshIO::IDs& polys = io.GetUVWVertPolys(unsigned(v));
        for (unsigned i = 0; i < polys.size(); ++i) {
            const unsigned h = polys[i];
            if (h >= mesh.GetPolyNB())
                continue;
            const unsigned k = io.PolyUVWIDs[h].Find(unsigned(v));
            if (k < mesh.GetPoly(h).GetVertNB())
                out.push_back(int(mesh.GetPoly(h).GetVertID(k)));
        }
    }
}

void AddImportedVertIDs(CTopoErrors& errors, const CMeshUV& mesh, const std::vector<CMeshIO::IDs>& polys) {
    // The uses of every vertex: (polygon, corner) pairs.
    std::vector<CMVector<4, SPolyIDNodeID>> uses(mesh.GetVertNB());
    for (unsigned i = 0; i < mesh.GetPolyNB(); ++i) {
        const CPolyUV& p = mesh.GetPoly(i);
        for (unsigned j = 0; j < p.GetVertNB(); ++j) {
            const unsigned v = p.GetVertID(j);
            if (v < uses.size())
                uses[v].push_back({i, j});
        }
    }
    for (unsigned e = 0; e < errors.ErrorsNB(); ++e) {
        CTopoError& error = errors.SetError(e);
        // Held as a copy, so that adding coordinates to the error cannot disturb the loop over its
        // vertices.
        const std::vector<int> verts = error.GetVertIDs();
        std::vector<int> ids;
        for (const int v : verts) {
            if (v < 0 || unsigned(v) >= mesh.GetVertNB())
                continue;
            error.AddCoord(mesh.GetVert(unsigned(v)).GetUVW());
            const auto& list = uses[unsigned(v)];
            for (unsigned u = 0; u < list.size(); ++u) {
                const SPolyIDNodeID use = list[u];
                if (use.polyID < polys.size() && use.nodeID < polys[use.polyID].size()) {
                    const int id = int(polys[use.polyID][use.nodeID]);
                    // Corners carrying ids 7, 7 and 9 give 7, 9: each id once per error, in order
                    // of first use.
                    if (std::find(ids.begin(), ids.end(), id) == ids.end())
                        ids.push_back(id);
                }
            }
        }
        error.Add("ImportedVertIDs", CRef(ids, none));
    }
}

} // namespace NOMD
