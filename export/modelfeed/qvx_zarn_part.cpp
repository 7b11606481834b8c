/*
 * Presents the part's children by position, in the order they were added, and answers unit queries
 * from fixed members, so that each unit counts as specified.
 */
#include "export/modelfeed/qvx_zarn_part.h"

#include "export/modelfeed/producer_services.h"
#include "platform/qvx/api/exceptions.h"

namespace QVX {

QvxZarnPart::QvxZarnPart(const UTF16String& label) : m_label(label), m_id(NewObjectId()) {}

PartChildId QvxZarnPart::ChildId(unsigned int index) const {
    // Valid indexes run from 0 to ChildCount() - 1; an empty part refuses even 0.
    if (index >= m_children.size())
        throw GeneralException("Invalid index to child of QvxZarnPart.");
    return m_children[index];
}

IsValueSpecifiedEnum QvxZarnPart::LengthUnit(UnitTypeEnum& unit) const {
    return Specified(unit, m_lengthUnit);
}

IsValueSpecifiedEnum QvxZarnPart::DisplayAngleUnit(UnitTypeEnum& unit) const {
    return Specified(unit, m_displayAngleUnit);
}

IsValueSpecifiedEnum QvxZarnPart::DisplayLengthUnit(UnitTypeEnum& unit) const {
    return Specified(unit, m_displayLengthUnit);
}

} // namespace QVX
