/*
 * Computes tangent-space vectors, either for a whole mesh through the MikkTSpace library or for a
 * single triangle. The mesh path wraps the caller's callback in a library context, and small
 * adapters forward each query and result to it. Most triangle functions go through TextureSpace,
 * which solves for the directions in which two texture channels grow, while ComputeBumpVectors
 * handles three channels by way of barycentric weights.
 */
#include "geometry/tangent_frames.h"

#include "geometry/geom_utils.h"
#include "platform/mikktspace/mikktspace.h"

namespace {

// ComputeMikkTangents stores the callback in m_pUserData; the cast must name that same type.
ITangentsComputationCallback& Callback(const SMikkTSpaceContext* ctx) {
    return *static_cast<ITangentsComputationCallback*>(ctx->m_pUserData);
}

void CopyOut(float* out, const Point3& p) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Entries are matched by position, so their order must follow the library's struct. The last
// setter is null because the basic one before it receives the results.
const SMikkTSpaceInterface kMikkInterface = {
    [](const SMikkTSpaceContext* ctx) { return Callback(ctx).GetNumFaces(); },
    [](const SMikkTSpaceContext* ctx, const int face) { return Callback(ctx).GetNumFaceVertices(face); },
    [](const SMikkTSpaceContext* ctx, float out[], const int face, const int corner) {
        CopyOut(out, Callback(ctx).GetVertexPosition(face, corner));
    },
    [](const SMikkTSpaceContext* ctx, float out[], const int face, const int corner) {
        CopyOut(out, Callback(ctx).GetVertexNormal(face, corner));
    },
    [](const SMikkTSpaceContext* ctx, float out[], const int face, const int corner) {
        const Point2 t = Callback(ctx).GetVertexTexCoord(face, corner);
        out[0] = t.x;
        out[1] = t.y;
    },
    [](const SMikkTSpaceContext* ctx, const float tangent[], const float sign, const int face,
       const int corner) {
        ITangentsComputationCallback& cb = Callback(ctx);
        const Point3 t(tangent);
        // The normal is asked for again here, so the mesh must keep returning the same normals
        // while tangents are being written.
        const Point3 n = cb.GetVertexNormal(face, corner);
        cb.SetVertexTangent(t, (n ^ t) * sign, sign, face, corner);
    },
    nullptr,
};

// Directions of increasing s and t over the triangle, from per-corner texture coordinates.
UVTangentVectors TextureSpace(const Point3& p0, const Point3& p1, const Point3& p2, float s0, float t0,
                              float s1, float t1, float s2, float t2) {
    const Point3 e1 = p1 - p0, e2 = p2 - p0;
    const float ds1 = s1 - s0, dt1 = t1 - t0, ds2 = s2 - s0, dt2 = t2 - t0;
    // Solves e1 = ds1·U + dt1·V and e2 = ds2·U + dt2·V. With ds1 = 1, dt1 = 0, ds2 = 0 and dt2 =
    // 1, det is -1 and the result is U = e1, V = e2, each then normalised.
    const float det = dt1 * ds2 - dt2 * ds1;
    UVTangentVectors r;
    if (det != 0) {
        const float inv = 1 / det;
        r.u = ((e2 * dt1 - e1 * dt2) * inv).FNormalize();
        r.v = ((e1 * ds2 - e2 * ds1) * inv).FNormalize();
        return r;
    }
    // The texture triangle has no area, so each direction falls back to an edge along which its
    // coordinate changes. If there is none, it keeps its default value.
    if (ds1 != 0)
        r.u = (e1 * (1 / ds1)).FNormalize();
    else if (ds2 != 0)
        r.u = (e2 * (1 / ds2)).FNormalize();
    if (dt1 != 0)
        r.v = (e1 * (1 / dt1)).FNormalize();
    else if (dt2 != 0)
        r.v = (e2 * (1 / dt2)).FNormalize();
    return r;
}

UVTangentVectors Channels(const Point3* uvw, const Point3* pos, int a, int b) {
    return TextureSpace(pos[0], pos[1], pos[2], uvw[0][a], uvw[0][b], uvw[1][a], uvw[1][b], uvw[2][a],
                        uvw[2][b]);
}

} // namespace

void ComputeMikkTangents(ITangentsComputationCallback* cb) {
    if (!cb)
        return;
    SMikkTSpaceContext ctx{const_cast<SMikkTSpaceInterface*>(&kMikkInterface), cb};
    genTangSpaceDefault(&ctx);
}

Point3 ComputeTangent(const Point3* uvw, const Point3* pos) {
    return Channels(uvw, pos, 0, 1).u;
}

void ComputeTangentAndBinormal(const Point3* uvw, const Point3* pos, Point3* out) {
    // Written before pos is read again, so out must not overlap pos.
    out[0] = ComputeTangent(uvw, pos);
    const Point3 n = ((pos[1] - pos[0]) ^ (pos[2] - pos[1])).Normalize();
    // Perpendicular to the tangent by construction, so it can differ from the V direction when the
    // texture is skewed or mirrored.
    out[1] = n ^ out[0];
}

UVTangentVectors ComputeUVTangents(const Point3& p0, const Point3& p1, const Point3& p2, const Point2& uv0,
                                   const Point2& uv1, const Point2& uv2) {
    return TextureSpace(p0, p1, p2, uv0.x, uv0.y, uv1.x, uv1.y, uv2.x, uv2.y);
}

void ComputeBumpVec2D(int axis, const Point3* uvw, const Point3* pos, Point3* out) {
    static constexpr int kNext[3] = {1, 2, 0};
    // An axis outside 0 to 2 is treated as 0.
    const int a = axis >= 0 && axis < 3 ? axis : 0;
    const UVTangentVectors r = Channels(uvw, pos, a, kNext[a]);
    out[0] = r.u;
    out[1] = r.v;
}

void ComputeBumpVectors(const Point3* uvw, const Point3* pos, Point3* out) {
    const Point3 e1 = pos[1] - pos[0], e2 = pos[2] - pos[0];
    const Point3 n = (e1 ^ e2).Normalize();
    const Point3 te1 = uvw[1] - uvw[0], te2 = uvw[2] - uvw[0];
    const Point3 nt = (te1 ^ te2).Normalize();
    const auto nonZero = [](float len) { return len == 0 ? 1e-7f : len; };
    // Average object length per unit of texture length, which brings the normal part below to the
    // same scale as the edge part.
    const float scale = (e2.Length() / nonZero(te2.Length()) + e1.Length() / nonZero(te1.Length())) * 0.5f;
    for (int a = 0; a < 3; ++a) {
        Point3 axis;
        axis[a] = 1;
        // The part of the channel axis lying in the plane of the texture triangle.
        const Point3 d = axis - nt * nt[a];
        // The weights of te1 and te2 that make up d, applied to e1 and e2, carry it over to the
        // object triangle. If w is constant and the u, v area is not zero, nt is ±z, so channels u
        // and v get no normal part.
        const Point3 b = BaryCoords(Point3(), te1, te2, d);
        out[a] = (e1 * b.y + e2 * b.z + n * (nt[a] * scale)).Normalize();
    }
}
