#pragma once
// The selection pivot (action 1): the working pivot fitted to the sub-object selection of the one
// selected object; pressed again on the same selection it toggles the reference system between the
// working pivot and the system before.

#include "geometry/bitarray.h"
#include "geometry/matrix3.h"

#include <optional>
#include <vector>

namespace anchorset {

class PivotData;
class SnapMesh;

struct SelectionPivotState {
    int pressCount = 0;
    int level = 0;
    BitArray selection;
    int savedRefCoordSys = 0;
    int savedCoordCenter = 0;
};

SelectionPivotState& TheSelectionPivotState();

// The host's sub-object level of an editable poly: 0 object, 1 vertex, 2 edge, 4 face.
int HostSubObjectLevel(const SnapMesh& mesh);

// The frame for the selection at that level of the cached data; none when nothing is to be placed.
std::optional<Matrix3> SelectionFrame(PivotData& data, int level);
// The face fit over the faces with translation t (exposed for tests).
Matrix3 FaceFit(const SnapMesh& mesh, const std::vector<int>& faces, const Point3& t);

void RunSelectionPivot();

} // namespace anchorset
