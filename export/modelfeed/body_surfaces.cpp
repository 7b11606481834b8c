/*
 * Presents kit surfaces through the framework's surface interfaces. CreateSurfaceData picks an
 * adapter by the kit type, or wraps the surface as a subset whose BasisSurface calls the factory
 * again for the full surface. Profile curves of extruded and revolved surfaces go through
 * CreateCurveData, with the surface adapter as parent. The spline adapter copies degrees, knots
 * and poles when it is built and answers from the copy, while the other adapters go back to the
 * kit surface for their geometry. Unsupported types and bad spline weights raise producer errors;
 * a missing surface or a bad index comes back as a return code.
 */
#include "export/modelfeed/body_surfaces.h"

#include "export/modelfeed/body_curves.h"
#include "export/modelfeed/producer_services.h"

namespace QVX {

namespace {

// X x Y of the placement, unit length.
IwVector3d UnitAxis(const IwAxis2Placement& placement) {
    // X before Y sets the direction: X (0, 1, 0) and Y (1, 0, 0) give (0, 0, -1). Every axis and
    // normal taken from a placement here comes through this function, so they share one
    // handedness.
    IwVector3d axis = placement.GetXAxis().CrossProduct(placement.GetYAxis());
    axis.Unitize();
    return axis;
}

unsigned long NewSurfaceId() {
    // Nothing is stored on the kit surface, unlike TopologyEntityId, which keeps its number on the
    // entity. Two adapters of one surface therefore each request an id of their own.
    return ObjectIdNumber(NewObjectId());
}

// The kit's closed or periodic answers over the surface's natural or STEP domain.
DataReturnCodeEnum KitAnswers(const IwSurface* surface, bool stepDomain, bool closed, bool& u, bool& v) {
    // One function serves four queries: stepDomain selects the domain and closed selects the
    // question. For a null surface u and v stay as they were.
    if (!surface)
        return kDataNotExist;
    const IwExtent2d domain = stepDomain ? surface->GetSTEPUVDomain() : surface->GetNaturalUVDomain();
    if (closed) {
        // Only a kit answer of exactly 1 counts as yes.
        u = surface->IsClosed(domain, IW_SP_U) == 1;
        v = surface->IsClosed(domain, IW_SP_V) == 1;
    } else {
        u = surface->IsPeriodic(domain, IW_SP_U) == 1;
        v = surface->IsPeriodic(domain, IW_SP_V) == 1;
    }
    return kDataSuccess;
}

DataReturnCodeEnum KnotAt(const std::vector<double>& knots, int index, double& knot) {
    // The sign test guards the cast, since -1 as an unsigned index would be a huge number. The
    // output is untouched when the index is out of range.
    if (index < 0 || static_cast<std::size_t>(index) >= knots.size())
        return kDataNotExist;
    knot = knots[static_cast<std::size_t>(index)];
    return kDataSuccess;
}

// Each distinct knot as many times as its multiplicity says.
std::vector<double> ExpandedKnots(const IwBSplineSurface& surface, IwSurfParamType direction) {
    IwTA<double> knots;
    IwTA<unsigned long> multiplicities;
    surface.GetKnots(direction, knots, multiplicities);
    std::vector<double> expanded;
    // Knots 0, 0.5 and 1 with multiplicities 3, 1 and 3 become the seven values 0 0 0 0.5 1 1 1.
    // Should the lists differ in length, the surplus of the longer one is ignored.
    for (unsigned long i = 0; i < knots.GetSize() && i < multiplicities.GetSize(); ++i)
        expanded.insert(expanded.end(), multiplicities[i], knots[i]);
    return expanded;
}

} // namespace

// The surface must not be null, as its type is read first. A subsetted request skips the switch,
// so an unsupported type raises its error only when the basis is requested. Each static_cast
// relies on the type code matching the real kit class, so a new case needs the right pair of both.
std::unique_ptr<ISurfaceData> CreateSurfaceData(IwSurface* surface, const IBaseData* parent, bool subsetted) {
    const unsigned long type = surface->GetType();
    std::unique_ptr<ISurfaceData> made;
    if (subsetted) {
        made = std::make_unique<BodyObjectTrimmedSrfData>(surface, parent);
    } else {
        switch (type) {
        case IW_TYPE_PLANE:
            made = std::make_unique<BodyObjectPlaneData>(static_cast<IwPlane*>(surface), parent);
            break;
        case IW_TYPE_BSPLINE_SURFACE:
            made =
                std::make_unique<BodyObjectNurbsSurfaceData>(static_cast<IwBSplineSurface*>(surface), parent);
            break;
        case IW_TYPE_SURF_OF_REVOLUTION:
            made = std::make_unique<BodyObjectRevolvedSrfData>(static_cast<IwSurfOfRevolution*>(surface),
                                                               parent);
            break;
        case IW_TYPE_CYLINDER:
            // A cylinder shares the cone adapter, which then answers a half angle of 0.
            made = std::make_unique<BodyObjectConeData>(static_cast<IwCylinder*>(surface), parent);
            break;
        case IW_TYPE_SPHERE:
            made = std::make_unique<BodyObjectSphereData>(static_cast<IwSphere*>(surface), parent);
            break;
        case IW_TYPE_SURF_OF_EXTRUSION:
            made =
                std::make_unique<BodyObjectExtrudedSrfData>(static_cast<IwSurfOfExtrusion*>(surface), parent);
            break;
        case IW_TYPE_CONE:
            made = std::make_unique<BodyObjectConeData>(static_cast<IwCone*>(surface), parent);
            break;
        default:
            ThrowProducerError("Surface creation error unsupported surface type.");
        }
    }
    if (!made)
        ThrowProducerError("Surface creation failure for face data.");
    return made;
}

DataReturnCodeEnum BodyObjectPlaneData::Origin(double& x, double& y, double& z) const {
    IwPoint3d point;
    // The origin handed out is the plane's point at parameters (0.5, 0.5), not the origin of its
    // placement. Both u and v are 0.5 whatever the plane's domain is.
    m_plane->EvaluatePoint({0.5, 0.5}, point);
    return WritePoint(point, x, y, z);
}

DataReturnCodeEnum BodyObjectPlaneData::UnitNormal(double& x, double& y, double& z) const {
    // The normal follows from the placement's axes alone, so it does not depend on the point
    // Origin evaluates.
    return WritePoint(UnitAxis(m_plane->GetPosition()), x, y, z);
}

// This constructor sets the cone pointer and the next one the cylinder pointer. Read and HalfAngle
// test m_cone to tell which shape they hold.
BodyObjectConeData::BodyObjectConeData(IwCone* cone, const IBaseData* parent)
    : IConeData(parent), m_cone(cone), m_id(NewSurfaceId()) {}

BodyObjectConeData::BodyObjectConeData(IwCylinder* cylinder, const IBaseData* parent)
    : IConeData(parent), m_cylinder(cylinder), m_id(NewSurfaceId()) {}

BodyObjectConeData::Canonical BodyObjectConeData::Read() const {
    Canonical c;
    // The placement needs some valid axes before it is passed to the kit as an output; these are
    // the world X and Y at the origin.
    c.placement = IwAxis2Placement({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    if (m_cone)
        m_cone->GetCanonical(c.placement, c.radius, c.halfAngle);
    else
        m_cylinder->GetCanonical(c.placement, c.radius);
    return c;
}

DataReturnCodeEnum BodyObjectConeData::Origin(double& x, double& y, double& z) const {
    return WritePoint(Read().placement.GetOrigin(), x, y, z);
}

DataReturnCodeEnum BodyObjectConeData::Axis(double& x, double& y, double& z) const {
    return WritePoint(UnitAxis(Read().placement), x, y, z);
}

DataReturnCodeEnum BodyObjectConeData::MajorAxis(double& x, double& y, double& z) const {
    const Canonical c = Read();
    // Direction and size travel in one vector: a unit X axis of (0, 1, 0) with radius 3 gives (0,
    // 3, 0).
    return WritePoint(c.placement.GetXAxis() * c.radius, x, y, z);
}

DataReturnCodeEnum BodyObjectConeData::RadiusRatio(double& ratio) const {
    // Both shapes carry a single radius, so the cross-section is a circle and its ratio is
    // constant.
    ratio = 1.0;
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectConeData::HalfAngle(double& degrees) const {
    // The kit's angle is scaled by kRADIANRATIO to give degrees. A cylinder is answered without
    // reading the kit.
    degrees = m_cone ? Read().halfAngle * MathUtil::kRADIANRATIO : 0.0;
    return kDataSuccess;
}

BodyObjectSphereData::BodyObjectSphereData(IwSphere* sphere, const IBaseData* parent)
    : ISphereData(parent), m_sphere(sphere), m_id(NewSurfaceId()) {}

DataReturnCodeEnum BodyObjectSphereData::Radius(double& radius) const {
    radius = m_sphere->GetRadius();
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectSphereData::Center(double& x, double& y, double& z) const {
    return WritePoint(m_sphere->GetPosition().GetOrigin(), x, y, z);
}

DataReturnCodeEnum BodyObjectSphereData::UAxis(double& x, double& y, double& z) const {
    // Handed out as the placement stores it, whereas Axis below brings its vector to unit length.
    return WritePoint(m_sphere->GetPosition().GetXAxis(), x, y, z);
}

DataReturnCodeEnum BodyObjectSphereData::Axis(double& x, double& y, double& z) const {
    return WritePoint(UnitAxis(m_sphere->GetPosition()), x, y, z);
}

BodyObjectExtrudedSrfData::BodyObjectExtrudedSrfData(IwSurfOfExtrusion* surface, const IBaseData* parent)
    : IExtrudedSurfaceData(parent), m_surface(surface), m_id(NewSurfaceId()) {}

DataReturnCodeEnum BodyObjectExtrudedSrfData::ProfileCurve(std::unique_ptr<ICurveData>& curve) const {
    curve.reset();
    if (!m_surface)
        return kDataNotExist;
    // Starting from null lets the test below detect a kit call that supplied no profile. The call
    // also fills the extrusion vector, which is not needed here; Direction asks for it separately.
    IwCurve* profile = nullptr;
    IwVector3d vector;
    m_surface->GetCanonical(profile, vector);
    if (!profile)
        return kDataNotExist;
    // The profile is requested untrimmed, so the caller gets the line, ellipse or spline adapter
    // directly. CreateCurveData raises a producer error for other types, and curve then stays
    // empty.
    curve = CreateCurveData(profile, this, false);
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectExtrudedSrfData::Direction(double& x, double& y, double& z) const {
    if (!m_surface)
        return kDataNotExist;
    // The vector keeps the length the kit gives it, so callers must not take it for a unit vector.
    return WritePoint(m_surface->GetExtrusionVector(), x, y, z);
}

DataReturnCodeEnum BodyObjectExtrudedSrfData::StartOfExtrusion(double&) const {
    // The two codes differ on purpose for callers: a present surface has no start value to offer,
    // while a missing surface has nothing at all. The argument is not written in either case.
    return m_surface ? kDataNotAvailable : kDataNotExist;
}

BodyObjectRevolvedSrfData::BodyObjectRevolvedSrfData(IwSurfOfRevolution* surface, const IBaseData* parent)
    : IRevolvedSurfaceData(parent), m_surface(surface), m_id(NewSurfaceId()) {}

DataReturnCodeEnum BodyObjectRevolvedSrfData::ProfileCurve(std::unique_ptr<ICurveData>& curve) const {
    curve.reset();
    // A missing surface and a missing generator both end up as null, so one test covers them.
    IwCurve* generator = m_surface ? m_surface->GetGenCurve() : nullptr;
    if (!generator)
        return kDataNotExist;
    // Unlike the extruded profile, the generator is requested trimmed. The caller receives its
    // start and end points over the natural interval and reaches the underlying curve through
    // BasisCurve.
    curve = CreateCurveData(generator, this, true);
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectRevolvedSrfData::AxisPoint(double& x, double& y, double& z) const {
    if (!m_surface)
        return kDataNotExist;
    return WritePoint(m_surface->GetPosition().GetOrigin(), x, y, z);
}

DataReturnCodeEnum BodyObjectRevolvedSrfData::AxisDirection(double& x, double& y, double& z) const {
    if (!m_surface)
        return kDataNotExist;
    // The axis of revolution is the placement's X x Y direction, and it passes through the origin
    // that AxisPoint returns.
    return WritePoint(UnitAxis(m_surface->GetPosition()), x, y, z);
}

DataReturnCodeEnum BodyObjectRevolvedSrfData::IsClosed(bool& u, bool& v) const {
    // Asks over the natural domain; the subset adapter puts the same question over the STEP
    // domain, so the two can differ for one surface.
    return KitAnswers(m_surface, false, true, u, v);
}

DataReturnCodeEnum BodyObjectRevolvedSrfData::IsPeriodic(bool& u, bool& v) const {
    return KitAnswers(m_surface, false, false, u, v);
}

BodyObjectNurbsSurfaceData::BodyObjectNurbsSurfaceData(IwBSplineSurface* surface, const IBaseData* parent)
    : INurbsSurfaceData(parent) {
    LoadNurbsSurface(*surface);
}

// Called from the constructor, so a weight that SplineWeight refuses prevents the adapter from
// being made. The rational flag has to be known before the poles are read, and the counts before
// their storage is reserved.
void BodyObjectNurbsSurfaceData::LoadNurbsSurface(const IwBSplineSurface& surface) {
    m_knotsU.clear();
    m_knotsV.clear();
    m_poles.clear();
    m_degreeU = surface.GetDegree(IW_SP_U);
    m_degreeV = surface.GetDegree(IW_SP_V);
    m_rational = surface.IsRational() == 1;
    const IwControlPointFormType form = m_rational ? IW_CF_RATIONAL : IW_CF_NONRATIONAL;
    m_countU = surface.GetNumberControlPoints(IW_SP_U);
    m_countV = surface.GetNumberControlPoints(IW_SP_V);
    const IwExtent2d domain = surface.GetNaturalUVDomain();
    m_closedU = surface.IsClosed(domain, IW_SP_U) == 1;
    m_closedV = surface.IsClosed(domain, IW_SP_V) == 1;
    m_periodicU = surface.IsPeriodic(domain, IW_SP_U) == 1;
    m_periodicV = surface.IsPeriodic(domain, IW_SP_V) == 1;
    m_poles.reserve(4 * m_countU * m_countV);
    // V runs fastest, so the poles of one u row lie next to each other. ControlPoint depends on
    // this order when it computes an offset; changing one means changing the other.
    for (unsigned long u = 0; u < m_countU; ++u) {
        for (unsigned long v = 0; v < m_countV; ++v) {
            IwPoint3d point;
            // Zero is refused by SplineWeight for rational and non-rational surfaces alike, so a
            // weight left unfilled cannot slip into the copy.
            double weight = 0;
            surface.GetControlPoint(form, u, v, point, weight);
            m_poles.insert(m_poles.end(),
                           {point.x(), point.y(), point.z(), SplineWeight(weight, m_rational)});
        }
    }
    m_knotsU = ExpandedKnots(surface, IW_SP_U);
    m_knotsV = ExpandedKnots(surface, IW_SP_V);
}

// Narrows a size to the interface's int and supplies the success code, so a count query can be a
// single return statement.
DataReturnCodeEnum BodyObjectNurbsSurfaceData::Answer(int& out, std::size_t value) {
    out = static_cast<int>(value);
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectNurbsSurfaceData::IsRational(bool& rational) const {
    rational = m_rational;
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectNurbsSurfaceData::KnotU(int index, double& knot) const {
    return KnotAt(m_knotsU, index, knot);
}

DataReturnCodeEnum BodyObjectNurbsSurfaceData::KnotV(int index, double& knot) const {
    return KnotAt(m_knotsV, index, knot);
}

DataReturnCodeEnum BodyObjectNurbsSurfaceData::ControlPoint(int u, int v, double& x, double& y, double& z,
                                                            double& w) const {
    // Both indices are checked separately, because a v past the end of its row would otherwise
    // land on a pole of the next row.
    if (u < 0 || v < 0 || static_cast<unsigned long>(u) >= m_countU ||
        static_cast<unsigned long>(v) >= m_countV)
        return kDataNotExist;
    // With m_countV at 4, u 2 and v 1 select pole 2 * 4 + 1 = 9, whose four values start at
    // element 36.
    const double* pole = &m_poles[4 * (static_cast<std::size_t>(u) * m_countV + static_cast<std::size_t>(v))];
    x = pole[0];
    y = pole[1];
    z = pole[2];
    w = pole[3];
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectNurbsSurfaceData::IsClosed(bool& u, bool& v) const {
    // These flags were taken over the natural domain at load time; no kit call is made here.
    u = m_closedU;
    v = m_closedV;
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectNurbsSurfaceData::IsPeriodic(bool& u, bool& v) const {
    u = m_periodicU;
    v = m_periodicV;
    return kDataSuccess;
}

BodyObjectTrimmedSrfData::BodyObjectTrimmedSrfData(IwSurface* surface, const IBaseData* parent)
    : ISubsettedSurfData(parent), m_surface(surface), m_id(NewSurfaceId()) {}

DataReturnCodeEnum BodyObjectTrimmedSrfData::BasisSurface(std::unique_ptr<ISurfaceData>& basis) const {
    basis.reset();
    if (!m_surface)
        return kDataNotExist;
    // The false argument yields the adapter for the real surface type; true would wrap the same
    // surface in another subset. The basis has this adapter as its parent.
    basis = CreateSurfaceData(m_surface, this, false);
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectTrimmedSrfData::IsUReversed(bool& reversed) const {
    // The subset keeps the direction of its basis, so the answer is false. It is written even for
    // a null surface, where only the return code tells the difference.
    reversed = false;
    return m_surface ? kDataSuccess : kDataNotExist;
}

DataReturnCodeEnum BodyObjectTrimmedSrfData::IsVReversed(bool& reversed) const {
    reversed = false;
    return m_surface ? kDataSuccess : kDataNotExist;
}

DataReturnCodeEnum BodyObjectTrimmedSrfData::SubsetRange(double& uMin, double& uMax, double& vMin,
                                                         double& vMax) const {
    if (!m_surface)
        return kDataNotExist;
    // The range comes from the same STEP domain that IsClosed and IsPeriodic below use, which
    // keeps the three answers consistent. Changing the domain here means changing the flag passed
    // there too.
    const IwExtent2d domain = m_surface->GetSTEPUVDomain();
    uMin = domain.GetUInterval().GetMin();
    uMax = domain.GetUInterval().GetMax();
    vMin = domain.GetVInterval().GetMin();
    vMax = domain.GetVInterval().GetMax();
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectTrimmedSrfData::IsClosed(bool& u, bool& v) const {
    return KitAnswers(m_surface, true, true, u, v);
}

DataReturnCodeEnum BodyObjectTrimmedSrfData::IsPeriodic(bool& u, bool& v) const {
    return KitAnswers(m_surface, true, false, u, v);
}

} // namespace QVX
