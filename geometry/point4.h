/*
 * Stores four floats and builds the vector arithmetic on them as small inline functions. The
 * compound operators compute through the binary ones and assign the result back, and the length
 * functions rest on the dot product or repeat its sum in double. Normalize and FNormalize return a
 * new vector, while LengthUnify and Unify rescale the object in place. These two pairs also treat
 * a zero vector differently, so they are not interchangeable.
 */
#pragma once
// Four single-precision floats: homogeneous points, planes and colours with alpha.

#include "geometry/arith.h"
#include "geometry/color.h"
#include "geometry/point3.h"
#include "geometry/shapecore_export.h"

#include <cmath>

class SHAPECORE_EXPORT Point4 {
public:
    // Indexing and the pointer conversions step from x to the members after it, so the four floats
    // must stay adjacent and in this order.
    float x, y, z, w;

    // Point4 is still incomplete here, so the constants can only be declared; their values follow
    // the class.
    static const Point4 Origin;
    static const Point4 XAxis;
    static const Point4 YAxis;
    static const Point4 ZAxis;
    static const Point4 WAxis;

    constexpr Point4() : x(0), y(0), z(0), w(0) {}
    constexpr Point4(const Point3& p, float aw) : x(p.x), y(p.y), z(p.z), w(aw) {}
    // Casting inside the constructor lets brace lists mix ints, floats and doubles. Normalize
    // returns a list of doubles, which float parameters would reject as narrowing.
    template <shapecore::Arithmetic A, shapecore::Arithmetic B, shapecore::Arithmetic C,
              shapecore::Arithmetic D>
    constexpr Point4(A ax, B ay, C az, D aw)
        : x(static_cast<float>(ax)), y(static_cast<float>(ay)), z(static_cast<float>(az)),
          w(static_cast<float>(aw)) {}
    // Reads four consecutive floats with no null check.
    explicit Point4(const float* p) : x(p[0]), y(p[1]), z(p[2]), w(p[3]) {}
    constexpr Point4(const AColor& c) : x(c.r), y(c.g), z(c.b), w(c.a) {}

