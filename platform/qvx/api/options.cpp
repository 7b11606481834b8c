/*
 * Holds the out-of-line destructors of the option classes and the copying of unit scale settings
 * into a consumer's own.
 */
#include "platform/qvx/api/options.h"

namespace QVX {

BaseOptions::~BaseOptions() = default;
FilterOptions::~FilterOptions() = default;
SolidTessellationSettings::~SolidTessellationSettings() = default;
MixedObjectDispatchOrderSettings::~MixedObjectDispatchOrderSettings() = default;
UnitScaleSettings::~UnitScaleSettings() = default;
ModelingServiceSettings::ModelingServiceSettings() = default;
ModelingServiceSettings::~ModelingServiceSettings() = default;

void EditableModelingServiceSettings::CreateUnitScaleSettingsForOneUnitFormat(
    const QVX::UnitScaleSettings& settings) {
    // The values are copied one by one through the read-only base, so later changes to the
    // argument do not reach these settings.
    m_unitScale.SetWantUnitScale(settings.WantUnitScale());
    m_unitScale.SetUnitScaleType(settings.UnitScaleType());
    m_unitScale.SetConstantTargetUnit(settings.ConstantTargetUnit());
}

} // namespace QVX
