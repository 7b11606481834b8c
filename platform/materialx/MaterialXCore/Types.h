/*
 * One template supplies storage, comparison, iteration and componentwise arithmetic, and each
 * concrete class adds its constructor from named components. The operators hand a lambda to apply,
 * which runs it over both operands and returns the derived type. Vectors and colours of equal size
 * therefore stay distinct types that do not mix in arithmetic.
 */
#pragma once
// Fixed-size vector and colour value types.

#include <MaterialXCore/Library.h>

#include <array>
#include <cstddef>

namespace MaterialX {

// V is the class that derives from this template. It must be default constructible and
// constructible from one S, because apply and the scalar operators create V objects.
template <class V, class S, size_t N>
class VectorN {
public:
    using Iterator = typename std::array<S, N>::iterator;
    using ConstIterator = typename std::array<S, N>::const_iterator;

    VectorN() : arr_{} {}
    explicit VectorN(S s) { arr_.fill(s); }
    explicit VectorN(const std::array<S, N>& arr) : arr_(arr) {}

    bool operator==(const V& rhs) const { return arr_ == rhs.arr_; }
    bool operator!=(const V& rhs) const { return arr_ != rhs.arr_; }

    // at() checks the index: i >= N throws std::out_of_range.
    S& operator[](size_t i) { return arr_.at(i); }
    const S& operator[](size_t i) const { return arr_.at(i); }

    V operator+(const V& rhs) const {
        return apply(rhs, [](S a, S b) { return a + b; });
    }
    V operator-(const V& rhs) const {
        return apply(rhs, [](S a, S b) { return a - b; });
    }
    V operator*(const V& rhs) const {
        return apply(rhs, [](S a, S b) { return a * b; });
    }
    V operator/(const V& rhs) const {
        return apply(rhs, [](S a, S b) { return a / b; });
    }
    // The scalar is spread over a whole vector first: (1, 2) * 3 becomes (1, 2) * (3, 3) and gives
    // (3, 6).
    V operator*(S s) const {
        return apply(V(s), [](S a, S b) { return a * b; });
    }
    V operator/(S s) const {
        return apply(V(s), [](S a, S b) { return a / b; });
    }
    V operator-() const {
        // The zero vector only fills the second operand, which the lambda ignores.
        return apply(V(S(0)), [](S a, S) { return -a; });
    }

    Iterator begin() { return arr_.begin(); }
    Iterator end() { return arr_.end(); }
    ConstIterator begin() const { return arr_.begin(); }
    ConstIterator end() const { return arr_.end(); }
    const S* data() const { return arr_.data(); }

    static constexpr size_t numElements() { return N; }

protected:
    template <class F>
    V apply(const V& rhs, F f) const {
        V res;
        for (size_t i = 0; i < N; ++i)
            res.arr_[i] = f(arr_[i], rhs.arr_[i]);
        return res;
    }

    std::array<S, N> arr_;
};

class Vector2 : public VectorN<Vector2, float, 2> {
public:
    using VectorN::VectorN;
    // Default constructors are not inherited, and the constructor below suppresses the implicit
    // one, so it is asked for explicitly.
    Vector2() = default;
    Vector2(float x, float y) : VectorN({x, y}) {}
};

class Vector3 : public VectorN<Vector3, float, 3> {
public:
    using VectorN::VectorN;
    Vector3() = default;
    Vector3(float x, float y, float z) : VectorN({x, y, z}) {}
};

class Vector4 : public VectorN<Vector4, float, 4> {
public:
    using VectorN::VectorN;
    Vector4() = default;
    Vector4(float x, float y, float z, float w) : VectorN({x, y, z, w}) {}
};

// Same storage as Vector3, but a separate type, so that its values can carry the type name
// "color3".
class Color3 : public VectorN<Color3, float, 3> {
public:
    using VectorN::VectorN;
    Color3() = default;
    Color3(float r, float g, float b) : VectorN({r, g, b}) {}
};

class Color4 : public VectorN<Color4, float, 4> {
public:
    using VectorN::VectorN;
    Color4() = default;
    Color4(float r, float g, float b, float a) : VectorN({r, g, b, a}) {}
};

} // namespace MaterialX
