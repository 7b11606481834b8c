#pragma once
// The working table of the seam and cut finders: the islands they work on, or the parts of islands
// that the selection of one primitive type covers. Entries are named "0", "1", ... and hold islands
// (shared with the mesh's "Islands" table) or property sets, one per edge-connected group.

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/value/ValTypes.h"

namespace NOMD {

// symmetric: keep to the working side of the symmetry plane when the mesh's plane is enabled.
// Falls back to every shown island when the selection of that type covers no triangle.
CRef CreateWorkingSetTable(CMultiMeshUV& mesh, PRIMTYPES type, bool symmetric);

} // namespace NOMD
