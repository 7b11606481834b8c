#pragma once
// The editable-poly object as modules see it: its class id (polyObjectClassID) and the object that
// holds a polygon mesh.

#include "platform/zkernel/ids.h"
#include "platform/zpolymath/polyobject.h"
