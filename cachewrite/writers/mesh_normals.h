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

// Normals from the smoothing groups: a vertex's faces that share a group are averaged, a face
// without a group keeps its own normal. Nothing for a mesh without vertices or faces.
void ComputePolyNormals(MNMesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out);
void ComputeTriNormals(Mesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out);

} // namespace cachewrite
