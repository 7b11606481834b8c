/*
 * Converts matrices, detects world-space modifiers and finds free child names, keeping no state
 * between calls.
 */
#include "cachewrite/writers/transform_helpers.h"

#include "platform/zkernel/inode.h"

namespace cachewrite {

Imath::M44d ToDoubleMatrix(const Matrix3& m) {
    // Starts as the identity, so the last column, which the loop leaves alone, is already right.
    Imath::M44d out;
    for (int r = 0; r < 4; ++r) {
        const Point3 row = m.GetRow(r);
        out[r][0] = row.x;
        out[r][1] = row.y;
        out[r][2] = row.z;
    }
    return out;
}

bool HasWorldSpaceModifier(INode* node) {
    return node && node->GetObjOrWSMRef() != node->GetObjectRef();
}

std::string UniqueChildName(Alembic::Abc::OObject parent, const std::string& name) {
    if (!parent.getChildHeader(name))
        return name;
    for (int n = 1;; ++n) {
        // With "Box" and "Box_1" taken, the result is "Box_2".
        const std::string numbered = name + "_" + std::to_string(n);
        if (!parent.getChildHeader(numbered))
            return numbered;
    }
}

} // namespace cachewrite
