#pragma once
// Linear float colours; a packed 32-bit colour has red in its low byte.

#include "geometry/arith.h"
#include "geometry/realpixel.h"
#include "geometry/shapecore_export.h"

#include <algorithm>

class AColor;

class SHAPECORE_EXPORT Color {
public:
    float r, g, b;

    constexpr Color() : r(0), g(0), b(0) {}
    template <shapecore::Arithmetic R, shapecore::Arithmetic G, shapecore::Arithmetic B>
    constexpr Color(R ar, G ag, B ab)
        : r(static_cast<float>(ar)), g(static_cast<float>(ag)), b(static_cast<float>(ab)) {}
    explicit constexpr Color(unsigned int c)
        : r(float(c & 0xFF) / 255.0f), g(float((c >> 8) & 0xFF) / 255.0f),
          b(float((c >> 16) & 0xFF) / 255.0f) {}
    constexpr Color(const AColor& c);
    Color(const RealPixel& p) { ExpandRealPixel(p, r, g, b); }
    operator RealPixel() const { return MakeRealPixel(r, g, b); }

    constexpr bool operator==(const Color& c) const { return r == c.r && g == c.g && b == c.b; }
    constexpr bool operator!=(const Color& c) const { return !(*this == c); }

    void ClampMax() { r = std::min(r, 1.0f), g = std::min(g, 1.0f), b = std::min(b, 1.0f); }
    void ClampMin() { r = std::max(r, 0.0f), g = std::max(g, 0.0f), b = std::max(b, 0.0f); }
    void ClampMinMax() {
        ClampMin();
        ClampMax();
    }

    // The black-body colour of a temperature, scaled to the given luminance, in linear sRGB. A
    // temperature of exactly 0 means 6500 K and an intensity of exactly 0 means 1.
    static Color FromKelvinTemperature(float kelvin, float intensity);
    // The temperature whose black-body colour of intensity 1 lies nearest this colour.
    float FindClosestMatchingKelvinTemperature() const;
};

class SHAPECORE_EXPORT AColor {
public:
    float r, g, b, a;

    constexpr AColor() : r(0), g(0), b(0), a(0) {}
    template <shapecore::Arithmetic R, shapecore::Arithmetic G, shapecore::Arithmetic B,
              shapecore::Arithmetic A>
    constexpr AColor(R ar, G ag, B ab, A aa)
        : r(static_cast<float>(ar)), g(static_cast<float>(ag)), b(static_cast<float>(ab)),
          a(static_cast<float>(aa)) {}
    // Bits 24 to 31 of the packed colour are ignored; alpha comes from the argument.
    constexpr AColor(unsigned int c, float alpha) : AColor(Color(c).r, Color(c).g, Color(c).b, alpha) {}

    constexpr bool operator==(const AColor& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator!=(const AColor& c) const { return !(*this == c); }

    // Alpha included.
    void ClampMax() {
        r = std::min(r, 1.0f), g = std::min(g, 1.0f), b = std::min(b, 1.0f), a = std::min(a, 1.0f);
    }
    void ClampMin() {
        r = std::max(r, 0.0f), g = std::max(g, 0.0f), b = std::max(b, 0.0f), a = std::max(a, 0.0f);
    }
    void ClampMinMax() {
        ClampMin();
        ClampMax();
    }
};

constexpr Color::Color(const AColor& c) : r(c.r), g(c.g), b(c.b) {}

// Index of the largest / smallest component; ties go to the lower index.
inline int MaxComponent(const Color& c) {
    return c.r >= c.g ? (c.r >= c.b ? 0 : 2) : (c.g >= c.b ? 1 : 2);
}
inline int MinComponent(const Color& c) {
    return c.r <= c.g ? (c.r <= c.b ? 0 : 2) : (c.g <= c.b ? 1 : 2);
}
inline float MaxVal(const Color& c) {
    return std::max({c.r, c.g, c.b});
}
inline float MinVal(const Color& c) {
    return std::min({c.r, c.g, c.b});
}
