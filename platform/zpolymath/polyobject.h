#pragma once
// The polygon-mesh object: a scene object holding one MNMesh, or keys of it (as the triangle-mesh
// object keeps them); it converts to the triangle-mesh object.

#include "platform/zkernel/keyed_value.h"
#include "platform/zkernel/object.h"
#include "platform/zpolymath/mnmesh.h"
#include "platform/zpolymath/zpolymath_export.h"

struct ZPOLYMATH_EXPORT MNMeshKeyTraits {
    static bool Same(const MNMesh& a, const MNMesh& b) { return a.SameAs(b); }
    static bool Compatible(const MNMesh& a, const MNMesh& b) { return a.SameTopologyAs(b); }
    static void Interpolate(const MNMesh& a, const MNMesh& b, double u, MNMesh& out);
};

class ZPOLYMATH_EXPORT PolyObject : public GeomObject {
public:
    Class_ID ClassID() override { return polyObjectClassID; }
    ReferenceTarget* Clone() override;
    ObjectState Eval(TimeValue t) override;
    Interval ObjectValidity(TimeValue t) override;
    int CanConvertToType(Class_ID type) override;
    // A new triangle-mesh object (the caller's), or the object itself for its own class.
    Object* ConvertToType(TimeValue t, Class_ID type) override;

    MNMesh& GetMesh() { return mm; }
    void SetMeshKey(TimeValue t, const MNMesh& key);

    int IsDeformable() override { return 1; }
    int NumPoints() override { return mm.VNum(); }
    Point3 GetPoint(int i) override { return mm.P(i); }
    void SetPoint(int i, const Point3& p) override { mm.P(i) = p; }
    int IntersectRay(TimeValue t, Ray& ray, float& at, Point3& norm) override;

    MNMesh mm;

private:
    KeyedValue<MNMesh, MNMeshKeyTraits> keys_;
    const MNMesh* topologyFrom_ = nullptr;
    bool evaluated_ = false;
    TimeValue evaluatedAt_ = 0;
};

ZPOLYMATH_EXPORT PolyObject* CreateEditablePolyObject();
