#pragma once
// A framework placement as the 16 column-major values of a glTF node matrix.

#include "platform/qvx/api/geometry_math.h"

#include <vector>

namespace QVX {

inline constexpr const char16_t* kNotFiniteTransformWarning =
    u"Warning: A transform whose values are not all finite numbers was left out.";

enum class TransformKind { None, Matrix, NotFinite };

// The values column by column into `values`; nothing for a null transform or the identity, and
// nothing for a transform holding a value that is not a finite number, which no file can carry.
TransformKind ReadTransformValues(const Matrix3d* transform, std::vector<double>& values);

} // namespace QVX
