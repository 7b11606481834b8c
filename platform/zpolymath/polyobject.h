#pragma once
// The polygon-mesh object: a scene object holding one MNMesh; it converts to the triangle-mesh object.

#include "platform/zkernel/object.h"
#include "platform/zpolymath/mnmesh.h"
#include "platform/zpolymath/zpolymath_export.h"

class ZPOLYMATH_EXPORT PolyObject : public GeomObject {
public:
    Class_ID ClassID() override { return polyObjectClassID; }
    ReferenceTarget* Clone() override;
    int CanConvertToType(Class_ID type) override;
    // A new triangle-mesh object (the caller's), or the object itself for its own class.
    Object* ConvertToType(TimeValue t, Class_ID type) override;

    MNMesh& GetMesh() { return mm; }

    int IsDeformable() override { return 1; }
    int NumPoints() override { return mm.VNum(); }
    Point3 GetPoint(int i) override { return mm.P(i); }
    void SetPoint(int i, const Point3& p) override { mm.P(i) = p; }

    MNMesh mm;
};

ZPOLYMATH_EXPORT PolyObject* CreateEditablePolyObject();
