#pragma once
// The 2D transform that maps the XY of one box onto another, scaling W by the mean of the two
// factors.

#include "ormundlib/math/CBox3D.h"
#include "ormundlib/transform/CTransform2.h"

namespace NOMD {

class CBoxTransform2 : public CTransform2 {
public:
    // A zero width or height of from counts as 1.
    CBoxTransform2(const CBox3D& from, const CBox3D& to);
};

} // namespace NOMD
