#pragma once
// The skin deformation engine: a rest pose, per-point bone influences referenced in the caller's
// arrays, one deformation matrix per bone and frame, then points mapped one at a time. Spline bones
// bend points along curves that a derived class supplies.

#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "meshtools/weightkit/weightkit_export.h"
#include "platform/zarnutil/array.h"
#include "platform/zarnutil/heap.h"

#include <cstdint>
#include <vector>

namespace ZarnSDK::weightkit {

class WEIGHTKIT_API CBoneDataClass {
public:
    static constexpr std::uint32_t kSplineBone = 4;

    // Throws std::runtime_error when the current or initial matrix changed since the last precompute.
    const Matrix3& GetXFormTM() const {
        if (!xformValid)
            ThrowStale();
        return xform;
    }

    Matrix3 xform;
    Matrix3 initBoneTM;
    Matrix3 currentTM;
    std::uint32_t flags = 0;
    std::uint32_t xformValid = 0;

private:
    [[noreturn]] static void ThrowStale();
};

// A pointer into caller-owned memory and the byte distance between its elements.
struct WEIGHTKIT_API StridedRef {
    const void* data = nullptr;
    std::uint32_t stride = 0;

    template <typename T>
    const T* At(int k) const {
        return At<T>(data, stride, k);
    }
    // 64-bit offsets: large strides times many influences must not wrap.
    template <typename T>
    static const T* At(const void* data, std::uint32_t stride, int k) {
        return reinterpret_cast<const T*>(static_cast<const char*>(data) +
                                          static_cast<std::uint64_t>(static_cast<std::uint32_t>(k)) * stride);
    }
};

// What mapping a point reads, packed so that a million points stay few bytes each.
class WEIGHTKIT_API CPointDataClass {
public:
    const void* boneIndices = nullptr;
    const void* weights = nullptr;
    std::uint32_t boneStride = 0;
    std::uint32_t weightStride = 0;
    std::int32_t count = 0;

    int Bone(int k) const { return *StridedRef::At<int>(boneIndices, boneStride, k); }
    float Weight(int k) const { return *StridedRef::At<float>(weights, weightStride, k); }
};

// The curve references of a point, read only on the spline path; kept apart from the point records.
class WEIGHTKIT_API CSplineDataClass {
public:
    StridedRef curveIndices;
    StridedRef segmentIndices;
    StridedRef curveParams;
    StridedRef tangents;
    StridedRef curvePoints;
};

class WEIGHTKIT_API Cweightkit : public ZarnHeapOperators {
public:
    Cweightkit();
    virtual ~Cweightkit();
    Cweightkit(const Cweightkit&) = delete;
    Cweightkit& operator=(const Cweightkit&) = delete;

    // Curve queries of spline bones, in the bone's current coordinates; the engine's own answer (0, 0, 0).
    virtual Point3 GetInterpCurvePiece3D(int bone, int curve, int segment, float param) const;
    virtual Point3 GetTangentPiece3D(int bone, int curve, int segment, float param) const;

    // A negative count throws the out-of-range exception.
    long SetNumBones(int count);
    long SetNumPoints(int count);
    long SetInitTM(const Matrix3& tm);
    // Twelve floats: the x, y and z axis rows, then the translation.
    long SetInitTM(float* m);
    long SetInitBoneTM(int bone, const Matrix3& tm);
    long SetInitBoneTM(int bone, float* m);
    long SetBoneTM(int bone, const Matrix3& tm);
    long SetBoneTM(int bone, float* m);
    long SetBoneFlags(int bone, std::uint32_t flags);
    long SetPointData(int point, int count, std::uint32_t boneStride, int* boneIndices,
                      std::uint32_t weightStride, float* weights, std::uint32_t curveStride,
                      int* curveIndices, std::uint32_t segmentStride, int* segmentIndices,
                      std::uint32_t paramStride, float* curveParams, std::uint32_t tangentStride,
                      float* tangents, std::uint32_t curvePointStride, float* curvePoints);
    void SetUseSplineAnimation(bool on) { useSpline_ = on; }
    bool UseSplineAnimation() const { return useSpline_; }

    void PreComputeBoneXFormTMs();
    // in and out may be the same three floats.
    long MapPoint(int point, float* in, float* out) const;

    int NumBones() const { return static_cast<int>(bones_.length()); }
    int NumPoints() const { return static_cast<int>(points_.length()); }

private:
    // Sets one of the bone's matrices and marks its deformation stale.
    long SetBoneMatrix(int bone, Matrix3 CBoneDataClass::*which, const Matrix3& tm);
    Point3 SplineAdjust(int point, int k, const Point3& p) const;
    // MapPoint with spline bones, apart from the plain path so that the plain one stays small.
    long MapSplinePoint(int point, const CPointDataClass& pd, const float* in, float* out) const;
    const CBoneDataClass& Bone(int bone) const { return bones_[static_cast<size_t>(bone)]; }

    ZarnSDK::Array<CBoneDataClass> bones_;
    ZarnSDK::Array<CPointDataClass> points_;
    ZarnSDK::Array<CSplineDataClass> splines_; // by point index, beside points_
    Matrix3 initTM_;
    bool useSpline_ = false;
    // Every bone's deformation as mapping reads it, four rows of four floats each, made by the last
    // precompute; used while allCurrent_ says no bone changed since (else each bone is asked).
    struct alignas(16) PackedBone {
        float rows[4][4];
    };
    std::vector<PackedBone> packed_;
    bool allCurrent_ = false;
};

} // namespace ZarnSDK::weightkit
