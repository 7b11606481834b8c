/*
 * Keeps a polygon mesh, or keys of it, and brings mm to the time asked for. SetMeshKey stores a
 * key and forgets the evaluated state; Eval then fills mm from the keys around the time. Ray tests
 * and the conversion to triangles call Eval before they read mm. Without keys, mm is used as it
 * stands.
 */
#include "platform/zpolymath/polyobject.h"

#include "platform/zkernel/classdir.h"
#include "platform/ztrimesh/triobject.h"

namespace {
HostClassDesc g_polyObjectDesc(u"Editable Poly", u"EditablePoly", u"Geometry", GEOMOBJECT_CLASS_ID,
                               polyObjectClassID,
                               [] { return static_cast<void*>(CreateEditablePolyObject()); });

// Needs a, b and out to have equally many vertices, and both velocity lists to be equally long.
// With u = 0.25, x values 2 and 6 give 3.
void LerpPoints(const MNMesh& a, const MNMesh& b, double u, MNMesh& out) {
    const float f = static_cast<float>(u);
    for (size_t i = 0; i < a.v.size(); ++i)
        out.v[i].p = a.v[i].p + (b.v[i].p - a.v[i].p) * f;
    if (a.Velocities() && b.Velocities()) {
        const std::vector<Point3>& va = *a.Velocities();
        const std::vector<Point3>& vb = *b.Velocities();
        std::vector<Point3> v(va.size());
        for (size_t i = 0; i < va.size(); ++i)
            v[i] = va[i] + (vb[i] - va[i]) * f;
        out.SetVelocities(std::move(v));
    }
}

} // namespace

void MNMeshKeyTraits::Interpolate(const MNMesh& a, const MNMesh& b, double u, MNMesh& out) {
    out = a;
    LerpPoints(a, b, u, out);
}

ReferenceTarget* PolyObject::Clone() {
    PolyObject* copy = CreateEditablePolyObject();
    // The evaluation state is not copied: topologyFrom_ names a key of this object, so the copy
    // starts at null and takes a whole key when it first evaluates keys.
    copy->mm = mm;
    copy->keys_ = keys_;
    return copy;
}

void PolyObject::SetMeshKey(TimeValue t, const MNMesh& key) {
    keys_.SetKey(t, key);
    if (keys_.NumKeys() == 1)
        mm = key;
    // Forces the next Eval to copy a whole key, even at the time already evaluated.
    topologyFrom_ = nullptr;
    evaluated_ = false;
}

ObjectState PolyObject::Eval(TimeValue t) {
    // Asking for the same time again leaves mm alone, so points set through SetPoint last until
    // another time is evaluated or a key is set.
    if (!keys_.Empty() && !(evaluated_ && evaluatedAt_ == t)) {
        const auto at = keys_.Locate(t);
        // The whole key only when the topology changes; otherwise the vertices move in place.
        if (at.key != topologyFrom_) {
            mm = *at.key;
            topologyFrom_ = at.key;
        }
        if (at.next) {
            LerpPoints(*at.key, *at.next, at.u, mm);
        } else {
            // Needed even when the topology is unchanged, as mm may still hold points blended for
            // an earlier time.
            for (size_t i = 0; i < mm.v.size(); ++i)
                mm.v[i].p = at.key->v[i].p;
            if (at.key->Velocities())
                mm.SetVelocities(*at.key->Velocities());
        }
        evaluated_ = true;
        evaluatedAt_ = t;
    }
    return ObjectState(this, ObjectValidity(t));
}

Interval PolyObject::ObjectValidity(TimeValue t) {
    return keys_.Validity(t);
}

int PolyObject::CanConvertToType(Class_ID type) {
    return (type == polyObjectClassID || type == triObjectClassID || type == defObjectClassID) ? 1 : 0;
}

Object* PolyObject::ConvertToType(TimeValue t, Class_ID type) {
    if (type == polyObjectClassID)
        return this;
    if (type != triObjectClassID)
        return nullptr;
    Eval(t);
    TriObject* tri = CreateNewTriObject();
    mm.OutToTri(tri->mesh);
    if (mm.Velocities())
        tri->mesh.SetVelocities(*mm.Velocities());
    return tri;
}

PolyObject* CreateEditablePolyObject() {
    return new PolyObject;
}

int PolyObject::IntersectRay(TimeValue t, Ray& ray, float& at, Point3& norm) {
    Eval(t);
    return mm.IntersectRay(ray, at, norm);
}
