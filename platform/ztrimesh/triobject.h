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

    Mesh mesh;
};

ZTRIMESH_EXPORT TriObject* CreateNewTriObject();
