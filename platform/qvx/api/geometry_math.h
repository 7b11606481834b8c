#pragma once
// Vectors, matrices, colours and mesh values of the framework, all in double precision.

#include "platform/qvx/api/enums.h"
#include "platform/qvx/api/export.h"

#include <array>
#include <cmath>
#include <compare>

namespace QVX {

class QVX_API MathUtil {
public:
    static constexpr double kPI = 3.14159265358979323846;
    // Degrees per radian: angles the kit gives in radians are multiplied by it for the data interfaces.
    static constexpr double kRADIANRATIO = 180.0 / kPI;
    static constexpr double kZEROTOLERANCE = 1e-12;

    static bool IsEqual(double a, double b, double tolerance = kZEROTOLERANCE) {
        return std::fabs(a - b) <= tolerance;
    }
    // Scales to unit length in place; a zero vector stays zero.
    // Inline: mesh writers normalise every normal through it.
    static void Normalize(double& x, double& y, double& z) {
        const double length = std::sqrt(x * x + y * y + z * z);
        if (length > 0 && std::isfinite(length)) {
            x /= length;
            y /= length;
            z /= length;
        }
    }
};

struct QVX_API Vector {
    double x = 0, y = 0, z = 0;

    Vector() = default;
    Vector(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    double Length() const;
    Vector Cross(const Vector& other) const;
    double Dot(const Vector& other) const { return x * other.x + y * other.y + z * other.z; }
    // A unit vector perpendicular to this one (the null vector for a null vector).
    Vector Orthogonal() const;

    friend Vector operator+(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector operator-(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector operator*(const Vector& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(const Vector&, const Vector&) = default;
};

// A direction of unit length, or the null vector when none was given.
class QVX_API UnitVector {
public:
    UnitVector() = default;
    UnitVector(double x, double y, double z); // normalised
    bool IsNullUnitvec() const { return m_v.x == 0 && m_v.y == 0 && m_v.z == 0; }
    double X() const { return m_v.x; }
    double Y() const { return m_v.y; }
    double Z() const { return m_v.z; }
    Vector AsVector() const { return m_v; }

private:
    Vector m_v;
};

// 3 x 3 rotation/scale part.
class QVX_API Matrix {
public:
    Matrix(); // identity
    void SetRows(const Vector& row0, const Vector& row1, const Vector& row2);
    double Element(int row, int column) const { return m_m[row][column]; }

private:
    double m_m[3][3];
};

class Matrix3d;

// Rotation, translation and uniform scale, in the form a 4 x 4 matrix is built from.
class QVX_API Transf {
public:
    // The flags say which parts are present: rotation, translation, scale.
    Transf(const Matrix& rotation, const Vector& translation, double scale, bool hasRotation,
           bool hasTranslation, bool hasScale);
    Matrix3d ToMatrix3d() const;

private:
    Matrix m_rotation;
    Vector m_translation;
    double m_scale;
    bool m_hasRotation, m_hasTranslation, m_hasScale;
};

// A 4 x 4 homogeneous matrix that maps column vectors: p' = M p. The default is the identity.
class QVX_API Matrix3d {
public:
    Matrix3d();
    // 16 values in row-major order.
    explicit Matrix3d(const double rowMajor[16]);
    explicit Matrix3d(const std::array<double, 16>& rowMajor);

    void SetHomogeneousTransf(const double m[4][4]);
    // The matrix that maps a point first by this matrix and then by `then`.
    Matrix3d Transform(const Matrix3d& then) const;

    bool IsIdentity() const;
    int RowDimension() const { return 4; }
    int ColDimension() const { return 4; }
    double Element(int row, int column) const { return m_m[row][column]; }
    void SetElement(int row, int column, double value) { m_m[row][column] = value; }

    Vector TransformPoint(const Vector& p) const;
    // Multiplies the translation column by `factor`: the matrix in another length unit.
    void ScaleTranslation(double factor);

    friend bool operator==(const Matrix3d& a, const Matrix3d& b);

private:
    double m_m[4][4];
};

// An RGBA colour with components as fractions of one.
class QVX_API Color {
public:
    Color() = default;
    void SetFractionalRGB(double r, double g, double b) {
        m_r = r;
        m_g = g;
        m_b = b;
    }
    void SetFractionalRGBA(double r, double g, double b, double a) {
        SetFractionalRGB(r, g, b);
        m_a = a;
    }
    double FractionRed() const { return m_r; }
    double FractionGreen() const { return m_g; }
    double FractionBlue() const { return m_b; }
    double FractionAlpha() const { return m_a; }
    friend bool operator==(const Color&, const Color&) = default;

private:
    double m_r = 0, m_g = 0, m_b = 0, m_a = 1;
};

struct QVX_API PolygonVertex {
    double x = 0, y = 0, z = 0;
    PolygonVertex() = default;
    PolygonVertex(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    friend bool operator==(const PolygonVertex&, const PolygonVertex&) = default;
};

// Ordered componentwise (x, then y, then z), so normals can key ordered maps.
struct QVX_API Normal {
    double x = 0, y = 0, z = 0;
    Normal() = default;
    Normal(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    friend bool operator==(const Normal&, const Normal&) = default;
    friend auto operator<=>(const Normal&, const Normal&) = default;
};

struct QVX_API MeshTextureVertex2D {
    double u = 0, v = 0;
    MeshTextureVertex2D() = default;
    MeshTextureVertex2D(double u_, double v_) : u(u_), v(v_) {}
    friend bool operator==(const MeshTextureVertex2D&, const MeshTextureVertex2D&) = default;
};

struct QVX_API MeshTextureVertex3D {
    double u = 0, v = 0, w = 0;
    friend bool operator==(const MeshTextureVertex3D&, const MeshTextureVertex3D&) = default;
};

// A parameter interval of a curve.
struct QVX_API Interval {
    double min = 0, max = 0;
};

// A parameter rectangle of a surface.
struct QVX_API ParameterBox {
    Interval u, v;
};

} // namespace QVX
