#pragma once
// A mesh sample's normals: the mesh's explicit normals when it has a set that fits it, else normals
// computed from the smoothing groups. One normal per vertex when every vertex has exactly one, else
// one per corner of the written faces (corners from the last to the first).

#include "cachewrite/writers/mesh_source.h"
#include "cachewrite/writers/writer_support.h"
#include "geometry/matrix3.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"

#include <vector>

namespace cachewrite {

struct NormalData {
    std::vector<Imath::V3f> values;
    Alembic::AbcGeom::GeometryScope scope = Alembic::AbcGeom::kVertexScope;
};

// The explicit normals times the normal matrix (not normalised); false when the mesh has none, they
// yield nothing, or they disagree with the mesh (logged).
bool GetPolySpecifiedNormals(MNMesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out,
                             WriterLog& log);
bool GetTriSpecifiedNormals(Mesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out,
                            WriterLog& log);

// The normals that meet at each vertex, one per set of faces whose smoothing groups overlap, in the
// order they were met. The first sits with its vertex; further ones (a vertex where groups part) are
// chained in a shared pool, so a vertex may meet any number of disjoint groups.
class VertexNormals {
public:
    void Reset(int verts);
    void Add(int v, const Point3& n, DWORD g) {
        Entry& first = first_[size_t(v)];
        if (count_[size_t(v)] == 0) {
            first = {n, g, -1};
            count_[size_t(v)] = 1;
        } else if (first.groups & g) {
            first.groups |= g;
            first.normal += n;
        } else {
            AddMore(v, n, g);
        }
    }
    bool OnePerVertex() const;
    Point3 Sum(int v) const { return first_[size_t(v)].normal; }
    // The last of the vertex's normals whose groups meet g, or `fallback`.
    Point3 For(int v, DWORD g, const Point3& fallback) const;

private:
    struct Entry {
        Point3 normal;
        DWORD groups = 0;
        int next = -1;
    };
    void AddMore(int v, const Point3& n, DWORD g);

    std::vector<Entry> first_;
    std::vector<int> count_, more_;
    std::vector<Entry> pool_;
    bool several_ = false;
};

// What computing polygon normals needs, kept from one sample to the next.
struct PolyNormalWork {
    VertexNormals vertices;
    std::vector<Point3> faceNormals;
};

// Normals from the smoothing groups: a vertex's faces that share a group are averaged, a face
// without a group keeps its own normal. Nothing for a mesh without vertices or faces.
void ComputePolyNormals(MNMesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out,
                        PolyNormalWork& work);
void ComputeTriNormals(Mesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out);

} // namespace cachewrite
