/*
 * Supplies three floats with componentwise arithmetic, dot and cross products, lengths and
 * normalisation. Compound operators assign the result of the value-returning ones. The normalising
 * methods differ in precision and in what a zero vector becomes: Normalize and FNormalize return
 * the x axis, while LengthUnify and Unify leave zero alone, so the choice matters to callers that
 * may pass an empty direction.
 */
#pragma once
// Three single-precision floats: the system's positions, directions and matrix rows.

#include "geometry/arith.h"
#include "geometry/color.h"
#include "geometry/point2.h"
#include "geometry/shapecore_export.h"

#include <cmath>

// A declaration is enough here, as Point4 is only taken by reference.
class Point4;

class SHAPECORE_EXPORT Point3 {
public:
    float x, y, z;

    static const Point3 Origin;
    static const Point3 XAxis;
    static const Point3 YAxis;
    static const Point3 ZAxis;

    constexpr Point3() : x(0), y(0), z(0) {}
    // Also the place where double results are narrowed to float, as when Normalize returns its
    // three products.
    template <shapecore::Arithmetic A, shapecore::Arithmetic B, shapecore::Arithmetic C>
    constexpr Point3(A ax, B ay, C az)
        : x(static_cast<float>(ax)), y(static_cast<float>(ay)), z(static_cast<float>(az)) {}
    // p must point to at least three readable floats.
    explicit Point3(const float* p) : x(p[0]), y(p[1]), z(p[2]) {}
    // The colour members are taken over as they are, without rescaling or clamping.
    constexpr Point3(const Color& c) : x(c.r), y(c.g), z(c.b) {}
    constexpr Point3(const AColor& c) : x(c.r), y(c.g), z(c.b) {}
    Point3(const Point4& p);

    // Valid indices are 0 to 2; no range check.
    float& operator[](int i) { return (&x)[i]; }
    // Steps through memory from x, so it depends on the three floats lying side by side; Point2
    // picks its member by a test instead.
    const float& operator[](int i) const { return (&x)[i]; }
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    constexpr Point2 XY() const { return {x, y}; }
    Point3& Set(float ax, float ay, float az) {
        x = ax;
        y = ay;
        z = az;
        return *this;
    }

    constexpr bool operator==(const Point3& p) const { return x == p.x && y == p.y && z == p.z; }
    constexpr bool operator!=(const Point3& p) const { return !(*this == p); }
    // Compares axis by axis, so the tolerance is a box and not a sphere: with eps 1, (1, 1, 1)
    // equals the origin although it lies about 1.73 away.
    bool Equals(const Point3& p, float eps) const {
        return std::fabs(x - p.x) <= eps && std::fabs(y - p.y) <= eps && std::fabs(z - p.z) <= eps;
    }

    constexpr Point3 operator+(const Point3& p) const { return {x + p.x, y + p.y, z + p.z}; }
    constexpr Point3 operator-(const Point3& p) const { return {x - p.x, y - p.y, z - p.z}; }
    constexpr Point3 operator*(const Point3& p) const { return {x * p.x, y * p.y, z * p.z}; }
    constexpr Point3 operator/(const Point3& p) const { return {x / p.x, y / p.y, z / p.z}; }
    constexpr Point3 operator*(float f) const { return {x * f, y * f, z * f}; }
    // Multiplies by the reciprocal; no test for zero.
    constexpr Point3 operator/(float f) const { return *this * (1.0f / f); }
    constexpr Point3 operator-() const { return {-x, -y, -z}; }
    constexpr Point3 operator+() const { return *this; }

    Point3& operator+=(const Point3& p) { return *this = *this + p; }
    Point3& operator-=(const Point3& p) { return *this = *this - p; }
    Point3& operator*=(const Point3& p) { return *this = *this * p; }
    Point3& operator/=(const Point3& p) { return *this = *this / p; }
    Point3& operator+=(float f) { return *this = *this + Point3(f, f, f); }
    Point3& operator-=(float f) { return *this = *this - Point3(f, f, f); }
    Point3& operator*=(float f) { return *this = *this * f; }
    Point3& operator/=(float f) { return *this = *this / f; }

    constexpr float DotProd(const Point3& p) const { return x * p.x + y * p.y + z * p.z; }
    constexpr float operator%(const Point3& p) const { return DotProd(p); }
    // Order matters, since swapping the operands negates the result. XAxis ^ YAxis gives (0, 0,
    // 1), the z axis.
    constexpr Point3 CrossProd(const Point3& p) const {
        return {y * p.z - z * p.y, z * p.x - x * p.z, x * p.y - y * p.x};
    }
    // The operator keeps its low C++ precedence, below +, - and ==, so a cross product within a
    // larger expression needs parentheses.
    constexpr Point3 operator^(const Point3& p) const { return CrossProd(p); }

    constexpr float LengthSquared() const { return DotProd(*this); }
    // Single-precision sum of squares, square root in double.
    float Length() const { return static_cast<float>(std::sqrt(double(LengthSquared()))); }
    // Like Length, this squares in float, so components near 1e20 give infinity. Normalize and
    // LengthUnify widen to double first and do not have that limit.
    float FLength() const { return std::sqrt(LengthSquared()); }

    // Computed in double; a zero vector gives the x axis.
    Point3 Normalize() const {
        const double dx = x, dy = y, dz = z;
        const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Tested before the reciprocal, which would be infinite for a zero vector. Callers that
        // must notice a zero vector can use LengthUnify and check for a returned 0.
        if (len == 0)
            return XAxis;
        const double inv = 1.0 / len;
        return {dx * inv, dy * inv, dz * inv};
    }
    // Computed in single precision; a zero vector gives the x axis.
    Point3 FNormalize() const {
        // The squares are formed in float, so a tiny non-zero vector whose squares underflow also
        // ends up as the x axis.
        const float len = FLength();
        if (len == 0)
            return XAxis;
        return *this * (1.0f / len);
    }
    // Length in double; a zero vector stays zero. Returns the length before scaling.
    float LengthUnify() {
        const double dx = x, dy = y, dz = z;
        const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // (0, 3, 4) returns 5 and becomes (0, 0.6, 0.8). A NaN length fails this test as well,
        // leaving the components untouched.
        if (len > 0) {
            const double inv = 1.0 / len;
            Set(float(dx * inv), float(dy * inv), float(dz * inv));
        }
        return static_cast<float>(len);
    }
    Point3& Unify() {
        LengthUnify();
        return *this;
    }

    // Index of the largest / smallest absolute component; a tie goes to the lowest index.
    int MaxComponent() const {
        // Only a strictly larger value replaces the current best, so (-3, 3, 1) gives 0.
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs((*this)[i]) > std::fabs((*this)[best]))
                best = i;
        return best;
    }
    int MinComponent() const {
        // Strict again: (2, 1, -1) gives 1, the first of the two equal magnitudes.
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs((*this)[i]) < std::fabs((*this)[best]))
                best = i;
        return best;
    }
};

// Defined after the class because a constexpr object needs the complete type.
inline constexpr Point3 Point3::Origin{0, 0, 0};
inline constexpr Point3 Point3::XAxis{1, 0, 0};
inline constexpr Point3 Point3::YAxis{0, 1, 0};
inline constexpr Point3 Point3::ZAxis{0, 0, 1};

constexpr Point3 operator*(float f, const Point3& p) {
    return p * f;
}
