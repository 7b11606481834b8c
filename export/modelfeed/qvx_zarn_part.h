#pragma once
// The one part under the scene file: the geometric sets of the nodes and the solid bodies.

#include "platform/qvx/api/model.h"

#include <vector>

namespace QVX {

class QvxZarnPart : public IPart {
public:
    // Draws a new id from the object id counter.
    explicit QvxZarnPart(const UTF16String& label);

    UTF8String Id() const override { return m_id; }
    UTF16String Label() const override { return m_label; }
    bool IsThreadSafe() const override { return true; }

    unsigned int ChildCount() const override { return static_cast<unsigned int>(m_children.size()); }
    PartChildId ChildId(unsigned int index) const override;
    void AddChild(const PartChildId& child) { m_children.push_back(child); }

    // Fixed, whatever the meshes below say: inches and degrees.
    IsValueSpecifiedEnum LengthUnit(UnitTypeEnum& unit) const override;
    IsValueSpecifiedEnum DisplayAngleUnit(UnitTypeEnum& unit) const override;
    IsValueSpecifiedEnum DisplayLengthUnit(UnitTypeEnum& unit) const override;

private:
    UTF16String m_label;
    UTF8String m_id;
    UnitTypeEnum m_lengthUnit = kInch;
    UnitTypeEnum m_displayAngleUnit = kDegree;
    UnitTypeEnum m_displayLengthUnit = kInch;
    std::vector<PartChildId> m_children;
};

} // namespace QVX
