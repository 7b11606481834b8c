#pragma once
// Linear float colours; a packed 32-bit colour has red in its low byte.

#include "geometry/arith.h"
#include "platform/zarnutil/exports.h"

class AColor;

class ZARN_EXPORT Color {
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

    constexpr bool operator==(const Color& c) const { return r == c.r && g == c.g && b == c.b; }
    constexpr bool operator!=(const Color& c) const { return !(*this == c); }
};

class ZARN_EXPORT AColor {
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
};

constexpr Color::Color(const AColor& c) : r(c.r), g(c.g), b(c.b) {}
