/*
 * Turns a boundary-representation body into triangles that are read back through the polygon mesh
 * interface. TessellateBody rebuilds the kernel shape, lets the kernel mesh it in place, then
 * copies the nodes, normals and triangles of each face into a BodyMesh. The vertices stay in the
 * body's own coordinates, since the body's transform is carried along and not applied. Filling
 * comes first and reading after, because appending can move the stored polygons.
 */
#include "platform/qvx/solids/body_mesh.h"

#include "platform/qvx/api/exceptions.h"
#include "platform/qvx/solids/brep_shape.h"

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

namespace QVX::Solids {

BodyMesh::BodyMesh(const IBrep& body, UnitTypeEnum unit)
    : m_id(body.Id()), m_label(body.Label()), m_unit(unit), m_visible(body.IsVisible()),
      m_singleSided(body.BrepType() == 2), m_angularTolerance(body.AngularTolerance()),
      m_linearTolerance(body.LinearTolerance()), m_fitTolerance(body.FitTolerance()),
      m_styles(body.Styles()) {
    if (const Matrix3d* transform = body.Transform())
        m_transform = *transform;
}

IsValueSpecifiedEnum BodyMesh::LengthUnit(UnitTypeEnum& unit) const {
    if (m_unit == kUnitUnknown)
        return kValueNotSpecified;
    unit = m_unit;
    return kValueSpecified;
}

PolygonVertex BodyMesh::VertexAt(uint32_t index) const {
    return index < m_vertices.size() ? m_vertices[index] : PolygonVertex();
}

Normal BodyMesh::NormalAt(uint32_t index) const {
    return index < m_normals.size() ? m_normals[index] : Normal();
}

// The pointer goes into m_polygons, so a later AddTriangle can leave it dangling. Past the end it
// is left untouched.
IsValueSpecifiedEnum BodyMesh::PolygonAt(uint32_t index, const IPolygon*& polygon) const {
    if (index >= m_polygons.size())
        return kValueNotSpecified;
    polygon = &m_polygons[index];
    return kValueSpecified;
}

IsValueSpecifiedEnum BodyMesh::IsSingleSided(bool& singleSided) const {
    singleSided = m_singleSided;
    return kValueSpecified;
}

// Pushes to both lists together, so one index names a vertex and its normal; AddTriangle relies on
// this by using the same corners for both.
void BodyMesh::AddVertex(const PolygonVertex& vertex, const Normal& normal) {
    m_vertices.push_back(vertex);
    m_normals.push_back(normal);
}

void BodyMesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t corners[3] = {a, b, c};
    m_polygons.emplace_back(3);
    m_polygons.back().SetVertexIndices(3, corners);
    m_polygons.back().SetNormalIndices(3, corners);
}

std::unique_ptr<BodyMesh> TessellateBody(const IBrep& body, const SolidTessellationSettings& settings,
                                         UnitTypeEnum unit) {
    const TopoDS_Shape shape = BuildShape(body);
    auto mesh = std::make_unique<BodyMesh>(body, unit);
    try {
        // The mesher stores its triangles on the faces of the shape, which is why the temporary
        // can be dropped at once.
        BRepMesh_IncrementalMesh(shape, settings.ChordTolerance(), settings.IsChordToleranceRelative(),
                                 settings.AngleTolerance());
    } catch (const Standard_Failure& failure) {
        throw GeneralException(UTF8String("The body cannot be meshed: ") + failure.GetMessageString());
    }
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
        const TopoDS_Face& face = TopoDS::Face(it.Current());
        TopLoc_Location location;
        const Handle(Poly_Triangulation) triangles = BRep_Tool::Triangulation(face, location);
        if (triangles.IsNull())
            throw GeneralException("The body cannot be meshed: a face has no triangles.");
        // The kernel's triangles face the way the surface does; a reversed face turns them round.
        if (!triangles->HasNormals())
            triangles->ComputeNormals();
        const gp_Trsf placement = location.Transformation();
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        // Faces share no vertices in the mesh: each appends its own nodes, so a shared edge keeps
        // one normal per face.
        const auto base = static_cast<uint32_t>(mesh->VertexCount());
        for (int i = 1; i <= triangles->NbNodes(); ++i) {
            const gp_Pnt p = triangles->Node(i).Transformed(placement);
            gp_Dir n = triangles->Normal(i).Transformed(placement);
            if (reversed)
                n.Reverse();
            mesh->AddVertex({p.X(), p.Y(), p.Z()}, {n.X(), n.Y(), n.Z()});
        }
        for (int t = 1; t <= triangles->NbTriangles(); ++t) {
            int a = 0, b = 0, c = 0;
            triangles->Triangle(t).Get(a, b, c);
            if (reversed)
                std::swap(b, c);
            // Kernel node numbers start at 1: with base 10, nodes 1, 2, 3 become 10, 11, 12, or
            // 10, 12, 11 on a reversed face.
            mesh->AddTriangle(base + a - 1, base + b - 1, base + c - 1);
        }
    }
    return mesh;
}

} // namespace QVX::Solids
