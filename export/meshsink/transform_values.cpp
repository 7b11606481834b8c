/*
 * Flattens a placement matrix into a list of doubles and tells the caller which of three outcomes
 * it got.
 */
#include "export/meshsink/transform_values.h"

#include <cmath>

namespace QVX {

TransformKind ReadTransformValues(const Matrix3d* transform, std::vector<double>& values) {
    values.clear();
    if (!transform || transform->IsIdentity())
        return TransformKind::None;
    // Columns form the outer loop, so Element(0, 3) of a 4 by 4 matrix lands at index 12.
    for (int c = 0; c < transform->ColDimension(); ++c)
        for (int r = 0; r < transform->RowDimension(); ++r)
            values.push_back(transform->Element(r, c));
    for (double value : values) {
        if (!std::isfinite(value)) {
            values.clear();
            return TransformKind::NotFinite;
        }
    }
    return TransformKind::Matrix;
}

} // namespace QVX
