#pragma once
// Symmetry queries over the mirror map M of the mesh ("DataSym"): island kinds, mirror edges and
// triangles, and the copy of UVs across an island's symmetry line.

#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CVal.h"

#include <vector>

namespace NOMD {

class CDataSym;
class CMeshUV;
class CSubMesh;

namespace NDataSym {

using MirrorMap = std::vector<int>;

inline constexpr int kNotSymmetric = 0;
inline constexpr int kNoPlane = 1;
inline constexpr int kSelfSymmetric = 2;
inline constexpr int kMirrored = 3;

// M[v] when the pair is consistent (M[M[v]] = v), else -1.
UVSOLVE_EXPORT int ConsistentMirror(const MirrorMap& map, unsigned vertID);
// The map is not empty and M[v] = v.
UVSOLVE_EXPORT bool IsOnSymPlane(const MirrorMap& map, unsigned vertID);
// kNoPlane when the mesh's plane is disabled, else ClassifyIsland against the mesh's map.
UVSOLVE_EXPORT int GetIslandSymType(const CSubMesh& island);
// kSelfSymmetric, kMirrored (by another island) or kNotSymmetric.
UVSOLVE_EXPORT int ClassifyIsland(const CSubMesh& island, const MirrorMap& map);
// The edge joining the mirrors of the edge's ends (the first in fan order), or -1.
UVSOLVE_EXPORT unsigned GetSymEdgeID(const MirrorMap& map, const CMeshUV& mesh, unsigned edgeID);
UVSOLVE_EXPORT unsigned GetSymEdgeID(const CDataSym& map, unsigned edgeID);
// The triangle whose edges are the mirrors of the triangle's edges, or -1.
UVSOLVE_EXPORT unsigned GetSymTriID(const MirrorMap& map, const CMeshUV& mesh, unsigned triID);
UVSOLVE_EXPORT unsigned GetSymTriID(const CDataSym& map, unsigned triID);
// The island's symmetry line in UV: "Normal" (1, 0, 0) and "Point" the mean UVW of its on-plane
// vertices, (0.5, 0, 0) without any.
UVSOLVE_EXPORT void ComputeIslandUVSymPlane(const CSubMesh& island, CVal& plane);
// Makes a self-symmetric island symmetric in UV, or copies a mirrored island's UVs onto its mirror;
// returns the mirror island's index for the latter, else -1.
UVSOLVE_EXPORT int MirrorIslandUVs(CSubMesh& island);

} // namespace NDataSym

} // namespace NOMD
