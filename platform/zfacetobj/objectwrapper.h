#pragma once
// One view of the meshes of several object kinds: a wrapper over the triangle mesh or the polygon mesh
// an object state holds, converting other objects to the kind asked for.

#include "geometry/point3.h"
#include "platform/zfacetobj/zfacetobj_export.h"
#include "platform/zkernel/object.h"

#include <memory>

class Mesh;
class MNMesh;

class ZFACETOBJ_EXPORT ObjectWrapper {
public:
    // What the wrapper holds.
    enum { empty = 0, triObject = 1, polyObject = 2 };
    // The kinds Init may take (its `enable` mask).
    enum { triEnable = 1, polyEnable = 2, allEnable = 3 };

    ObjectWrapper();
    ~ObjectWrapper();
    ObjectWrapper(const ObjectWrapper&) = delete;
    ObjectWrapper& operator=(const ObjectWrapper&) = delete;

    // Wraps the state's object when it is of an enabled kind; otherwise converts it to `nativeType`
    // (when enabled and possible). `copy` wraps a private copy instead of the object itself. False when
    // nothing could be wrapped.
    BOOL Init(TimeValue t, ObjectState& os, BOOL copy = FALSE, int enable = allEnable, int nativeType = polyObject);
    void Release();

    int Type() const { return type_; }
    bool IsEmpty() const { return type_ == empty; }
    Mesh* GetTriMesh() const { return tri_; }
    MNMesh* GetPolyMesh() const { return poly_; }

    int NumVerts() const;
    Point3 GetVert(int i) const;
    // The unit normal of the surface at the vertex: the faces around it, each by its area; (0, 0, 0)
    // for a vertex outside the mesh or without faces.
    Point3 GetVertexNormal(int i);

private:
    void BuildNormals();

    int type_ = empty;
    Mesh* tri_ = nullptr;
    MNMesh* poly_ = nullptr;
    RefHolder<Object> owned_; // a converted or copied object
    std::vector<Point3> normals_;
    bool normalsBuilt_ = false;
};
