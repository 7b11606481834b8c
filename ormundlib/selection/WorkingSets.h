#pragma once
// The working set of a Select request: the element ids its action applies to, chosen by the first
// mode of the request that the primitive type knows (explicit ids, every element, a walk, a volume,
// a polygon attribute, growing or shrinking the selection, an automatic finder). Ids outside the mesh
// are skipped. The finders report on the progress range (none: on a range of their own).

#include "ormundlib/islands/CMultiMeshUV.h"

#include <string>
#include <vector>

namespace NOMD {

class CProgress;
class CTaskSelectParams;

using WorkingSet = std::vector<int>;

// Highlighted vertices and triangles lose their highlight as they are taken.
WorkingSet GetVertWorkingSet(CMultiMeshUV& mesh, const CTaskSelectParams& request,
                             CProgress* progress = nullptr);
// selected and highlighted: the edges selected and highlighted when the request started. The
// finders' warnings are appended to warnings.
WorkingSet GetEdgeWorkingSet(CMultiMeshUV& mesh, const CTaskSelectParams& request,
                             const std::vector<unsigned>& selected, const std::vector<unsigned>& highlighted,
                             CProgress* progress = nullptr, std::vector<std::string>* warnings = nullptr);
WorkingSet GetTriWorkingSet(CMultiMeshUV& mesh, const CTaskSelectParams& request);
WorkingSet GetIslandWorkingSet(CMultiMeshUV& mesh, const CTaskSelectParams& request);

} // namespace NOMD
