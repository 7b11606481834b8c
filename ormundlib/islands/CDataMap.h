#pragma once
// One double per vertex or per polygon of the mesh. Mesh-based, the map holds the values in "Data",
// indexed by element id; island-based, it holds no "Data" and each island keeps the values of its
// own elements under the map's name, indexed by SubID, islands whose values all equal the default
// holding nothing.

#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CVal.h"

#include <string>

namespace NOMD {

class CMultiMeshUV;
class CSubMesh;

class UVSOLVE_EXPORT CDataMap : public CVal {
public:
    // The schema entries having one of the property bits; with addDefault an island-based map of the
    // defaults.
    explicit CDataMap(VALPROPS mask);
    // The value validated against the schema.
    explicit CDataMap(const CVal& value);
    CDataMap(const CDataMap& other);
    ~CDataMap() override;
    CDataMap* Clone() const override;

    // "PrimType" ("Vertex", "Polygon" or "PolygonNode"), "Data", "Size", "DefaultValue", "MaxValue",
    // "MinValue", "ScaleType" ("Normalized" or "Log").
    static CRef Definition();
};

// Moves of the maps under the mesh's "Maps" between their two storage modes.
namespace NDataMap {

// CEx for a name that islands hold members under, which an island-based map must not replace.
UVSOLVE_EXPORT void CheckName(const std::string& name);

// The values of a mesh-based map for one island, stored in it under name (or removed from it when
// they all equal the default).
UVSOLVE_EXPORT void CopyDataToIsland(CSubMesh& island, const CRef& map, std::string name);
// The map itself when it is mesh-based, else a new mesh-based map gathered from the islands; the
// mesh is not changed.
UVSOLVE_EXPORT CRef GetMeshBased(CMultiMeshUV& mesh, std::string name);
UVSOLVE_EXPORT void MoveToIslands(CMultiMeshUV& mesh, std::string name);
// Checks the kind before anything changes: a map of a kind that cannot move stays as it was.
UVSOLVE_EXPORT void MoveToMesh(CMultiMeshUV& mesh, std::string name);
UVSOLVE_EXPORT void MoveAllToIslands(CMultiMeshUV& mesh);
UVSOLVE_EXPORT void MoveAllToMesh(CMultiMeshUV& mesh);

} // namespace NDataMap

} // namespace NOMD
