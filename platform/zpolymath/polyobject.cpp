#include "platform/zpolymath/polyobject.h"

#include "platform/zkernel/classdir.h"
#include "platform/ztrimesh/triobject.h"

namespace {
HostClassDesc g_polyObjectDesc(u"Editable Poly", u"EditablePoly", u"Geometry", GEOMOBJECT_CLASS_ID,
                               polyObjectClassID,
                               [] { return static_cast<void*>(CreateEditablePolyObject()); });
}

ReferenceTarget* PolyObject::Clone() {
    PolyObject* copy = CreateEditablePolyObject();
    copy->mm = mm;
    return copy;
}

int PolyObject::CanConvertToType(Class_ID type) {
    return (type == polyObjectClassID || type == triObjectClassID || type == defObjectClassID) ? 1 : 0;
}

Object* PolyObject::ConvertToType(TimeValue, Class_ID type) {
    if (type == polyObjectClassID)
        return this;
    if (type != triObjectClassID)
        return nullptr;
    TriObject* tri = CreateNewTriObject();
    mm.OutToTri(tri->mesh);
    return tri;
}

PolyObject* CreateEditablePolyObject() {
    return new PolyObject;
}
