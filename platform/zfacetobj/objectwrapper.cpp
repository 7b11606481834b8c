/*
 * Gives one way to read vertices and normals from either a triangle mesh or a polygon mesh. Init
 * picks the state's object, a clone or a conversion, and sets one of the two mesh pointers, which
 * the queries then test. The mesh belongs to the state's object unless owned_ holds a clone or
 * conversion. Normals are built at the first request and kept until Release, so later edits to the
 * mesh do not show in them.
 */
#include "platform/zfacetobj/objectwrapper.h"

#include "platform/zfacetobj/polyobj.h"
#include "platform/ztrimesh/triobject.h"

ObjectWrapper::ObjectWrapper() = default;
ObjectWrapper::~ObjectWrapper() = default;

// Releasing first means a failed call leaves the wrapper empty, not holding the previous mesh. An
// enabled kind wins over `nativeType`: a polygon object stays one under allEnable even when
// triangles are the native type.
BOOL ObjectWrapper::Init(TimeValue t, ObjectState& os, BOOL copy, int enable, int nativeType) {
    Release();
    Object* obj = os.obj;
    if (!obj)
        return FALSE;
    // Only the state's own object is cloned; a converted one is already separate from it.
    const auto take = [&](Object* o) {
        if (copy && o == obj) {
            owned_ = static_cast<Object*>(CloneRefHierarchy(o));
            o = owned_.get();
        }
        if (!o)
            return false;
        if (o->ClassID() == triObjectClassID) {
            type_ = triObject;
            tri_ = &static_cast<TriObject*>(o)->GetMesh();
        } else {
            type_ = polyObject;
            poly_ = &static_cast<PolyObject*>(o)->GetMesh();
        }
        return true;
    };
    if ((enable & triEnable) && obj->ClassID() == triObjectClassID)
        return take(obj);
    if ((enable & polyEnable) && obj->ClassID() == polyObjectClassID)
        return take(obj);
    const Class_ID want = nativeType == triObject ? triObjectClassID : polyObjectClassID;
    const int wantMask = nativeType == triObject ? triEnable : polyEnable;
    if (!(enable & wantMask) || !obj->CanConvertToType(want))
        return FALSE;
    Object* converted = obj->ConvertToType(t, want);
    if (!converted || converted->ClassID() != want)
        return FALSE;
    // Held before its mesh is taken, because the mesh pointer is good only while the object lives.
    if (converted != obj)
        owned_ = converted;
    return take(converted);
}

void ObjectWrapper::Release() {
    type_ = empty;
    tri_ = nullptr;
    poly_ = nullptr;
    owned_ = nullptr;
    normals_.clear();
    normalsBuilt_ = false;
}

int ObjectWrapper::NumVerts() const {
    if (tri_)
        return tri_->getNumVerts();
    if (poly_)
        return poly_->VNum();
    return 0;
}

Point3 ObjectWrapper::GetVert(int i) const {
    // An empty wrapper counts no vertices, so it returns here and poly_ is not read while null.
    if (i < 0 || i >= NumVerts())
        return Point3();
    return tri_ ? tri_->verts[static_cast<size_t>(i)] : poly_->P(i);
}

void ObjectWrapper::BuildNormals() {
    normalsBuilt_ = true;
    normals_.assign(static_cast<size_t>(NumVerts()), Point3());
    const auto add = [&](int v, const Point3& n) {
        if (v >= 0 && v < NumVerts())
            normals_[static_cast<size_t>(v)] += n;
    };
    if (tri_) {
        for (const Face& f : tri_->faces) {
            if (f.v[0] >= normals_.size() || f.v[1] >= normals_.size() || f.v[2] >= normals_.size())
                continue;
            const Point3& a = tri_->verts[f.v[0]];
            // The cross product is left unnormalised: its length is twice the face's area, which
            // gives larger faces more weight.
            const Point3 n = (tri_->verts[f.v[1]] - a) ^ (tri_->verts[f.v[2]] - a);
            for (DWORD v : f.v)
                add(static_cast<int>(v), n);
        }
    } else if (poly_) {
        for (const MNFace& f : poly_->f) {
            if (f.GetFlag(MN_DEAD) || f.deg < 3)
                continue;
            // Newell's sum: twice the area along the face's normal.
            Point3 n;
            // One bad index drops the whole face, since a partial sum would point in a wrong
            // direction.
            bool inside = true;
            for (int k = 0; k < f.deg; ++k) {
                const int a = f.vtx[static_cast<size_t>(k)];
                const int b = f.vtx[static_cast<size_t>((k + 1) % f.deg)];
                if (a < 0 || a >= NumVerts() || b < 0 || b >= NumVerts()) {
                    inside = false;
                    break;
                }
                const Point3& p = poly_->P(a);
                const Point3& q = poly_->P(b);
                // For the square (0,0) (2,0) (2,2) (0,2) in z = 0, only the third edge adds to z:
                // (2 - 0) * (2 + 2) = 8, twice the area of 4.
                n += Point3((p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y));
            }
            if (!inside)
                continue;
            for (int v : f.vtx)
                add(v, n);
        }
    }
    for (Point3& n : normals_) {
        const float len = n.Length();
        // Vertices without faces, or whose faces cancel out, keep a zero normal and avoid a
        // division by zero.
        n = len > 0.0f ? n / len : Point3();
    }
}

Point3 ObjectWrapper::GetVertexNormal(int i) {
    if (!normalsBuilt_)
        BuildNormals();
    return (i >= 0 && i < static_cast<int>(normals_.size())) ? normals_[static_cast<size_t>(i)] : Point3();
}
