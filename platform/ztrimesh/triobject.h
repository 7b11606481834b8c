#pragma once
// The triangle-mesh object: a scene object holding one Mesh.

#include "platform/zkernel/object.h"
#include "platform/ztrimesh/mesh.h"
#include "platform/ztrimesh/ztrimesh_export.h"

class ZTRIMESH_EXPORT TriObject : public GeomObject {
public:
    Class_ID ClassID() override { return triObjectClassID; }
    ReferenceTarget* Clone() override;
    int CanConvertToType(Class_ID type) override;
    Object* ConvertToType(TimeValue t, Class_ID type) override;

    Mesh& GetMesh() { return mesh; }

    int IsDeformable() override { return 1; }
    int NumPoints() override { return mesh.getNumVerts(); }
    Point3 GetPoint(int i) override { return mesh.verts[static_cast<size_t>(i)]; }
    void SetPoint(int i, const Point3& p) override { mesh.verts[static_cast<size_t>(i)] = p; }
    void PointsWereChanged() override { mesh.InvalidateGeomCache(); }

    Mesh mesh;
};

ZTRIMESH_EXPORT TriObject* CreateNewTriObject();
