#pragma once
// Options of producers and consumers, the object filter and the services a consumer asks for.

#include "platform/qvx/api/enums.h"
#include "platform/qvx/api/export.h"

#include <memory>

namespace QVX {

class QVX_API BaseOptions {
public:
    virtual ~BaseOptions();
};

// Which kinds of geometry the translation passes on. Everything is wanted by default.
class QVX_API FilterOptions {
public:
    virtual ~FilterOptions();
    bool WantPolygonMesh() const { return m_polygonMesh; }
    bool WantWorkPoint() const { return m_workPoint; }
    bool WantWorkPlane() const { return m_workPlane; }
    bool WantWorkAxis() const { return m_workAxis; }
    bool WantSurface() const { return m_surface; }
    bool WantSolid() const { return m_solid; }
    bool WantPoint() const { return m_point; }

protected:
    bool m_polygonMesh = true, m_workPoint = true, m_workPlane = true, m_workAxis = true, m_surface = true,
         m_solid = true, m_point = true;
};

class QVX_API EditableFilterOptions : public FilterOptions {
public:
    void SetWantPolygonMesh(bool want) { m_polygonMesh = want; }
    void SetWantWorkPoint(bool want) { m_workPoint = want; }
    void SetWantWorkPlane(bool want) { m_workPlane = want; }
    void SetWantWorkAxis(bool want) { m_workAxis = want; }
    void SetWantSurface(bool want) { m_surface = want; }
    void SetWantSolid(bool want) { m_solid = want; }
    void SetWantPoint(bool want) { m_point = want; }
};

// How finely solid bodies are turned into polygon meshes; lengths in the body's unit, angles in radians.
class QVX_API SolidTessellationSettings {
public:
    virtual ~SolidTessellationSettings();
    double ChordTolerance() const { return m_chordTolerance; }
    double AngleTolerance() const { return m_angleTolerance; }
    bool IsChordToleranceRelative() const { return m_relative; }

protected:
    double m_chordTolerance = 0.001;
    double m_angleTolerance = 0.5;
    bool m_relative = true; // the chord tolerance is a fraction of each body's size
};

class QVX_API EditableSolidTessellationSettings : public SolidTessellationSettings {
public:
    void SetChordTolerance(double value, bool relative) {
        m_chordTolerance = value;
        m_relative = relative;
    }
    void SetAngleTolerance(double radians) { m_angleTolerance = radians; }
};

class QVX_API MixedObjectDispatchOrderSettings {
public:
    virtual ~MixedObjectDispatchOrderSettings();
    ObjectDispatchOrderTypeEnum AllLevelDispatchOrderType() const { return m_order; }

protected:
    ObjectDispatchOrderTypeEnum m_order = kDispatchParentFirst;
};

class QVX_API EditableMixedObjectDispatchOrderSettings : public MixedObjectDispatchOrderSettings {
public:
    void SetAllLevelDispatchOrderType(ObjectDispatchOrderTypeEnum order) { m_order = order; }
};

class QVX_API UnitScaleSettings {
public:
    virtual ~UnitScaleSettings();
    bool WantUnitScale() const { return m_want; }
    UnitScaleTypeEnum UnitScaleType() const { return m_type; }
    UnitTypeEnum ConstantTargetUnit() const { return m_target; }

protected:
    bool m_want = false;
    UnitScaleTypeEnum m_type = kUnitScaleNone;
    UnitTypeEnum m_target = kUnitUnknown;
};

class QVX_API EditableUnitScaleSettings : public UnitScaleSettings {
public:
    void SetWantUnitScale(bool want) { m_want = want; }
    void SetUnitScaleType(UnitScaleTypeEnum type) { m_type = type; }
    void SetConstantTargetUnit(UnitTypeEnum unit) { m_target = unit; }
};

// The services a consumer asks the framework to run on the model before it sees it.
class QVX_API ModelingServiceSettings {
public:
    ModelingServiceSettings();
    virtual ~ModelingServiceSettings();
    ModelingServiceSettings(const ModelingServiceSettings&) = delete;
    ModelingServiceSettings& operator=(const ModelingServiceSettings&) = delete;

    // Solid bodies arrive as polygon meshes.
    bool WantSolidTessellation() const { return m_wantTessellation; }
    const QVX::SolidTessellationSettings& TessellationSettings() const { return m_tessellation; }
    // Objects of all kinds arrive in one walk, ordered by the dispatch order type.
    bool WantMixedObjectDispatchOrder() const { return m_wantMixedOrder; }
    const QVX::MixedObjectDispatchOrderSettings& MixedObjectDispatchOrderSettings() const {
        return m_mixedOrder;
    }
    // Lengths arrive in the target unit.
    const QVX::UnitScaleSettings& UnitScaleSettings() const { return m_unitScale; }

protected:
    bool m_wantTessellation = false;
    EditableSolidTessellationSettings m_tessellation;
    bool m_wantMixedOrder = false;
    EditableMixedObjectDispatchOrderSettings m_mixedOrder;
    EditableUnitScaleSettings m_unitScale;
};

class QVX_API EditableModelingServiceSettings : public ModelingServiceSettings {
public:
    void SetWantSolidTessellation(bool want) { m_wantTessellation = want; }
    QVX::EditableSolidTessellationSettings& TessellationSettings() { return m_tessellation; }
    using ModelingServiceSettings::TessellationSettings;
    void SetWantMixedObjectDispatchOrder(bool want) { m_wantMixedOrder = want; }
    QVX::EditableMixedObjectDispatchOrderSettings& MixedObjectDispatchOrderSettings() { return m_mixedOrder; }
    using ModelingServiceSettings::MixedObjectDispatchOrderSettings;
    // The consumer writes one unit for the whole model.
    void CreateUnitScaleSettingsForOneUnitFormat(const QVX::UnitScaleSettings& settings);
};

} // namespace QVX
