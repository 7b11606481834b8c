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
// "File.XYZ": the mesh built on the position polygons, the positions its first UVW (the data's texture
// coordinates become them), moved to start at the origin and, with "NormalizeUVW", scaled to a larger
// extent of 1.
CRef BuildPositionMesh(COrmund& engine, CVal& params, CMeshIO& io, CVal& result);

// Import's own read codes beside the readers' (1 to 5, and the property line's 7).
constexpr int kFormatNotSupported = 8;
// The mesh file at the path into io by its extension: ".stl" or ".STL" STL, ".kvx" or ".KVX" not
// supported here, anything else OBJ. A file that gives no polygon is a fault of its polygon list.
// The STL reader's CEx for malformed content passes.
int ReadMeshFile(const std::string& path, CMeshIO& io);

// The description of a data map validated against the data it goes to, with the data it stores: a
// polygon map holds values per imported polygon, a vertex map per vertex of the mesh, or per imported
// texture coordinate (imported), converted to the mesh's vertices. CEx for the first fault.
CRef PreparedMap(const std::string& name, const CVal& description, const CMeshIO& io,
                 const CMultiMeshUV& mesh, bool imported);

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

// What a file brings beside the mesh: the properties of its property line ("File.UVWProps": selection,
// pins, edge constraints, island selection, symmetry plane, maps) and its materials, smoothing groups
// and polygon groups ("File.ImportGroups"). The property line is outside input: all of it is checked
// (CEx for the first fault) before Apply changes anything.
class CFileUpdate {
public:
    CFileUpdate(const CVal& params, const CMeshIO& io, const CMultiMeshUV& mesh);
    void Apply(CMultiMeshUV& mesh) const;

private:
    struct SFlagged {
        std::vector<int> ids;
        unsigned flag;
    };
    bool props = false;
    std::vector<SFlagged> verts, edges;
    std::vector<int> islands;
    CRef symPlane;
    std::vector<std::pair<std::string, CRef>> maps;
    bool groups = false;
    std::vector<std::string> materialsNames;
    std::vector<int> materialsPolyIDs, smoothingGroupsPolyIDs;
    std::vector<std::pair<std::string, std::vector<int>>> polyGroups;
};

} // namespace NImport

} // namespace NOMD
