/*
 * Turns a node record into a geometric set: the constructor reads transform, unit and label once,
 * the accessors answer from those members, and children are added afterwards by the caller.
 */
#include "export/modelfeed/zarn_geometric_set.h"

#include "export/modelfeed/model_feed.h"
#include "export/modelfeed/object_ids.h"
#include "export/modelfeed/producer_services.h"

#include <cmath>
#include <mutex>

namespace QVX {

Matrix3d NodeTransform(const FRW::ZarnNodeData& node) {
    double m[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    for (int column = 0; column < 4; ++column) {
        const Point3& row = node.transform[column];
        for (int r = 0; r < 3; ++r) {
            if (!std::isfinite(row[r]))
                ThrowProducerError(
                    UTF8String("Node \"" + NameText(node.name) + "\": the transform is not finite."));
            // Each shipped row becomes a column: a translation row (5, 6, 7) at index 3 lands in
            // m[0..2][3], above the fixed bottom row 0 0 0 1.
            m[r][column] = row[r];
        }
    }
    Matrix3d transform;
    transform.SetHomogeneousTransf(m);
    return transform;
}

ZarnGeometricSet::ZarnGeometricSet(const UTF8String& id, const FRW::ZarnNodeData* node, ModelFeed* producer)
    : m_id(id) {
    if (!node)
        return;
    m_transform = NodeTransform(*node);
    // Without a producer the unit stays at inches, while transform and label still come from the
    // node.
    if (producer)
        m_unit = producer->Options()->UnitType();
    // The node's display name travels as the record's second name.
    m_label = UTF16String(node->reservedName);
}

IsValueSpecifiedEnum ZarnGeometricSet::LengthUnit(UnitTypeEnum& unit) const {
    return Specified(unit, m_unit);
}

const Matrix3d* ZarnGeometricSet::Transform() const {
    std::lock_guard lock(ProducerLock());
    return &m_transform;
}

} // namespace QVX
