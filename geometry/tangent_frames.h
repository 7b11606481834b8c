#pragma once
// Tangent-space vectors for shading and bump mapping: per-vertex frames of a whole mesh, and
// per-triangle texture-space directions.

#include "geometry/point2.h"
#include "geometry/point3.h"
#include "geometry/shapecore_export.h"

// Describes a mesh to ComputeMikkTangents and receives its tangents.
class ITangentsComputationCallback {
public:
    virtual int GetNumFaces() = 0;
    virtual int GetNumFaceVertices(int face) = 0;
    virtual Point3 GetVertexPosition(int face, int corner) = 0;
    virtual Point3 GetVertexNormal(int face, int corner) = 0;
    virtual Point2 GetVertexTexCoord(int face, int corner) = 0;
    virtual void SetVertexTangent(const Point3& tangent, const Point3& bitangent, float sign, int face,
                                  int corner) = 0;

protected:
    ~ITangentsComputationCallback() = default;
};

struct UVTangentVectors {
    Point3 u;
    Point3 v;
};

// Faces of 3 or 4 corners receive a tangent, a bitangent sign * (normal x tangent) and the sign.
SHAPECORE_EXPORT void ComputeMikkTangents(ITangentsComputationCallback* cb);
// The U direction of the triangle pos[0..2] with texture coordinates uvw[0..2] (channels u and v).
SHAPECORE_EXPORT Point3 ComputeTangent(const Point3* uvw, const Point3* pos);
// out[0] = the U tangent, out[1] = face normal x out[0].
SHAPECORE_EXPORT void ComputeTangentAndBinormal(const Point3* uvw, const Point3* pos, Point3* out);
SHAPECORE_EXPORT UVTangentVectors ComputeUVTangents(const Point3& p0, const Point3& p1, const Point3& p2,
                                                    const Point2& uv0, const Point2& uv1, const Point2& uv2);
// The directions of texture channels axis and (axis + 1) mod 3 (0 u, 1 v, 2 w).
SHAPECORE_EXPORT void ComputeBumpVec2D(int axis, const Point3* uvw, const Point3* pos, Point3* out);
// Bump directions of the u, v and w channels.
SHAPECORE_EXPORT void ComputeBumpVectors(const Point3* uvw, const Point3* pos, Point3* out);
