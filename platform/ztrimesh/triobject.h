#pragma once
// The triangle-mesh object: a scene object holding one Mesh.

#include "platform/zarnutil/exports.h"
#include "platform/zkernel/object.h"
#include "platform/ztrimesh/mesh.h"

class ZARN_EXPORT TriObject : public GeomObject {
public:
    Class_ID ClassID() override { return triObjectClassID; }
    ReferenceTarget* Clone() override;
    int CanConvertToType(Class_ID type) override;
    Object* ConvertToType(TimeValue t, Class_ID type) override;

    Mesh& GetMesh() { return mesh; }

    Mesh mesh;
};

ZARN_EXPORT TriObject* CreateNewTriObject();
