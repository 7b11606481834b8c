#pragma once
// The steps of the Import task, each on staged data: nothing here changes the engine.

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/value/CVal.h"

#include <algorithm>

#include <string>
#include <vector>

namespace NOMD {

class COrmund;

namespace NImport {

// The parameters of the mesh build: the five arrays are read as soon as one of the first four is
// given.
bool ArrayMode(const CVal& params);
// A request that builds a new mesh.
bool BuildsMesh(const CVal& params);
// An array of exactly that type at the path of the parameters.
const std::vector<int>& Ints(CVal& params, const std::string& path);
const std::vector<double>& Doubles(CVal& params, const std::string& path);
// "Data.UnmappedPolyIDs", or none.
const std::vector<int>& UnmappedPolygons(CVal& params);

// Calls set(vertex, imported texture id) for every corner of an imported polygon of the mesh: polygon i
// of the mesh is imported polygon i, fill-in polygons aside.
template <class Set>
void ForEachImportedCorner(const CMeshIO& io, const CMultiMeshUV& mesh, Set set) {
    const unsigned n = unsigned(std::min<std::size_t>(mesh.GetPolyNB(), io.PolyUVWIDs.size()));
    for (unsigned i = 0; i < n; ++i) {
        const CPolyUV& p = mesh.GetPoly(i);
        if (p.HasFlags(MeshFlags::kPolyFillIn))
            continue;
        const CMeshIO::IDs& uv = io.PolyUVWIDs[i];
        for (unsigned j = 0; j < std::min(p.GetVertNB(), uv.size()); ++j) {
            const unsigned v = p.GetVertID(j);
            if (v != kNoID)
                set(v, uv[j]);
        }
    }
}

// The position mesh and the UV mesh of the imported data, the UVW and the seam partners; the UV mesh,
// owned by the engine but not yet its member, or an empty reference after a topology failure, which
// is then written into the result. Progress runs from 0 to 0.9 and on to 1 over the seams.
CRef BuildMeshes(COrmund& engine, CVal& params, const CMeshIO& io, CVal& result);

// The texture coordinates and data maps a request brings, checked whole against the imported data and
// the mesh they go to (CEx for the first fault) before Apply changes anything.
class CDataUpdate {
public:
    CDataUpdate(CVal& params, const CMeshIO& io, const CMultiMeshUV& mesh);
    void Apply(const CMeshIO& io, CMultiMeshUV& mesh) const;

private:
    const std::vector<double>* uvw = nullptr;
    bool imported = false;
    std::vector<std::pair<std::string, CRef>> maps;
};

} // namespace NImport

} // namespace NOMD
