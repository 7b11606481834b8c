/*
 * Finds where a ray first meets the mesh by trying each usable face as a fan of triangles and
 * keeping the smallest parameter.
 */
#include "platform/zkernel/ray_triangle.h"
#include "platform/zpolymath/mnmesh.h"

bool MNMesh::IntersectRay(const Ray& ray, float& at, Point3& norm) const {
    int face = -1;
    return IntersectRay(ray, at, norm, face);
}

bool MNMesh::IntersectRay(const Ray& ray, float& at, Point3& norm, int& face) const {
    bool hit = false;
    for (int fi = 0; fi < FNum(); ++fi) {
        const MNFace& mf = f[static_cast<size_t>(fi)];
        if (mf.GetFlag(MN_DEAD) || mf.deg < 3 || static_cast<int>(mf.vtx.size()) < mf.deg)
            continue;
        bool sound = true;
        for (int corner : mf.vtx)
            sound = sound && corner >= 0 && corner < VNum();
        if (!sound)
            continue;
        // A fan over the corners, as the face is drawn.
        const Point3& a = v[static_cast<size_t>(mf.vtx[0])].p;
        for (int i = 1; i + 1 < mf.deg; ++i) {
            float u = 0.0f;
            // The caller's at may come in unset: it is compared only once a hit has filled it.
            if (ZarnSDK::RayHitsTriangle(ray, a, v[static_cast<size_t>(mf.vtx[i])].p,
                                         v[static_cast<size_t>(mf.vtx[i + 1])].p, u) &&
                (!hit || u < at)) {
                hit = true;
                at = u;
                face = fi;
            }
        }
    }
    // The normal is worked out once, for the whole winning face rather than the triangle hit. On a
    // miss at, norm and face keep their values.
    if (hit)
        norm = ComputeNormal(face);
    return hit;
}
