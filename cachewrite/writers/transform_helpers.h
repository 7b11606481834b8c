#pragma once
// Matrices and node tests the transform writer and the shape writers share.

#include "geometry/matrix3.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"

class INode;

namespace cachewrite {

// The host's four rows (x, y, z axes and translation) into a 4x4 row-major double matrix whose last
// column is (0, 0, 0, 1).
Imath::M44d ToDoubleMatrix(const Matrix3& m);

// The node's reference with world-space modifiers differs from its plain object reference.
bool HasWorldSpaceModifier(INode* node);

// The name under `parent`: as given when no child there has it yet, else with the first free
// number ("Box_1", "Box_2", ...).
std::string UniqueChildName(Alembic::Abc::OObject parent, const std::string& name);

} // namespace cachewrite
