#include "platform/zfacetobj/objectwrapper.h"
#include "platform/zfacetobj/polyobj.h"
#include "platform/zkernel/shape.h"
#include "platform/ztrimesh/triobject.h"

#include <gtest/gtest.h>

namespace {

TEST(ObjectWrapperTest, VertexNormalsOfTriangleAndPolygonMeshes) {
    // Two triangles of a unit square in z = 0: every vertex normal is +z; a vertex no face uses has none.
    RefHolder<TriObject> tri(CreateNewTriObject());
    Mesh& mesh = tri->GetMesh();
    mesh.setNumVerts(5);
    mesh.verts = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(5, 5, 5)};
    mesh.setNumFaces(2);
    mesh.faces[0].setVerts(0, 1, 2);
    mesh.faces[1].setVerts(0, 2, 3);
    ObjectState os(tri.get());
    ObjectWrapper w;
    ASSERT_TRUE(w.Init(0, os, FALSE, ObjectWrapper::allEnable, ObjectWrapper::triObject));
    EXPECT_EQ(w.Type(), ObjectWrapper::triObject);
    EXPECT_EQ(w.GetTriMesh(), &mesh);
    EXPECT_EQ(w.NumVerts(), 5);
    EXPECT_EQ(w.GetVertexNormal(0), Point3(0, 0, 1));
    EXPECT_EQ(w.GetVertexNormal(4), Point3(0, 0, 0));
    EXPECT_EQ(w.GetVertexNormal(9), Point3(0, 0, 0));

    // A tilted quad and a face of the other orientation at one corner: that corner's normal is the
    // area-weighted sum, normalised.
    RefHolder<PolyObject> poly(CreateEditablePolyObject());
    MNMesh& mm = poly->GetMesh();
    for (const Point3& p : {Point3(0, 0, 0), Point3(2, 0, 0), Point3(2, 2, 0), Point3(0, 2, 0), Point3(0, 0, 2)})
        mm.NewVert(p);
    mm.NewFace({0, 1, 2, 3});
    mm.NewFace({0, 4, 1}); // in the y = 0 plane, area 2 beside the quad's 4
    ObjectState pos(poly.get());
    ASSERT_TRUE(w.Init(0, pos, FALSE, ObjectWrapper::allEnable, ObjectWrapper::triObject));
    EXPECT_EQ(w.Type(), ObjectWrapper::polyObject);
    const Point3 n = w.GetVertexNormal(0);
    const Point3 expected = Point3(0, 4, 4 * 2).FNormalize(); // quad 2*4 along +z, triangle 2*2 along +y
    EXPECT_NEAR(n.x, expected.x, 1e-6);
    EXPECT_NEAR(n.y, expected.y, 1e-6);
    EXPECT_NEAR(n.z, expected.z, 1e-6);
}

TEST(ObjectWrapperTest, KindsNotEnabledOrNotConvertible) {
    RefHolder<PolyObject> poly(CreateEditablePolyObject());
    poly->GetMesh().NewVert(Point3(1, 2, 3));
    ObjectState pos(poly.get());
    ObjectWrapper w;
    // Polygon meshes not enabled: converted to the native triangle mesh, a copy of the wrapper's own.
    ASSERT_TRUE(w.Init(0, pos, FALSE, ObjectWrapper::triEnable, ObjectWrapper::triObject));
    EXPECT_EQ(w.Type(), ObjectWrapper::triObject);
    EXPECT_EQ(w.GetVert(0), Point3(1, 2, 3));
    RefHolder<SplineShape> shape(CreateSplineShape());
    ObjectState sos(shape.get());
    EXPECT_FALSE(w.Init(0, sos, FALSE, ObjectWrapper::allEnable, ObjectWrapper::triObject));
    EXPECT_TRUE(w.IsEmpty());
    ObjectState none;
    EXPECT_FALSE(w.Init(0, none));
}

} // namespace
