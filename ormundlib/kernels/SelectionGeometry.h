#pragma once
// Geometry helpers of the selection code that the brush, the solver kernels and the packer share:
// the pyramidal selection volume, the seam-factor record, and tests on points and segments.

#include "ormundlib/math/CMatrix3.h"
#include "ormundlib/math/CVector2.h"
#include "ormundlib/math/CVector3.h"
#include "ormundlib/uvsolve_export.h"

#include <cstdint>
#include <vector>

namespace NOMD {

// A volume between a section polygon and an apex: the section lies in the plane z = 0 of its own
// frame (first axis perpendicular to the normal, third axis the normal) and the volume reaches up
// to z = height.
struct UVSOLVE_EXPORT SPyramidalFrustum {
    std::vector<CVector2> section;
    CMatrix3 inverseBasis;
    CMatrix3 basis;
    CVector3 centroid;
    double height = 0;
    CVector3 apex; // in frame coordinates

    SPyramidalFrustum(const std::vector<CVector3>& points, const CVector3& normal, const CVector3& apexWorld,
                      double height_);
    void Set(const std::vector<CVector3>& points, const CVector3& normal, const CVector3& apexWorld,
             double height_);
    CVector3 ToFrame(const CVector3& p) const { return inverseBasis * (p - centroid); }
    // Bounded: also between the section plane and the height.
    bool Contains(const CVector3& p, bool bounded) const;
    // Where the segment, seen from the apex, crosses the sides of the section (world points).
    std::vector<CVector3> IntersectSegment(const CVector3& p0, const CVector3& p1) const;
    bool IsInsideSection(const CVector2& p) const;
    // The world point where the line from the apex through p meets the section plane.
    CVector3 ProjectOnSection(const CVector3& p) const;
};

struct UVSOLVE_EXPORT SSeamFactors {
    double LoopFactor = 0;
    double SharpFactor = 0;
    double SymPlaneFactor = 0;
    std::vector<std::int32_t> cutEdges; // island edge SubIDs already cut
    std::vector<std::int32_t> otherIDs;

    SSeamFactors(double loop, double sharp, double symPlane, std::vector<std::int32_t> cut,
                 std::vector<std::int32_t> other)
        : LoopFactor(loop), SharpFactor(sharp), SymPlaneFactor(symPlane), cutEdges(std::move(cut)),
          otherIDs(std::move(other)) {}
};

// The foot of p on the line through a and b; outside is set when it lies beyond the segment. A
// zero segment projects everything onto a.
UVSOLVE_EXPORT CVector3 ProjectOnAxis(const CVector3& a, const CVector3& b, const CVector3& p, bool& outside);

// The smallest distance between the segments measured through perpendicular projections of end
// points onto the other segment only; the largest float when no end projects inside the other.
UVSOLVE_EXPORT double SegmentsDistance2D(const CVector2& a, const CVector2& b, const CVector2& c,
                                         const CVector2& d);

// Codes of SegmentIntersection2D.
enum : int {
    kSegParallel = -2,
    kSegApart = -1,
    kSegCross = 0,
    kSegAtA = 1,
    kSegAtB = 2,
    kSegAtC = 3,
    kSegAtD = 4,
};
// Where a-b meets c-d, at t along a-b and u along c-d; a code of 0 or more means they meet.
UVSOLVE_EXPORT int SegmentIntersection2D(const CVector2& a, const CVector2& b, const CVector2& c,
                                         const CVector2& d, CVector2& point, double& t, double& u);
UVSOLVE_EXPORT int IntersectSegments2D(const CVector2& a, const CVector2& b, const CVector2& c,
                                       const CVector2& d, CVector2& point);

} // namespace NOMD
