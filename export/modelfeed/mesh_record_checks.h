#pragma once
// The checks a shipped mesh record passes before a polygon mesh is built from it: every index the
// mesh hands out or reads names an existing element, and every number it hands out is finite.

#include "export/records/shipped_records.h"

namespace QVX {

// Raises a producer error naming the mesh and the first fault found.
void CheckMeshRecord(const FRW::ZarnMeshData& mesh);

} // namespace QVX
