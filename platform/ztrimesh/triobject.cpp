#include "platform/ztrimesh/triobject.h"

#include "platform/zkernel/classdir.h"

namespace {
HostClassDesc g_triObjectDesc(u"Editable Mesh", u"EditableMesh", u"Geometry", GEOMOBJECT_CLASS_ID,
                              triObjectClassID, [] { return static_cast<void*>(CreateNewTriObject()); });
}

ReferenceTarget* TriObject::Clone() {
    TriObject* copy = CreateNewTriObject();
    copy->mesh = mesh;
    return copy;
}

int TriObject::CanConvertToType(Class_ID type) {
    return (type == triObjectClassID || type == defObjectClassID) ? 1 : 0;
}

Object* TriObject::ConvertToType(TimeValue, Class_ID type) {
    return type == triObjectClassID ? this : nullptr;
}

TriObject* CreateNewTriObject() {
    return new TriObject;
}
