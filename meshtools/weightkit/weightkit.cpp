#include "meshtools/weightkit/weightkit.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include <bit>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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
inline float Usable(float w) {
    return std::isfinite(w) ? w : 0.0f;
}

// p times the matrix, translation included, without the flag tests of the general transform.
inline Point3 Transform(const Point3& p, const Matrix3& m) {
    const Point3& r0 = m[0];
    const Point3& r1 = m[1];
    const Point3& r2 = m[2];
    const Point3& r3 = m[3];
    return {p.x * r0.x + p.y * r1.x + p.z * r2.x + r3.x, p.x * r0.y + p.y * r1.y + p.z * r2.y + r3.y,
            p.x * r0.z + p.y * r1.z + p.z * r2.z + r3.z};
}

// The bones as mapping reads them: where they start and how many there are, read once per point, and
// whether each bone's deformation must be asked for (when some may be stale).
struct BoneTable {
    const CBoneDataClass* bones;
    size_t count;
    bool allCurrent;

    // A bone index outside the table throws, as the table's own indexing does; so does a stale bone.
    const Matrix3& XForm(int b) const {
        if (static_cast<size_t>(b) >= count)
            throw ZarnSDK::Util::OutOfRangeException();
        return allCurrent ? bones[b].xform : bones[b].GetXFormTM();
    }
    // The deformation's four rows of three floats, one after the other.
    static constexpr int kRowStride = 3;
    const float* Rows(int b) const { return &XForm(b)[0].x; }
};

// The deformations as the precompute packed them, every one current: rows of four floats, read as they
// are and nothing else asked of the bone.
template <class Packed>
struct PackedTable {
    const Packed* packed;
    size_t count;

    static constexpr int kRowStride = 4;
    const float* Rows(int b) const {
        if (static_cast<size_t>(b) >= count)
            throw ZarnSDK::Util::OutOfRangeException();
        return packed[b].rows[0];
    }
};

// A finite weight other than zero, in one test of its bits: the others count as no influence.
inline bool Weighs(float w) {
    const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(w) & 0x7fffffffu;
    return magnitude - 1u < 0x7f7fffffu;
}

// The weighted sum of the point moved by each influence's bone, and the total weight. Four lanes at
// a time where the processor has them, in the same order of operations as the scalar form. Inline in
// MapPoint: a call per point would cost as much as the sum.
template <class Table>
inline Point3 Blend(const Table& table, const CPointDataClass& pd, const Point3& rest, float& total) {
    constexpr int s = Table::kRowStride;
    const int n = pd.count;
    const std::uint32_t weightStride = pd.weightStride, boneStride = pd.boneStride;
    const char* weights = static_cast<const char*>(pd.weights);
    const char* bones = static_cast<const char*>(pd.boneIndices);
    float t = 0.0f;
#if defined(__SSE2__)
    const __m128 x = _mm_set1_ps(rest.x), y = _mm_set1_ps(rest.y), z = _mm_set1_ps(rest.z);
    __m128 sum = _mm_setzero_ps();
    for (int k = 0; k < n; ++k, weights += weightStride, bones += boneStride) {
        const float w = *reinterpret_cast<const float*>(weights);
        if (!Weighs(w))
            continue;
        // Rows of three floats have their fourth lane read from the next row (or the flags word): unused.
        const float* m = table.Rows(*reinterpret_cast<const int*>(bones));
        __m128 q = _mm_add_ps(_mm_mul_ps(x, _mm_loadu_ps(m)), _mm_mul_ps(y, _mm_loadu_ps(m + s)));
        q = _mm_add_ps(_mm_add_ps(q, _mm_mul_ps(z, _mm_loadu_ps(m + 2 * s))), _mm_loadu_ps(m + 3 * s));
        t += w;
        sum = _mm_add_ps(sum, _mm_mul_ps(q, _mm_set1_ps(w)));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, sum);
    total = t;
    return Point3(lanes[0], lanes[1], lanes[2]);
#else
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (int k = 0; k < n; ++k, weights += weightStride, bones += boneStride) {
        const float w = *reinterpret_cast<const float*>(weights);
        if (!Weighs(w))
            continue;
        const float* m = table.Rows(*reinterpret_cast<const int*>(bones));
        const Point3 q(rest.x * m[0] + rest.y * m[s] + rest.z * m[2 * s] + m[3 * s],
                       rest.x * m[1] + rest.y * m[s + 1] + rest.z * m[2 * s + 1] + m[3 * s + 1],
                       rest.x * m[2] + rest.y * m[s + 2] + rest.z * m[2 * s + 2] + m[3 * s + 2]);
        t += w;
        sx += q.x * w;
        sy += q.y * w;
        sz += q.z * w;
    }
    total = t;
    return Point3(sx, sy, sz);
#endif
}

} // namespace

void CBoneDataClass::ThrowStale() {
    throw std::runtime_error(
        "ZarnSDK::weightkit::CBoneDataClass::GetXFormTM : The CurrentTM matrix has been set after the XForm "
        "computation. Value is invalid now. Remember to call PreComputeXFormTM() before calling "
        "GetXFormTM().");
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
    if (n != bones_.length()) {
        bones_.setLength(n);
        allCurrent_ = false; // new bones have no deformation yet; the packed ones no longer fit
    }
    return 0;
}

