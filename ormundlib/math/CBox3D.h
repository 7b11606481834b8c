#pragma once
// Axis-aligned 3D box: bounds of meshes and islands, the box3d value of the value tree.

#include "ormundlib/math/CBox2D.h"
#include "ormundlib/math/CVector3.h"
#include "ormundlib/uvsolve_export.h"

#include <iosfwd>
#include <vector>

namespace NOMD {

class UVSOLVE_EXPORT CBox3D {
public:
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
    bool isSet = false;

    constexpr CBox3D() = default;
    constexpr CBox3D(double xmin_, double xmax_, double ymin_, double ymax_, double zmin_, double zmax_)
        : xmin(xmin_), xmax(xmax_), ymin(ymin_), ymax(ymax_), zmin(zmin_), zmax(zmax_), isSet(true) {}
    constexpr CBox3D(const CBox3D&) = default;
    CBox3D& operator=(const CBox3D&) = default;
    // Exactly six bounds in the order xmin, xmax, ymin, ymax, zmin, zmax.
    explicit CBox3D(const std::vector<int>& v);
    explicit CBox3D(const std::vector<float>& v);
    explicit CBox3D(const std::vector<double>& v);

    bool operator==(const CBox3D& b) const {
        return xmin == b.xmin && xmax == b.xmax && ymin == b.ymin && ymax == b.ymax && zmin == b.zmin &&
               zmax == b.zmax && isSet == b.isSet;
    }

    double GetXMin() const { return xmin; }
    double GetXMax() const { return xmax; }
    double GetYMin() const { return ymin; }
    double GetYMax() const { return ymax; }
    double GetZMin() const { return zmin; }
    double GetZMax() const { return zmax; }
    bool GetIsSet() const { return isSet; }
    double GetXDim() const { return xmax - xmin; }
    double GetYDim() const { return ymax - ymin; }
    double GetZDim() const { return zmax - zmin; }
    CVector3 GetDims() const { return {GetXDim(), GetYDim(), GetZDim()}; }
    double GetXCenter() const { return (xmin + xmax) / 2; }
    double GetYCenter() const { return (ymin + ymax) / 2; }
    double GetZCenter() const { return (zmin + zmax) / 2; }
    CVector3 GetCenter() const { return {GetXCenter(), GetYCenter(), GetZCenter()}; }
    double GetMaxDim() const {
        unsigned axis;
        return GetMaxDim(axis);
    }
    // Ties go to the later axis.
    double GetMaxDim(unsigned& axis) const;
    std::vector<double> GetValues() const { return {xmin, xmax, ymin, ymax, zmin, zmax}; }
    bool IsValid() const {
        for (const double v : {xmin, xmax, ymin, ymax, zmin, zmax})
            if (std::isnan(v))
                return false;
        return true;
    }
    // z is not looked at.
    bool IsInXY(const CVector3& p) const { return xmin <= p.x && p.x <= xmax && ymin <= p.y && p.y <= ymax; }
    bool IsInXYStrict(const CVector3& p) const {
        return xmin < p.x && p.x < xmax && ymin < p.y && p.y < ymax;
    }
    CVector3 GetCorner(unsigned i) const;
    // The x and y bounds, set whatever this box's flag says.
    CBox2D GetBoxXY() const { return {xmin, xmax, ymin, ymax}; }
    CVector3 WorldToLocal(const CVector3& p) const;

    void Set(double xmin_, double xmax_, double ymin_, double ymax_, double zmin_, double zmax_) {
        *this = CBox3D(xmin_, xmax_, ymin_, ymax_, zmin_, zmax_);
    }
    double& SetXMin() { return isSet = true, xmin; }
    double& SetXMax() { return isSet = true, xmax; }
    double& SetYMin() { return isSet = true, ymin; }
    double& SetYMax() { return isSet = true, ymax; }
    double& SetZMin() { return isSet = true, zmin; }
    double& SetZMax() { return isSet = true, zmax; }
    void Reset() { *this = CBox3D(); }

    void Grow(const CBox3D& b);
    void Grow(const CVector3& p) { Grow(p.x, p.y, p.z); }
    void Grow(double x, double y, double z);
    CBox3D SquarifyXY() const;
    CBox3D Cubify() const;
    // Where the segment p0-p1 enters and leaves the box (slab method); eps moves both points inward in
    // units of the segment parameter.
    std::vector<CVector3> Intersection(const CVector3& p0, const CVector3& p1, double eps) const;
};

// File form: the six bounds separated by single blanks. Reading marks the box set.
UVSOLVE_EXPORT std::ostream& operator<<(std::ostream& os, const CBox3D& b);
UVSOLVE_EXPORT std::istream& operator>>(std::istream& is, CBox3D& b);

} // namespace NOMD
