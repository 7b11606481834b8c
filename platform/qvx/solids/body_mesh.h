#pragma once
// A body turned into a polygon mesh: what the framework hands a consumer that asked for solid
// tessellation in place of the body.

#include "platform/qvx/api/brep_data.h"
#include "platform/qvx/api/options.h"
#include "platform/qvx/api/polygon_mesh.h"

#include <memory>
#include <optional>
#include <vector>

namespace QVX::Solids {

// Triangles with a normal at every corner, in the body's length unit. The mesh takes the body's
// id, label, styles, tolerances and placement; its own unit is the one given (the body's resolved
// unit). A closed solid is single-sided, sheets are not.
class BodyMesh : public IPolygonMesh {
public:
    BodyMesh(const IBrep& body, UnitTypeEnum unit);

    UTF8String Id() const override { return m_id; }
    UTF16String Label() const override { return m_label; }
    bool IsThreadSafe() const override { return true; }
    IsValueSpecifiedEnum LengthUnit(UnitTypeEnum& unit) const override;
    IsValueSpecifiedEnum DisplayLengthUnit(UnitTypeEnum& unit) const override { return LengthUnit(unit); }
    const Matrix3d* Transform() const override { return m_transform ? &*m_transform : nullptr; }
    bool IsVisible() const override { return m_visible; }
    double AngularTolerance() const override { return m_angularTolerance; }
    double LinearTolerance() const override { return m_linearTolerance; }
    double FitTolerance() const override { return m_fitTolerance; }
    IdSet Styles() const override { return m_styles; }

    uint32_t VertexCount() const override { return static_cast<uint32_t>(m_vertices.size()); }
    PolygonVertex VertexAt(uint32_t index) const override;
    uint32_t NormalCount() const override { return static_cast<uint32_t>(m_normals.size()); }
    Normal NormalAt(uint32_t index) const override;
    uint32_t PolygonCount() const override { return static_cast<uint32_t>(m_polygons.size()); }
    IsValueSpecifiedEnum PolygonAt(uint32_t index, const IPolygon*& polygon) const override;
    IsValueSpecifiedEnum IsSingleSided(bool& singleSided) const override;

    // Appends a triangle whose corners are vertex and normal a, b and c.
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    void AddVertex(const PolygonVertex& vertex, const Normal& normal);

private:
    UTF8String m_id;
    UTF16String m_label;
    UnitTypeEnum m_unit;
    std::optional<Matrix3d> m_transform;
    bool m_visible, m_singleSided;
    double m_angularTolerance, m_linearTolerance, m_fitTolerance;
    IdSet m_styles;
    std::vector<PolygonVertex> m_vertices;
    std::vector<Normal> m_normals;
    std::vector<EditablePolygon> m_polygons;
};

// Rebuilds the body and meshes it within the settings. Throws GeneralException when the body cannot
// be rebuilt or meshed.
std::unique_ptr<BodyMesh> TessellateBody(const IBrep& body, const SolidTessellationSettings& settings,
                                         UnitTypeEnum unit);

} // namespace QVX::Solids
