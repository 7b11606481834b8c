/*
 * Converts length units and does the vector and matrix arithmetic for placing geometry. Transf
 * gathers optional rotation, translation and scale and turns them into a Matrix3d, which can then
 * be chained with others or applied to points. Matrix3d treats points as column vectors, so
 * translation sits in column 3, while Matrix holds the rotated axes in rows; ToMatrix3d bridges
 * the two.
 */
#include "platform/qvx/api/geometry_math.h"

#include <cmath>

namespace QVX {

// The factor between two units is a quotient: inch to millimetre is 0.0254 / 0.001 = 25.4. Units
// not listed give 0.0, so check for that before dividing.
double MetresPerUnit(UnitTypeEnum unit) {
    switch (unit) {
    case kKilometer:
        return 1000.0;
    case kMeter:
        return 1.0;
    case kCentimeter:
        return 0.01;
    case kMillimeter:
        return 0.001;
    case kNanometer:
        return 1e-9;
    case kInch:
        return 0.0254;
    case kFoot:
        return 0.3048;
    case kYard:
        return 0.9144;
    case kMile:
        return 1609.344;
    default:
        return 0.0;
    }
}

double Vector::Length() const {
    return std::sqrt(x * x + y * y + z * z);
}

Vector Vector::Cross(const Vector& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
}

Vector Vector::Orthogonal() const {
    // Cross with the world axis least aligned with this vector.
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    // The chosen axis cannot be parallel to a nonzero vector, so the cross product does not
    // vanish. Ties take the earlier axis: (0, 0, 5) picks X, crosses to (0, 5, 0) and ends as (0,
    // 1, 0).
    const Vector axis = ax <= ay && ax <= az ? Vector(1, 0, 0) : ay <= az ? Vector(0, 1, 0) : Vector(0, 0, 1);
    Vector v = Cross(axis);
    MathUtil::Normalize(v.x, v.y, v.z);
    return v;
}

UnitVector::UnitVector(double x, double y, double z) : m_v(x, y, z) {
    MathUtil::Normalize(m_v.x, m_v.y, m_v.z);
}

Matrix::Matrix() : m_m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}

void Matrix::SetRows(const Vector& r0, const Vector& r1, const Vector& r2) {
    const Vector rows[3] = {r0, r1, r2};
    for (int r = 0; r < 3; ++r) {
        m_m[r][0] = rows[r].x;
        m_m[r][1] = rows[r].y;
        m_m[r][2] = rows[r].z;
    }
}

Transf::Transf(const Matrix& rotation, const Vector& translation, double scale, bool hasRotation,
               bool hasTranslation, bool hasScale)
    : m_rotation(rotation), m_translation(translation), m_scale(scale), m_hasRotation(hasRotation),
      m_hasTranslation(hasTranslation), m_hasScale(hasScale) {}

Matrix3d Transf::ToMatrix3d() const {
    // Row k of the rotation is where source axis k goes, so it becomes column k of a matrix
    // that maps column vectors.
    Matrix3d m;
    const double s = m_hasScale ? m_scale : 1.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const double rot = m_hasRotation ? m_rotation.Element(c, r) : (r == c ? 1.0 : 0.0);
            // Scale touches only the 3 x 3 part; the translation below is stored unscaled.
            m.SetElement(r, c, rot * s);
        }
    }
    if (m_hasTranslation) {
        m.SetElement(0, 3, m_translation.x);
        m.SetElement(1, 3, m_translation.y);
        m.SetElement(2, 3, m_translation.z);
    }
    return m;
}

Matrix3d::Matrix3d() : m_m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}

Matrix3d::Matrix3d(const double rowMajor[16]) {
    for (int i = 0; i < 16; ++i)
        m_m[i / 4][i % 4] = rowMajor[i];
}

Matrix3d::Matrix3d(const std::array<double, 16>& rowMajor) : Matrix3d(rowMajor.data()) {}

void Matrix3d::SetHomogeneousTransf(const double m[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m_m[r][c] = m[r][c];
}

// Computes then * this, since the matrix applied last stands on the left. Moving x by 1 and then
// scaling by 2 puts 2 * 1 = 2 in element (0, 3); in the opposite order it would be 1.
Matrix3d Matrix3d::Transform(const Matrix3d& then) const {
    Matrix3d result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += then.m_m[r][k] * m_m[k][c];
            result.m_m[r][c] = sum;
        }
    }
    return result;
}

bool Matrix3d::IsIdentity() const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!MathUtil::IsEqual(m_m[r][c], r == c ? 1.0 : 0.0))
                return false;
    return true;
}

// Reads only the top three rows and does not divide by w, so it suits affine matrices.
Vector Matrix3d::TransformPoint(const Vector& p) const {
    return {m_m[0][0] * p.x + m_m[0][1] * p.y + m_m[0][2] * p.z + m_m[0][3],
            m_m[1][0] * p.x + m_m[1][1] * p.y + m_m[1][2] * p.z + m_m[1][3],
            m_m[2][0] * p.x + m_m[2][1] * p.y + m_m[2][2] * p.z + m_m[2][3]};
}

// From metres to millimetres, factor 1000 turns an offset of 0.5 into 500; the 3 x 3 part carries
// no length unit and stays.
void Matrix3d::ScaleTranslation(double factor) {
    for (int r = 0; r < 3; ++r)
        m_m[r][3] *= factor;
}

// Exact comparison, unlike IsIdentity, which accepts differences up to 1e-12 per element.
bool operator==(const Matrix3d& a, const Matrix3d& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m_m[r][c] != b.m_m[r][c])
                return false;
    return true;
}

} // namespace QVX
