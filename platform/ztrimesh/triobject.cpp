/*
 * Plays back a mesh object's keys and tests rays against the result. Eval locates the key for a
 * time, copies that key into the object's mesh when it differs from the last one copied, and then
 * overwrites only vertices and velocities. Setting a key drops this cached state, and ray tests
 * evaluate first.
 */
#include "platform/ztrimesh/triobject.h"

#include "platform/zkernel/classdir.h"
#include "platform/zkernel/ray_triangle.h"

namespace {
HostClassDesc g_triObjectDesc(u"Editable Mesh", u"EditableMesh", u"Geometry", GEOMOBJECT_CLASS_ID,
                              triObjectClassID, [] { return static_cast<void*>(CreateNewTriObject()); });

// Runs over the length of a, so b must have at least as many points. With u = 0.25, 2 and 6 give
// 3.
void LerpInto(const std::vector<Point3>& a, const std::vector<Point3>& b, double u, std::vector<Point3>& out) {
    out.resize(a.size());
    const float f = static_cast<float>(u);
    for (size_t i = 0; i < a.size(); ++i)
        out[i] = a[i] + (b[i] - a[i]) * f;
}

} // namespace

void MeshKeyTraits::Interpolate(const Mesh& a, const Mesh& b, double u, Mesh& out) {
    out = a;
    LerpInto(a.verts, b.verts, u, out.verts);
    // If either side lacks velocities, out keeps those copied from a.
    if (a.Velocities() && b.Velocities()) {
        std::vector<Point3> v;
        LerpInto(*a.Velocities(), *b.Velocities(), u, v);
        out.SetVelocities(std::move(v));
    }
}

ReferenceTarget* TriObject::Clone() {
    TriObject* copy = CreateNewTriObject();
    copy->mesh = mesh;
    // The cached key pointer is not copied, as it refers to this object's own keys; the clone's
    // first Eval copies a key afresh.
    copy->keys_ = keys_;
    return copy;
}

void TriObject::SetMeshKey(TimeValue t, const Mesh& key) {
    keys_.SetKey(t, key);
    if (keys_.NumKeys() == 1)
        mesh = key;
    // Changing the keys may move or replace the one pointed at, so the next Eval must copy and
    // evaluate again, even at the same time.
    topologyFrom_ = nullptr;
    evaluated_ = false;
}

ObjectState TriObject::Eval(TimeValue t) {
    if (!keys_.Empty() && !(evaluated_ && evaluatedAt_ == t)) {
        const auto at = keys_.Locate(t);
        // The whole key only when the topology changes; otherwise the vertices move in place.
        if (at.key != topologyFrom_) {
            mesh = *at.key;
            topologyFrom_ = at.key;
        }
        if (at.next) {
            LerpInto(at.key->verts, at.next->verts, at.u, mesh.verts);
            if (at.key->Velocities() && at.next->Velocities()) {
                std::vector<Point3> v;
                LerpInto(*at.key->Velocities(), *at.next->Velocities(), at.u, v);
                mesh.SetVelocities(std::move(v));
            }
        } else {
            // The mesh may still hold blended positions from an earlier time, so the key's own are
            // put back.
            mesh.verts = at.key->verts;
            if (at.key->Velocities())
                mesh.SetVelocities(*at.key->Velocities());
        }
        mesh.InvalidateGeomCache();
        evaluated_ = true;
        evaluatedAt_ = t;
    }
    return ObjectState(this, ObjectValidity(t));
}

Interval TriObject::ObjectValidity(TimeValue t) {
    return keys_.Validity(t);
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

int TriObject::IntersectRay(TimeValue t, Ray& ray, float& at, Point3& norm) {
    Eval(t);
    bool hit = false;
    for (const Face& f : mesh.faces) {
        const int n = mesh.getNumVerts();
        if (int(f.v[0]) >= n || int(f.v[1]) >= n || int(f.v[2]) >= n)
            continue;
        const Point3& a = mesh.verts[f.v[0]];
        const Point3& b = mesh.verts[f.v[1]];
        const Point3& c = mesh.verts[f.v[2]];
        float u = 0.0f;
        // The first hit is taken without reading the caller's at; later ones must be nearer, so
        // hits at 5, 3 and 4 leave 3.
        if (ZarnSDK::RayHitsTriangle(ray, a, b, c, u) && (!hit || u < at)) {
            hit = true;
            at = u;
            norm = ((b - a) ^ (c - a)).Normalize();
        }
    }
    return hit;
}
