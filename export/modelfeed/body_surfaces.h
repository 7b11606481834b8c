/*
 * Declares the adapters through which the framework asks about solid kit surfaces.
 * CreateSurfaceData is the way in: the caller passes a kit surface and a parent and owns the
 * adapter that comes back. Apart from the spline adapter, which keeps its data as values of its
 * own, the adapters hold raw kit pointers and declare no destructor to release them, so the kit
 * surface has to stay alive while they are in use. Answers arrive in out parameters beside a
 * return code, and the code tells whether the value may be read.
 */
#pragma once
// The surfaces of kit faces as framework surface data, picked by the kit surface's type.

#include "platform/qvx/api/brep_data.h"
#include "platform/solidkit/iw_surface.h"

#include <memory>
#include <vector>

namespace QVX {

// A new adapter for the kit surface, or, when `subsetted`, the surface presented over its STEP
// domain. Raises a producer error for a type no adapter presents.
std::unique_ptr<ISurfaceData> CreateSurfaceData(IwSurface* surface, const IBaseData* parent, bool subsetted);

// Keeps no id and does not override SurfaceId, unlike the cone, sphere and swept adapters, so that
// question falls to the base class.
class BodyObjectPlaneData : public IPlaneData {
public:
    BodyObjectPlaneData(IwPlane* plane, const IBaseData* parent) : IPlaneData(parent), m_plane(plane) {}
    // The point at parameters (0.5, 0.5).
    DataReturnCodeEnum Origin(double& x, double& y, double& z) const override;
    DataReturnCodeEnum UnitNormal(double& x, double& y, double& z) const override;
    // The box is left untouched, so a caller has to look at the return code before reading it.
    DataReturnCodeEnum ParameterRange(ParameterBox&) const override { return kDataNotAvailable; }

private:
    IwPlane* m_plane;
};

// Cones and cylinders; a cylinder answers half-angle 0.
class BodyObjectConeData : public IConeData {
public:
    BodyObjectConeData(IwCone* cone, const IBaseData* parent);
    BodyObjectConeData(IwCylinder* cylinder, const IBaseData* parent);
    DataReturnCodeEnum Origin(double& x, double& y, double& z) const override;
    DataReturnCodeEnum Axis(double& x, double& y, double& z) const override;
    DataReturnCodeEnum MajorAxis(double& x, double& y, double& z) const override;
    DataReturnCodeEnum RadiusRatio(double& ratio) const override;
    DataReturnCodeEnum HalfAngle(double& degrees) const override;
    unsigned long SurfaceId() const override { return m_id; }

private:
    // The form to which both kinds of surface reduce. The zero defaults mean that a half-angle
    // nobody fills in reads as a straight wall, which is what a cylinder needs.
    struct Canonical {
        IwAxis2Placement placement;
        double radius = 0, halfAngle = 0;
    };
    // Returns by value, and the class has no Canonical member, so nothing read here is kept
    // between queries.
    Canonical Read() const;