long Cweightkit::SetNumPoints(int count) {
    points_.setLength(Index(count));
    splines_.setLength(points_.length());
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

long Cweightkit::SetBoneMatrix(int bone, Matrix3 CBoneDataClass::*which, const Matrix3& tm) {
    CBoneDataClass& b = bones_[Index(bone)];
    b.*which = tm;
    b.xformValid = 0;
    allCurrent_ = false;
    return 0;
}

long Cweightkit::SetInitBoneTM(int bone, const Matrix3& tm) {
    return SetBoneMatrix(bone, &CBoneDataClass::initBoneTM, tm);
}
long Cweightkit::SetInitBoneTM(int bone, float* m) {
    return SetInitBoneTM(bone, FromRows(m));
}

long Cweightkit::SetBoneTM(int bone, const Matrix3& tm) {
    return SetBoneMatrix(bone, &CBoneDataClass::currentTM, tm);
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
    CSplineDataClass& spline = splines_[Index(point)];
    p.count = count;
    p.boneIndices = boneIndices;
    p.boneStride = boneStride;
    p.weights = weights;
    p.weightStride = weightStride;
    spline.curveIndices = {curveIndices, curveStride};
    spline.segmentIndices = {segmentIndices, segmentStride};
    spline.curveParams = {curveParams, paramStride};
    spline.tangents = {tangents, tangentStride};
    spline.curvePoints = {curvePoints, curvePointStride};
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
    packed_.resize(size_t(n));
    for (int b = 0; b < n; ++b)
        for (int r = 0; r < 4; ++r) {
            const Point3& row = bones[b].xform[r];
            packed_[size_t(b)].rows[r][0] = row.x;
            packed_[size_t(b)].rows[r][1] = row.y;
            packed_[size_t(b)].rows[r][2] = row.z;
            packed_[size_t(b)].rows[r][3] = 0.0f;
        }
    allCurrent_ = true;
}

Point3 Cweightkit::SplineAdjust(int point, int k, const Point3& p) const {
    const CPointDataClass& pd = points_[Index(point)];
    const CSplineDataClass& spline = splines_[Index(point)];
    const int b = pd.Bone(k);
    const float w = Usable(pd.Weight(k));
    const int curve = *spline.curveIndices.At<int>(k);
    const int segment = *spline.segmentIndices.At<int>(k);
    const float u = *spline.curveParams.At<float>(k);
    const Matrix3 n = Inverse(initTM_ * Inverse(Bone(b).currentTM));

    const Point3 curveNow = GetInterpCurvePiece3D(b, curve, segment, u) * n;
    const Point3 tangentNow = VectorTransform(n, GetTangentPiece3D(b, curve, segment, u));
    const float* restPoint = spline.curvePoints.At<float>(k);
    const float* restTangent = spline.tangents.At<float>(k);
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
    if (useSpline_)
        return MapSplinePoint(point, pd, in, out);
    const Point3 rest(in[0], in[1], in[2]);
    const int n = pd.count;
    Point3 result;
    if (n < 1) {
        result = rest;
    } else if (n == 1) {
        const BoneTable table{bones_.asArrayPtr(), bones_.length(), allCurrent_};
        const float w = Usable(pd.Weight(0));
        const Point3 q = Transform(rest, table.XForm(pd.Bone(0)));
        result = rest + (q - rest) * w;
    } else {
        float t = 0.0f;
        const Point3 s = allCurrent_
                             ? Blend(PackedTable<PackedBone>{packed_.data(), packed_.size()}, pd, rest, t)
                             : Blend(BoneTable{bones_.asArrayPtr(), bones_.length(), false}, pd, rest, t);
        // The weight the bones leave over keeps the point at rest, as for a single influence.
        result = static_cast<double>(t) > 1e-5 ? s + rest * (1.0f - t) : rest;
    }
    out[0] = result.x;
    out[1] = result.y;
    out[2] = result.z;
    return 0;
}

long Cweightkit::MapSplinePoint(int point, const CPointDataClass& pd, const float* in, float* out) const {
    const Point3 rest(in[0], in[1], in[2]);
    const int n = pd.count;
    const BoneTable table{bones_.asArrayPtr(), bones_.length(), allCurrent_};
    Point3 result;
    if (n < 1) {
        result = rest;
    } else if (n == 1) {
        const float w = Usable(pd.Weight(0));
        const int b = pd.Bone(0);
        const Point3 q = Transform(rest, table.XForm(b));
        result = rest + (q - rest) * w;
        if ((Bone(b).flags & CBoneDataClass::kSplineBone) && w != 0.0f)
            result = SplineAdjust(point, 0, result);
    } else {
        float t = 0.0f;
        Point3 s = Blend(table, pd, rest, t);
        for (int k = 0; k < n; ++k) {
            const int b = pd.Bone(k);
            if ((Bone(b).flags & CBoneDataClass::kSplineBone) && Usable(pd.Weight(k)) != 0.0f)
                s = SplineAdjust(point, k, s);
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
