#pragma once
// Solid bodies of the modelling kit as framework B-rep bodies: the body adapter, its factory and the
// ids that kit topology entities carry for the run.

#include "platform/qvx/api/brep_data.h"
#include "platform/solidkit/iw_base.h"

#include <memory>

class IwBrep;
class IwShell;
class IwTopology;

namespace QVX {

// The framework body presenting a kit body whose lengths are in `unit`; null for a kit object that
// is not a body.
std::unique_ptr<IBrep> CreateBodyObject(IwObject* object, UnitTypeEnum unit);

// The entity's id for this run, kept in its user index 2 so that every adapter of one edge or
// vertex answers the same id; a new id for a null entity.
UTF8String TopologyEntityId(IwTopology* entity);

class BodyObjectBrep : public IBrep, public IBodyData {
public:
    BodyObjectBrep(IwBrep* body, UnitTypeEnum unit);
    ~BodyObjectBrep() override;
    BodyObjectBrep(const BodyObjectBrep&) = delete;
    BodyObjectBrep& operator=(const BodyObjectBrep&) = delete;

    UTF8String Id() const override { return m_id; }
    UTF16String Label() const override { return {}; }
    bool IsThreadSafe() const override { return true; }
    // The kit body's lengths are the scene's.
    IsValueSpecifiedEnum LengthUnit(UnitTypeEnum& unit) const override;
    IsValueSpecifiedEnum DisplayLengthUnit(UnitTypeEnum& unit) const override { return LengthUnit(unit); }
    double AngularTolerance() const override { return m_angularTolerance; }
    double LinearTolerance() const override { return m_linearTolerance; }
    double FitTolerance() const override { return m_fitTolerance; }
    const Matrix3d* Transform() const override { return &m_transform; }
    const IBodyData* BodyData() const override;
    int BrepType() const override { return m_kind; }

    DataReturnCodeEnum NumLumps(int& count) const override;
    DataReturnCodeEnum Lump(int index, std::unique_ptr<ILumpData>& lump) const override;

private:
    void CollectBodyShells();
    void SetupBodyTolerances();

    IwBrep* m_body;
    IwTA<IwShell*> m_shells;
    double m_angularTolerance = 0, m_linearTolerance = 0, m_fitTolerance = 0;
    UTF8String m_id;
    Matrix3d m_transform;
    int m_kind = 2;
    UnitTypeEnum m_unit;
};

} // namespace QVX
