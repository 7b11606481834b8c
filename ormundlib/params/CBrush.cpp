/*
 * Builds brush tables from a schema, weights a touch by distance, and appends touches to the
 * stroke of a task's parameters. IsInside yields the distance that FallOff takes, measured from
 * the centre or from the frustum axis. The settings live in the underlying table, so the getters
 * and both of these methods read its current values. AddBrushTouch stores a clone, and later
 * changes to the brush do not reach the stroke.
 */
#include "ormundlib/params/CBrush.h"

#include "ormundlib/kernels/SelectionGeometry.h"
#include "ormundlib/params/CTaskOptimizeParams.h"
#include "ormundlib/params/CTaskUnfoldParams.h"

#include <cmath>
#include <memory>

namespace NOMD {

CRef CBrush::Definition() {
    CRef schema(VT_TABLE, none);
    schema->Add("Radius", CRef(1.0, addDefault));
    schema->Add("Pressure", CRef(0.5, addDefault));
    schema->Add("Value", CRef(VT_NONE, none));
    schema->Add("Center", CRef(CVector3(0, 0, 0), addDefault));
    schema->Add("ProfileType", CRef(int(Gaussian), addDefault));
    schema->Add("UserProfile", CRef(std::vector<double>(), none));
    // The mere presence of this table makes the short IsInside measure from the axis, so it
    // carries no addDefault flag.
    schema->Add("PyramidalFrustum", CRef(VT_TABLE, none));
    schema->Add("PyramidalFrustum.Apex", CRef(CVector3(0, 0, 0), none));
    schema->Add("PyramidalFrustum.Height", CRef(0.0, none));
    return schema;
}

CBrush::CBrush(double radius, double pressure, CRef value) : CVal(VT_TABLE, none) {
    NParams::Adopt(*this, NParams::Filtered(Definition(), addDefault));
    // Written after the defaults are adopted, which would otherwise overwrite the caller's radius.
    SetDouble("Radius") = radius;
    if (value->GetType() != VT_NONE)
        Add("Value", value);
    SetDouble("Pressure") = pressure;
}

CBrush::CBrush(const CVal& given) : CVal(VT_TABLE, none) {
    // Validation works on a clone, so the given table is left as it was.
    NParams::Adopt(*this, NParams::Validated(Definition(), CRef(given.Clone())));
}

CBrush::CBrush(const CBrush& other) = default;
CBrush& CBrush::operator=(const CBrush& other) {
    CVal::operator=(other);
    return *this;
}
CBrush::~CBrush() = default;
CBrush* CBrush::Clone() const {
    // The caller owns the returned brush.
    return std::make_unique<CBrush>(*this).release();
}

double CBrush::FallOff(double distance) const {
    return FallOff(distance, GetRadius(), GetInt("ProfileType"));
}

double CBrush::FallOff(double d, double r, int type) {
    if (type == Gaussian)
        return std::exp(-4 * d * d / (r * r)) - std::exp(-4.0) * d / r;
    if (type < Constant || type > Gaussian)
        throw CEx("Brush Profile not implemented");
    if (!(r >= d)) // outside, or unordered
        return 0;
    switch (type) {
    case Constant:
        return 1;
    case Linear:
        return 1 - d / r;
    case LinearSquared:
        return (1 - d / r) * (1 - d / r);
    case Parabolic:
        return 1 - d * d / (r * r);
    default:
        // Spherical is the one type left here, as the range check and the Gaussian return come
        // first. With d = 0.6 and r = 1 it gives 0.8.
        return std::sqrt(std::fabs(1 - d * d / (r * r)));
    }
}

bool CBrush::IsInside(const CVector3& point, double& distance) const {
    const bool pyramidal = Exists("PyramidalFrustum");
    return IsInside(point, GetVector3D("Center"), GetDouble("Radius"), distance, pyramidal);
}

bool CBrush::IsInside(const CVector3& point, const CVector3& center, double radius, double& distance,
                      bool pyramidal) const {
    CVector3 c = center;
    if (pyramidal) {
        bool outside = false;
        // The axis runs through the brush's own "Center"; the center argument is not used in this
        // case.
        c = ProjectOnAxis(GetVector3D("PyramidalFrustum.Apex"), GetVector3D("Center"), point, outside);
    }
    distance = (point - c).Norm();
    // Strict, so a point exactly at the radius counts as outside. The distance is set either way.
    return radius > distance;
}

void CBrush::CheckFinite() const {
    if (!std::isfinite(GetRadius()) || !std::isfinite(GetPressure()))
        throw CEx("The brush's \"Radius\" and \"Pressure\" must be finite numbers.");
}

namespace {

void AppendBrush(CVal& params, const CVal& brush) {
    // The size is read before adding and becomes the suffix: with Brush0 to Brush2 present the
    // next is Brush3. This relies on touches being appended and not removed singly.
    const std::size_t n = params.GetTable("BrushStroke").Size();
    params.Add("BrushStroke.Brush" + std::to_string(n), CRef(brush.Clone()));
}

} // namespace

// A "BrushStroke" that is a false bool is replaced by Unfold and refused (bad type) by Optimize.
void CTaskUnfoldParams::AddBrushTouch(CVal& params, const CVal& brush) {
    if (!params.Enabled("BrushStroke")) {
        params.Remove("BrushStroke", false);
        params.Add("BrushStroke", CRef(VT_TABLE, none));
    }
    AppendBrush(params, brush);
}

void CTaskOptimizeParams::AddBrushTouch(CVal& params, const CVal& brush) {
    if (!params.Exists("BrushStroke"))
        params.Add("BrushStroke", CRef(VT_TABLE, none));
    AppendBrush(params, brush);
}

} // namespace NOMD