    // Valid indices are 0 to 3; no range check.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    // The pointer refers to this object's own storage, so writes through it change the vector, and
    // it must not outlive the object.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    Point4& Set(float ax, float ay, float az, float aw) {
        x = ax;
        y = ay;
        z = az;
        w = aw;
        return *this;
    }

    // Exact comparison: 0 equals -0, and a vector holding a NaN is unequal even to itself.
    constexpr bool operator==(const Point4& p) const { return x == p.x && y == p.y && z == p.z && w == p.w; }
    constexpr bool operator!=(const Point4& p) const { return !(*this == p); }
    // The bound is inclusive and applies to each component separately, not to the distance. A NaN
    // difference, as from two equal infinities, makes the result false.
    bool Equals(const Point4& p, float eps) const {
        return std::fabs(x - p.x) <= eps && std::fabs(y - p.y) <= eps && std::fabs(z - p.z) <= eps &&
               std::fabs(w - p.w) <= eps;
    }

    constexpr Point4 operator+(const Point4& p) const { return {x + p.x, y + p.y, z + p.z, w + p.w}; }
    constexpr Point4 operator-(const Point4& p) const { return {x - p.x, y - p.y, z - p.z, w - p.w}; }
    constexpr Point4 operator*(const Point4& p) const { return {x * p.x, y * p.y, z * p.z, w * p.w}; }
    // Has no substitute for zero divisors, unlike division by a float: 1/0 gives infinity and 0/0
    // gives NaN.
    constexpr Point4 operator/(const Point4& p) const { return {x / p.x, y / p.y, z / p.z, w / p.w}; }
    constexpr Point4 operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    // A divisor of exactly 0 is replaced by 1e-6 so the result stays finite.
    constexpr Point4 operator/(float f) const { return *this * (1.0f / (f == 0 ? 0.000001f : f)); }
    constexpr Point4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Point4 operator+() const { return *this; }

    Point4& operator+=(const Point4& p) { return *this = *this + p; }
    Point4& operator-=(const Point4& p) { return *this = *this - p; }
    Point4& operator*=(const Point4& p) { return *this = *this * p; }
    Point4& operator/=(const Point4& p) { return *this = *this / p; }
    // The scalar is added to w as well as to x, y and z.
    Point4& operator+=(float f) { return *this = *this + Point4(f, f, f, f); }
    Point4& operator-=(float f) { return *this = *this - Point4(f, f, f, f); }
    Point4& operator*=(float f) { return *this = *this * f; }
    Point4& operator/=(float f) { return *this = *this / f; }

    // w counts like the other components: (1, 2, 3, 1) with itself gives 1 + 4 + 9 + 1 = 15.
    constexpr float DotProd(const Point4& p) const { return x * p.x + y * p.y + z * p.z + w * p.w; }
    constexpr float operator%(const Point4& p) const { return DotProd(p); }

    // The float sum overflows to infinity once a component passes about 1.8e19, and Length and
    // FLength then return infinity too.
    constexpr float LengthSquared() const { return DotProd(*this); }
    // Single-precision sum of squares, square root in double.
    float Length() const { return static_cast<float>(std::sqrt(double(LengthSquared()))); }
    float FLength() const { return std::sqrt(LengthSquared()); }

    // Computed in double; a zero vector gives the x axis.
    Point4 Normalize() const {
        // Widening before squaring keeps the sum in range: 1e30 squared overflows a float but fits
        // a double.
        const double dx = x, dy = y, dz = z, dw = w;
        const double len = std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
        if (len == 0)
            return XAxis;
        const double inv = 1.0 / len;
        return {dx * inv, dy * inv, dz * inv, dw * inv};
    }
    // Computed in single precision; a zero vector gives the x axis.
    Point4 FNormalize() const {
        const float len = FLength();
        // Float squares can underflow, so this also catches tiny vectors: (0, 1e-30, 0, 0) gives
        // the x axis here but the y axis from Normalize.
        if (len == 0)
            return XAxis;
        return *this * (1.0f / len);
    }
    // Length in double; a zero vector stays zero. Returns the length before scaling.
    float LengthUnify() {
        const double dx = x, dy = y, dz = z, dw = w;
        const double len = std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
        // A NaN length fails this test too, leaving the components untouched.
        if (len > 0) {
            const double inv = 1.0 / len;
            Set(float(dx * inv), float(dy * inv), float(dz * inv), float(dw * inv));
        }
        return static_cast<float>(len);
    }
    Point4& Unify() {
        LengthUnify();
        return *this;
    }

    // Index of the largest / smallest absolute component; a tie goes to the lowest index.
    int MaxComponent() const {
        // For (1, -5, 5, 2) best moves from 0 to 1 and stays there, because 5 is not strictly
        // greater than 5.
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (std::fabs((*this)[i]) > std::fabs((*this)[best]))
                best = i;
        return best;
    }
    int MinComponent() const {
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (std::fabs((*this)[i]) < std::fabs((*this)[best]))
                best = i;
        return best;
    }
};

// The type is complete now, so the constants can be built at compile time; inline lets many source
// files include these definitions.
inline constexpr Point4 Point4::Origin{0, 0, 0, 0};
inline constexpr Point4 Point4::XAxis{1, 0, 0, 0};
inline constexpr Point4 Point4::YAxis{0, 1, 0, 0};
inline constexpr Point4 Point4::ZAxis{0, 0, 1, 0};
inline constexpr Point4 Point4::WAxis{0, 0, 0, 1};

constexpr Point4 operator*(float f, const Point4& p) {
    return p * f;
}

// The 4-vector orthogonal to a, b and c.
SHAPECORE_EXPORT Point4 CrossProd(const Point4& a, const Point4& b, const Point4& c);
