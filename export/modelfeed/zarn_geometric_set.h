#pragma once
// A shipped scene node as a framework geometric set: its label, its transform and, as its child,
// the mesh it shows.

#include "export/records/shipped_records.h"
#include "platform/qvx/api/model.h"

#include <vector>

namespace QVX {

class ModelFeed;

class ZarnGeometricSet : public IGeometricSet {
public:
    // Without a node the set keeps an empty label, the identity and inches. A node transform that
    // is not finite raises a producer error.
    ZarnGeometricSet(const UTF8String& id, const FRW::ZarnNodeData* node, ModelFeed* producer);

    UTF8String Id() const override { return m_id; }
    UTF16String Label() const override { return m_label; }
    bool IsThreadSafe() const override { return true; }
    IsValueSpecifiedEnum LengthUnit(UnitTypeEnum& unit) const override;
    IsValueSpecifiedEnum DisplayLengthUnit(UnitTypeEnum& unit) const override { return LengthUnit(unit); }
    bool IsVisible() const override { return m_visible; }
    const Matrix3d* Transform() const override;

    unsigned int ChildCount() const override { return static_cast<unsigned int>(m_children.size()); }
    // std::out_of_range past the end.
    GeometricSetChildId ChildId(unsigned int index) const override { return m_children.at(index); }
    void AddChild(const GeometricSetChildId& child) { m_children.push_back(child); }

private:
    std::vector<GeometricSetChildId> m_children;
    UTF8String m_id;
    UTF16String m_label;
    UnitTypeEnum m_unit = kInch;
    bool m_visible = true;
    Matrix3d m_transform;
};

// The node's four shipped rows (X, Y and Z axes, translation) as the columns of a matrix that maps
// column vectors.
Matrix3d NodeTransform(const FRW::ZarnNodeData& node);

} // namespace QVX
