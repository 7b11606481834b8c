#include "meshtools/weightkit/weightkit.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include <cmath>
#include <stdexcept>

namespace ZarnSDK::weightkit {

namespace {

Matrix3 FromRows(const float* m) {
    return Matrix3(Point3(m[0], m[1], m[2]), Point3(m[3], m[4], m[5]), Point3(m[6], m[7], m[8]),
                   Point3(m[9], m[10], m[11]));
}

size_t Index(int i) {
    if (i < 0)
        throw ZarnSDK::Util::OutOfRangeException();
    return static_cast<size_t>(i);
}

// A weight that is not a finite number counts as no influence at all.
float Usable(float w) {
    return std::isfinite(w) ? w : 0.0f;
}

// p times the matrix, translation included, without the flag tests of the general transform.
Point3 Transform(const Point3& p, const Matrix3& m) {
    const Point3& r0 = m[0];
    const Point3& r1 = m[1];
    const Point3& r2 = m[2];
    const Point3& r3 = m[3];
    return {p.x * r0.x + p.y * r1.x + p.z * r2.x + r3.x, p.x * r0.y + p.y * r1.y + p.z * r2.y + r3.y,
            p.x * r0.z + p.y * r1.z + p.z * r2.z + r3.z};
}

} // namespace

const Matrix3& CBoneDataClass::GetXFormTM() const {
    if (!xformValid)
        throw std::runtime_error(
            "ZarnSDK::weightkit::CBoneDataClass::GetXFormTM : The CurrentTM matrix has been set after the XForm "
            "computation. Value is invalid now. Remember to call PreComputeXFormTM() before calling "
            "GetXFormTM().");
    return xform;
}

Cweightkit::Cweightkit() = default;
Cweightkit::~Cweightkit() = default;

Point3 Cweightkit::GetInterpCurvePiece3D(int, int, int, float) const {
    return Point3();
}
Point3 Cweightkit::GetTangentPiece3D(int, int, int, float) const {
    return Point3();
}

long Cweightkit::SetNumBones(int count) {
    const size_t n = Index(count);
    if (n != bones_.length())
        bones_.setLength(n);
    return 0;
}

long Cweightkit::SetNumPoints(int count) {
    points_.setLength(Index(count));
    return 0;
}

long Cweightkit::SetInitTM(const Matrix3& tm) {
    initTM_ = tm;
    return 0;
}
long Cweightkit::SetInitTM(float* m) {
    initTM_ = FromRows(m);
    return 0;
}

long Cweightkit::SetInitBoneTM(int bone, const Matrix3& tm) {
    CBoneDataClass& b = bones_[Index(bone)];
    b.initBoneTM = tm;
    b.xformValid = 0;
    return 0;
}
long Cweightkit::SetInitBoneTM(int bone, float* m) {
    return SetInitBoneTM(bone, FromRows(m));
}

long Cweightkit::SetBoneTM(int bone, const Matrix3& tm) {
    CBoneDataClass& b = bones_[Index(bone)];
    b.currentTM = tm;
    b.xformValid = 0;
    return 0;
}
long Cweightkit::SetBoneTM(int bone, float* m) {
    return SetBoneTM(bone, FromRows(m));
}

long Cweightkit::SetBoneFlags(int bone, std::uint32_t flags) {
    bones_[Index(bone)].flags = flags;
    return 0;
}

long Cweightkit::SetPointData(int point, int count, std::uint32_t boneStride, int* boneIndices,
                              std::uint32_t weightStride, float* weights, std::uint32_t curveStride,
                              int* curveIndices, std::uint32_t segmentStride, int* segmentIndices,
                              std::uint32_t paramStride, float* curveParams, std::uint32_t tangentStride,
                              float* tangents, std::uint32_t curvePointStride, float* curvePoints) {
    CPointDataClass& p = points_[Index(point)];
    p.count = count;
    p.boneIndices = {boneIndices, boneStride};
    p.weights = {weights, weightStride};
    p.curveIndices = {curveIndices, curveStride};
    p.segmentIndices = {segmentIndices, segmentStride};
    p.curveParams = {curveParams, paramStride};
    p.tangents = {tangents, tangentStride};
    p.curvePoints = {curvePoints, curvePointStride};
    return 0;
}

void Cweightkit::PreComputeBoneXFormTMs() {
    const int n = NumBones();
    if (n == 0)
        return;
    CBoneDataClass* bones = bones_.asArrayPtr();
    const Matrix3 init = initTM_;
    const Matrix3 initInverse = Inverse(initTM_);
    tbb::task_group_context context;
    tbb::parallel_for(
        tbb::blocked_range<int>(0, n, 10),
        [&](const tbb::blocked_range<int>& r) {
            for (int b = r.begin(); b != r.end(); ++b) {
                CBoneDataClass& bone = bones[b];
                bone.xform = init * Inverse(bone.initBoneTM) * bone.currentTM * initInverse;
                bone.xformValid = 1;
            }
        },
        tbb::simple_partitioner(), context);
}

Point3 Cweightkit::SplineAdjust(const CPointDataClass& point, int k, const Point3& p) const {
    const int b = *point.boneIndices.At<int>(k);
    const float w = Usable(*point.weights.At<float>(k));
    const int curve = *point.curveIndices.At<int>(k);
    const int segment = *point.segmentIndices.At<int>(k);
    const float u = *point.curveParams.At<float>(k);
    const Matrix3 n = Inverse(initTM_ * Inverse(Bone(b).currentTM));

    const Point3 curveNow = GetInterpCurvePiece3D(b, curve, segment, u) * n;
    const Point3 tangentNow = VectorTransform(n, GetTangentPiece3D(b, curve, segment, u));
    const float* restPoint = point.curvePoints.At<float>(k);
    const float* restTangent = point.tangents.At<float>(k);
    const Point3 q = Point3(restPoint[0], restPoint[1], restPoint[2]) * n;
    const Point3 a0 = VectorTransform(n, Point3(restTangent[0], restTangent[1], restTangent[2]));

    const Point3 a = a0.Normalize();
    const Point3 bt = tangentNow.Normalize();
    float angle = 0.0f;
    float d = 0.0f;
    if (a != bt) {
        d = a % bt;
        if (std::fabs(1.0 - std::fabs(static_cast<double>(d))) >= static_cast<double>(1e-6f))
            angle = std::acos(d) * w;
    }
    Matrix3 r;
    if (d != 1.0f)
        r = RotAngleAxisMatrix((a ^ bt).Normalize(), angle);
    const Point3 e = (p - q) * r;
    return (curveNow - q) * w + (q + e);
}

long Cweightkit::MapPoint(int point, float* in, float* out) const {
    const CPointDataClass& pd = points_[Index(point)];
    const Point3 rest(in[0], in[1], in[2]);
    const int n = pd.count;
    Point3 result;
    if (n < 1) {
        result = rest;
    } else if (n == 1) {
        const float w = Usable(*pd.weights.At<float>(0));
        const int b = *pd.boneIndices.At<int>(0);
        const Point3 q = Transform(rest, Bone(b).GetXFormTM());
        result = rest + (q - rest) * w;
        if (useSpline_ && (Bone(b).flags & CBoneDataClass::kSplineBone) && w != 0.0f)
            result = SplineAdjust(pd, 0, result);
    } else {
        Point3 s;
        float t = 0.0f;
        for (int k = 0; k < n; ++k) {
            const float w = Usable(*pd.weights.At<float>(k));
            if (w == 0.0f)
                continue;
            const int b = *pd.boneIndices.At<int>(k);
            const Point3 q = Transform(rest, Bone(b).GetXFormTM());
            t += w;
            s += q * w;
        }
        if (useSpline_) {
            for (int k = 0; k < n; ++k) {
                const int b = *pd.boneIndices.At<int>(k);
                if ((Bone(b).flags & CBoneDataClass::kSplineBone) && Usable(*pd.weights.At<float>(k)) != 0.0f)
                    s = SplineAdjust(pd, k, s);
            }
        }
        // The weight the bones leave over keeps the point at rest, as for a single influence.
        result = static_cast<double>(t) > 1e-5 ? s + rest * (1.0f - t) : rest;
    }
    out[0] = result.x;
    out[1] = result.y;
    out[2] = result.z;
    return 0;
}

} // namespace ZarnSDK::weightkit
