#pragma once
// Animation controllers: a value over time that a parameter or a custom attribute hands to a
// controller object. The keyed controllers hold one value or keys, as parameters do.

#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "platform/zkernel/animatable.h"
#include "platform/zkernel/animate.h"
#include "platform/zkernel/track.h"
#include "platform/zkernel/zkernel_export.h"

#include <type_traits>

// Super class ids of the controller kinds.
inline constexpr SClass_ID CTRL_FLOAT_CLASS_ID = 0x9003;
inline constexpr SClass_ID CTRL_POINT3_CLASS_ID = 0x9005;
inline constexpr SClass_ID CTRL_MATRIX3_CLASS_ID = 0x9008;

// Matrices hold keys as whole values: between two keys the earlier one holds.
template <>
struct TrackTraits<Matrix3> {
    static Matrix3 Interpolate(const Matrix3& a, const Matrix3&, double) { return a; }
};

enum GetSetMethod { CTRL_RELATIVE = 0, CTRL_ABSOLUTE = 1 };

class ZKERNEL_EXPORT Control : public ReferenceTarget {
public:
    // Writes the value at `t` into `val` (a float, a Point3 or a Matrix3, by the controller's kind);
    // `valid` is narrowed to the times it holds. A relative read of a matrix controller applies the
    // value to the matrix `val` holds.
    virtual void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method = CTRL_ABSOLUTE) = 0;
    // A key at `t` while animate mode is on, else the one value.
    virtual void SetValue(TimeValue t, const void* val, GetSetMethod method = CTRL_ABSOLUTE) = 0;
    virtual BOOL IsAnimated() = 0;
    // Controllers answer I_CONTROLLER with themselves.
    void* GetInterface(ULONG id) override;
    using ReferenceTarget::GetInterface;
};

// A controller of keys of one value type.
template <class V, SClass_ID SuperClass>
class KeyControl : public Control {
public:
    explicit KeyControl(V value = V()) : track_(value) {}
    SClass_ID SuperClassID() override { return SuperClass; }
    Class_ID ClassID() override { return Class_ID(0x2007, SuperClass); }

    void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method = CTRL_ABSOLUTE) override {
        const V v = track_.Get(t, &valid);
        if constexpr (std::is_same_v<V, Matrix3>) {
            auto* m = static_cast<Matrix3*>(val);
            *m = method == CTRL_RELATIVE ? v * *m : v;
        } else {
            *static_cast<V*>(val) = method == CTRL_RELATIVE ? *static_cast<V*>(val) + v : v;
        }
    }
    void SetValue(TimeValue t, const void* val, GetSetMethod = CTRL_ABSOLUTE) override {
        track_.Set(t, *static_cast<const V*>(val), ::Animating());
    }
    // A key at `t`, whatever the animate mode; or one value, without keys.
    void SetKey(TimeValue t, const V& v) { track_.Set(t, v, true); }
    void SetConstant(const V& v) { track_.Set(0, v, false); }
    BOOL IsAnimated() override { return track_.IsAnimated() ? TRUE : FALSE; }
    ReferenceTarget* Clone() override { return new KeyControl(*this); }

private:
    KeyControl(const KeyControl& other) : Control(), track_(other.track_) {}
    Track<V> track_;
};

using FloatKeyControl = KeyControl<float, CTRL_FLOAT_CLASS_ID>;
using Point3KeyControl = KeyControl<Point3, CTRL_POINT3_CLASS_ID>;
using MatrixKeyControl = KeyControl<Matrix3, CTRL_MATRIX3_CLASS_ID>;
