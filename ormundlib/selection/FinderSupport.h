#pragma once
// What the seam finders share: the islands of the working table, the keys of the request, the
// conversion of island results to mesh ids and the fold onto the working side of the symmetry plane.

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/kernels/SelectionGeometry.h"
#include "ormundlib/params/CTaskSelectParams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NOMD {

// The entries of the working table that are islands (or island parts), each brought up to date.
std::vector<CSubMesh*> WorkingIslands(CVal& table);

// Keys of the request: the default when absent; a number that is not finite is refused.
double ReadDouble(const CTaskSelectParams& request, const std::string& path, double fallback);
int ReadInt(const CTaskSelectParams& request, const std::string& path, int fallback);
bool ReadBool(const CTaskSelectParams& request, const std::string& path, bool fallback);
std::string ReadString(const CTaskSelectParams& request, const std::string& path, const std::string& fallback);
// In degrees in the request, in radians here.
double ReadAngle(const CTaskSelectParams& request, const std::string& path, double fallbackDegrees);

// The mesh ids of island edges (SubIDs), appended.
void AppendEdgeIDs(const CSubMesh& island, const CSubMesh::IDs& edges, std::vector<unsigned>& out);
std::vector<std::int32_t> ToIDList(const CSubMesh::IDs& ids);
// Seeds from the vertices' flags (selected, highlighted: SubIDs ascending) or, with neither, from
// the request's vertex ids that lie in this island.
CSubMesh::IDs SeedVerts(const CSubMesh& island, const CTaskSelectParams& request, bool useSelected,
                        bool useHighlighted);

bool SymmetryEnabled(const CMultiMeshUV& mesh);
// Drops repeated ids (the first stays) and, with fold and the mesh's symmetry plane enabled, the
// elements off its working side (flag 0x2000 for edges, 0x80 for vertices).
void FinishEdgeResult(std::vector<unsigned>& out, const CMultiMeshUV& mesh, bool fold);
void FinishVertResult(std::vector<unsigned>& out, const CMultiMeshUV& mesh, bool fold);

} // namespace NOMD
