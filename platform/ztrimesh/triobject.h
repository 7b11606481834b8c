#pragma once
// The triangle-mesh object: a scene object holding one Mesh, or keys of it. Between two keys of one
// topology the vertices (and velocities) move in a straight line; a key of another topology takes over
// at its time.

#include "platform/zkernel/keyed_value.h"
#include "platform/zkernel/object.h"
#include "platform/ztrimesh/mesh.h"
#include "platform/ztrimesh/ztrimesh_export.h"

struct ZTRIMESH_EXPORT MeshKeyTraits {
    static bool Same(const Mesh& a, const Mesh& b) { return a.SameAs(b); }
    static bool Compatible(const Mesh& a, const Mesh& b) { return a.SameTopologyAs(b); }
    static void Interpolate(const Mesh& a, const Mesh& b, double u, Mesh& out);
};

class ZTRIMESH_EXPORT TriObject : public GeomObject {
public:
    Class_ID ClassID() override { return triObjectClassID; }
    ReferenceTarget* Clone() override;
    ObjectState Eval(TimeValue t) override;
    Interval ObjectValidity(TimeValue t) override;
    int CanConvertToType(Class_ID type) override;
    Object* ConvertToType(TimeValue t, Class_ID type) override;

    Mesh& GetMesh() { return mesh; }
    // A key of the whole mesh; the object's mesh follows the keys from then on.
    void SetMeshKey(TimeValue t, const Mesh& key);

    int IsDeformable() override { return 1; }
    int NumPoints() override { return mesh.getNumVerts(); }
    Point3 GetPoint(int i) override { return mesh.verts[static_cast<size_t>(i)]; }
    void SetPoint(int i, const Point3& p) override { mesh.verts[static_cast<size_t>(i)] = p; }
    void PointsWereChanged() override { mesh.InvalidateGeomCache(); }
    int IntersectRay(TimeValue t, Ray& ray, float& at, Point3& norm) override;

    // The mesh as it is now (vertices and faces with their smoothing groups, edges and material ids).
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    Mesh mesh;

private:
    KeyedValue<Mesh, MeshKeyTraits> keys_;
    const Mesh* topologyFrom_ = nullptr; // the key whose topology `mesh` holds
    bool evaluated_ = false;
    TimeValue evaluatedAt_ = 0;
};

ZTRIMESH_EXPORT TriObject* CreateNewTriObject();