    // Both pointers start as null because an adapter is built from either a cone or a cylinder.
    // Code that reads them has to find out which one it was given before using it.
    IwCone* m_cone = nullptr;
    IwCylinder* m_cylinder = nullptr;
    unsigned long m_id;
};

class BodyObjectSphereData : public ISphereData {
public:
    BodyObjectSphereData(IwSphere* sphere, const IBaseData* parent);
    DataReturnCodeEnum Radius(double& radius) const override;
    DataReturnCodeEnum Center(double& x, double& y, double& z) const override;
    // Centre and radius leave the parametrisation free to turn; this direction and Axis together
    // fix it.
    DataReturnCodeEnum UAxis(double& x, double& y, double& z) const override;
    DataReturnCodeEnum Axis(double& x, double& y, double& z) const override;
    DataReturnCodeEnum ParameterRange(ParameterBox&) const override { return kDataNotAvailable; }
    unsigned long SurfaceId() const override { return m_id; }

private:
    IwSphere* m_sphere;
    unsigned long m_id;
};

class BodyObjectExtrudedSrfData : public IExtrudedSurfaceData {
public:
    BodyObjectExtrudedSrfData(IwSurfOfExtrusion* surface, const IBaseData* parent);
    DataReturnCodeEnum ProfileCurve(std::unique_ptr<ICurveData>& curve) const override;
    // The extrusion vector as the kit stores it.
    DataReturnCodeEnum Direction(double& x, double& y, double& z) const override;
    DataReturnCodeEnum StartOfExtrusion(double&) const override;
    unsigned long SurfaceId() const override { return m_id; }

private:
    IwSurfOfExtrusion* m_surface;
    unsigned long m_id;
};

class BodyObjectRevolvedSrfData : public IRevolvedSurfaceData {
public:
    BodyObjectRevolvedSrfData(IwSurfOfRevolution* surface, const IBaseData* parent);
    // The generating curve as a trimmed curve over its natural interval.
    DataReturnCodeEnum ProfileCurve(std::unique_ptr<ICurveData>& curve) const override;
    DataReturnCodeEnum AxisPoint(double& x, double& y, double& z) const override;
    DataReturnCodeEnum AxisDirection(double& x, double& y, double& z) const override;
    // Closed and periodic are separate questions, each answered for u and v on its own. Ends that
    // meet do not make a direction periodic, so neither answer may be inferred from the other.
    DataReturnCodeEnum IsClosed(bool& u, bool& v) const override;
    DataReturnCodeEnum IsPeriodic(bool& u, bool& v) const override;
    unsigned long SurfaceId() const override { return m_id; }

private:
    IwSurfOfRevolution* m_surface;
    unsigned long m_id;
};

// A copy of the kit spline, made at construction.
class BodyObjectNurbsSurfaceData : public INurbsSurfaceData {
public:
    // Raises a producer error for a weight the spline cannot have.
    BodyObjectNurbsSurfaceData(IwBSplineSurface* surface, const IBaseData* parent);
    DataReturnCodeEnum DegreeU(int& degree) const override { return Answer(degree, m_degreeU); }
    DataReturnCodeEnum DegreeV(int& degree) const override { return Answer(degree, m_degreeV); }
    DataReturnCodeEnum NumKnotsU(int& count) const override { return Answer(count, m_knotsU.size()); }
    DataReturnCodeEnum NumKnotsV(int& count) const override { return Answer(count, m_knotsV.size()); }
    DataReturnCodeEnum NumControlPointsU(int& count) const override { return Answer(count, m_countU); }
    DataReturnCodeEnum NumControlPointsV(int& count) const override { return Answer(count, m_countV); }
    DataReturnCodeEnum IsRational(bool& rational) const override;
    DataReturnCodeEnum KnotU(int index, double& knot) const override;
    DataReturnCodeEnum KnotV(int index, double& knot) const override;
    // The poles lie in one flat list of doubles, so the pair u, v has to be turned into an offset
    // by the same layout LoadNurbsSurface uses when it fills the list. Change the two together.
    DataReturnCodeEnum ControlPoint(int u, int v, double& x, double& y, double& z, double& w) const override;
    DataReturnCodeEnum IsClosed(bool& u, bool& v) const override;
    DataReturnCodeEnum IsPeriodic(bool& u, bool& v) const override;

private:
    // Takes std::size_t so that it serves both the unsigned long members and the vector sizes,
    // while the framework wants an int.
    static DataReturnCodeEnum Answer(int& out, std::size_t value);
    // The class keeps no kit pointer, so whatever a later query needs has to be copied into
    // members here.
    void LoadNurbsSurface(const IwBSplineSurface& surface);

    bool m_rational = false, m_periodicU = false, m_periodicV = false, m_closedU = false, m_closedV = false;
    unsigned long m_countU = 0, m_countV = 0, m_degreeU = 0, m_degreeV = 0;
    std::vector<double> m_knotsU, m_knotsV, m_poles;
};

// Describes a surface as a basis surface plus a parameter range and a reversal flag for each
// direction. The basis is handed out as a separate adapter that the caller owns.
class BodyObjectTrimmedSrfData : public ISubsettedSurfData {
public:
    BodyObjectTrimmedSrfData(IwSurface* surface, const IBaseData* parent);
    DataReturnCodeEnum BasisSurface(std::unique_ptr<ISurfaceData>& basis) const override;
    DataReturnCodeEnum IsUReversed(bool& reversed) const override;
    DataReturnCodeEnum IsVReversed(bool& reversed) const override;
    DataReturnCodeEnum SubsetRange(double& uMin, double& uMax, double& vMin, double& vMax) const override;
    DataReturnCodeEnum IsClosed(bool& u, bool& v) const override;
    DataReturnCodeEnum IsPeriodic(bool& u, bool& v) const override;
    // A null surface answers 0 without looking at m_id; the other adapters that override this
    // return their id untested.
    unsigned long SurfaceId() const override { return m_surface ? m_id : 0; }

private:
    IwSurface* m_surface;
    unsigned long m_id;
};

} // namespace QVX
