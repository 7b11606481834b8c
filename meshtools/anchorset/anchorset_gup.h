#pragma once
// The global utility "SnapWorkingPivot": its start registers the module's colours, its stop
// deactivates the action table; its descriptor hands out the action table.

#include "platform/zkernel/classdesc.h"

namespace anchorset {

class Anchorset_GUP_ClassDesc;
ClassDesc* TheDescriptor();

} // namespace anchorset
