#pragma once
// Axis-aligned 2D box: UV bounds of islands and tiles, packing areas, the box2d value of the value tree.
// A box starts unset; the growing operations treat an unset box as empty, the queries read the bounds
// whatever the flag says.

#include "ormundlib/math/CVector2.h"
#include "ormundlib/uvsolve_export.h"

#include <iosfwd>
#include <vector>

namespace NOMD {

class UVSOLVE_EXPORT CBox2D {
public:
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool isSet = false;

    constexpr CBox2D() = default;
    constexpr CBox2D(double xmin_, double xmax_, double ymin_, double ymax_)
        : xmin(xmin_), xmax(xmax_), ymin(ymin_), ymax(ymax_), isSet(true) {}
    // Exactly four bounds in the order xmin, xmax, ymin, ymax.
    explicit CBox2D(const std::vector<int>& v);
    explicit CBox2D(const std::vector<float>& v);
    explicit CBox2D(const std::vector<double>& v);

    bool operator==(const CBox2D& b) const {
        return xmin == b.xmin && xmax == b.xmax && ymin == b.ymin && ymax == b.ymax && isSet == b.isSet;
    }

    double GetXMin() const { return xmin; }
    double GetXMax() const { return xmax; }
    double GetYMin() const { return ymin; }
    double GetYMax() const { return ymax; }
    bool GetIsSet() const { return isSet; }
    double GetXDim() const { return xmax - xmin; }
    double GetYDim() const { return ymax - ymin; }
    CVector2 GetDims() const { return {GetXDim(), GetYDim()}; }
    double GetXCenter() const { return (xmin + xmax) / 2; }
    double GetYCenter() const { return (ymin + ymax) / 2; }
    CVector2 GetCenter() const { return {GetXCenter(), GetYCenter()}; }
    double GetArea() const { return (ymax - ymin) * (xmax - xmin); }
    double GetMaxDim() const {
        unsigned axis;
        return GetMaxDim(axis);
    }
    // A tie goes to the y axis.
    double GetMaxDim(unsigned& axis) const {
        axis = GetXDim() > GetYDim() ? 0 : 1;
        return axis == 0 ? GetXDim() : GetYDim();
    }
    std::vector<double> GetValues() const { return {xmin, xmax, ymin, ymax}; }
    bool IsValid() const {
        return !std::isnan(xmin) && !std::isnan(xmax) && !std::isnan(ymin) && !std::isnan(ymax);
    }
    bool IsInside(const CVector2& p) const {
        return xmin <= p.x && p.x <= xmax && ymin <= p.y && p.y <= ymax;
    }
    bool IsInsideStrict(const CVector2& p) const {
        return xmin < p.x && p.x < xmax && ymin < p.y && p.y < ymax;
    }
    // Boxes that only touch intersect.
    bool IsIntersected(const CBox2D& b) const {
        return !(b.xmin > xmax || xmin > b.xmax || ymin > b.ymax || b.ymin > ymax);
    }
    CVector2 GetCorner(unsigned i) const;
    CVector2 WorldToLocal(const CVector2& p) const;

    void Set(double xmin_, double xmax_, double ymin_, double ymax_) {
        *this = CBox2D(xmin_, xmax_, ymin_, ymax_);
    }
    double& SetXMin() { return isSet = true, xmin; }
    double& SetXMax() { return isSet = true, xmax; }
    double& SetYMin() { return isSet = true, ymin; }
    double& SetYMax() { return isSet = true, ymax; }
    void Reset() { *this = CBox2D(); }

    void Grow(const CBox2D& b);
    void Grow(const CVector2& p) { Grow(p.x, p.y); }
    void Grow(double x, double y);
    // Moves every side outward by d; an unset box becomes (-d, d, -d, d).
    void Grow(double d);
    // Takes in the far corner of b stretched, from its lower corner, to the proportion x/y = ratio.
    void ContainsBoxEnlargedToRatio(const CBox2D& b, double ratio);
    CBox2D Translate(CVector2 v) const {
        CBox2D r = *this;
        r.TranslateInPlace(v);
        return r;
    }
    void TranslateInPlace(CVector2 v) {
        xmin += v.x, xmax += v.x;
        ymin += v.y, ymax += v.y;
    }
    void SwapXYInPlace(bool aroundCenter);
    CBox2D Squarify() const;
};

// File form: "xmin xmax ymin ymax " (a blank after every bound). Reading marks the box set.
UVSOLVE_EXPORT std::ostream& operator<<(std::ostream& os, const CBox2D& b);
UVSOLVE_EXPORT std::istream& operator>>(std::istream& is, CBox2D& b);

} // namespace NOMD
