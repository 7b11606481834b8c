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
bool GetPolySpecifiedNormals(MNMesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix,
                             NormalData& out, WriterLog& log);
bool GetTriSpecifiedNormals(Mesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out,
                            WriterLog& log);

// What computing polygon normals keeps from one sample to the next: the corners of every vertex in
// written order, rebuilt only when the written faces change, and the face normals.
// The corner table of the last sample, used again while it describes the faces written: a table is
// checked against them rather than built from a copy of the faces it came from.
struct PolyNormalWork {
    std::vector<uint32_t> start;   // per vertex, and one past the last: where its corners begin
    std::vector<uint32_t> corners; // written corner positions, by vertex, ascending
    std::vector<int> vertexFace;   // the host face of each entry of `corners`
    std::vector<Point3> faceNormals;
    std::vector<DWORD> faceGroups; // each face's smoothing groups, beside its normal
};

// Normals from the smoothing groups: at each vertex, its faces in order, each joining the first normal
// so far whose groups meet its own (a face without a group never does) or starting one of its own. One
// normal per vertex when every vertex has exactly one; else per corner, the last of its vertex's normals
// whose groups meet the face's, or the face's own. `corners` are the written faces' vertices. Nothing
// for a mesh without vertices or faces.
void ComputePolyNormals(MNMesh& mesh, const LiveFaces& faces, const std::vector<int32_t>& corners,
                        const Matrix3& normalMatrix, NormalData& out, PolyNormalWork& work);
void ComputeTriNormals(Mesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out);

} // namespace cachewrite
