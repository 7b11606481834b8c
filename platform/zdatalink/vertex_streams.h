#pragma once
// What render geometry carries: the element codes of vertex streams (semantic in the high byte,
// data type in the low one) and the matrices handed to effects.

#include <array>

namespace ZarnSDK::Graphics {

enum VertexFieldSemantic : int { kVertexFieldPosition = 0, kVertexFieldNormal = 1, kVertexFieldTexture = 2 };
enum VertexFieldType : int { kVertexFieldFloat3 = 2 };

constexpr int VertexStreamCode(VertexFieldSemantic semantic, VertexFieldType type) {
    return (semantic << 8) | type;
}
constexpr VertexFieldSemantic SemanticOfStreamCode(int code) {
    return static_cast<VertexFieldSemantic>(code >> 8);
}

static_assert(VertexStreamCode(kVertexFieldPosition, kVertexFieldFloat3) == 2);
static_assert(VertexStreamCode(kVertexFieldNormal, kVertexFieldFloat3) == 258);
static_assert(VertexStreamCode(kVertexFieldTexture, kVertexFieldFloat3) == 514);

// Primitive types of render geometry.
inline constexpr int kPrimitiveTriangleList = 3;

// The matrices an effect can ask for by semantic.
enum class MatrixType { World, View, Projection, WorldViewProjection };

// A 4 by 4 matrix, column by column, for column vectors (p' = M p).
struct Matrix44 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix44 Identity() { return {}; }
    float& at(int row, int column) { return m[column * 4 + row]; }
    float at(int row, int column) const { return m[column * 4 + row]; }
    friend Matrix44 operator*(const Matrix44& a, const Matrix44& b) {
        Matrix44 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += a.at(i, k) * b.at(k, j);
                r.at(i, j) = sum;
            }
        return r;
    }
};

} // namespace ZarnSDK::Graphics
