#pragma once
// An axis-aligned box as framework body data, built by hand: six planes, twelve lines, eight
// vertices, every edge and vertex answering one id. For tests of what reads bodies.

#include "platform/qvx/api/brep_data.h"

#include <array>

namespace QVX::Testing {

class BoxBody : public IBrep, public IBodyData {
public:
    BoxBody(UTF8String id, std::array<double, 3> low, std::array<double, 3> high, UnitTypeEnum unit);

    UTF8String Id() const override { return m_id; }
    UTF16String Label() const override { return u"box"; }
    IsValueSpecifiedEnum LengthUnit(UnitTypeEnum& unit) const override;
    double LinearTolerance() const override { return 1e-7; }
    const IBodyData* BodyData() const override { return this; }
    int BrepType() const override { return 2; }

    DataReturnCodeEnum NumLumps(int& count) const override;
    DataReturnCodeEnum Lump(int index, std::unique_ptr<ILumpData>& lump) const override;

    // The corner of vertex i: bit 0 picks x, bit 1 y, bit 2 z (0 low, 1 high).
    std::array<double, 3> Corner(int i) const;
    // Moves vertex 7 off its edges, for tests of bad data.
    std::array<double, 3> vertexOffset{0, 0, 0};

private:
    UTF8String m_id;
    std::array<double, 3> m_low, m_high;
    UnitTypeEnum m_unit;
};

} // namespace QVX::Testing
