/*
 * Declares a base class that stores the components and overrides the script operations, plus three
 * subclasses that add only a constructor fixing the dimension and class tag. C++ code that knows
 * the size builds a subclass directly; code that has the size as a number calls make_point.
 */
#pragma once
// Points: [x, y], [x, y, z] and [x, y, z, w] of single-precision components, with their x/y/z/w
// properties, indexing from 1 and arithmetic with points and numbers.

#include "geometry/point2.h"
#include "geometry/point3.h"
#include "geometry/point4.h"
#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value_core.h"

class ZARNSCRPT_EXPORT PointValue : public Value {
public:
    int dimension() const { return dimension_; }
    // Here i counts from 0, unlike in scripts, and isn't checked, so callers keep it below
    // dimension().
    float component(int i) const { return v_[i]; }

    Point2 to_point2() override;
    Point3 to_point3() override;
    Point4 to_point4() override;
    void sprin1(CharStream* s) override;
    Value* get_property(Value** arg_list, int count) override;
    Value* set_property(Value** arg_list, int count) override;
    Value* getPropNames_vf(Value** arg_list, int count) override;
    Value* get_vf(Value** arg_list, int count) override;
    Value* put_vf(Value** arg_list, int count) override;
    Value* plus_vf(Value** arg_list, int count) override;
    Value* minus_vf(Value** arg_list, int count) override;
    Value* times_vf(Value** arg_list, int count) override;
    Value* div_vf(Value** arg_list, int count) override;
    Value* uminus_vf(Value** arg_list, int count) override;
    Value* eq_vf(Value** arg_list, int count) override;
    Value* ne_vf(Value** arg_list, int count) override;

protected:
    // Protected so that tag and dimension come paired from a subclass; v must hold at least
    // dimension floats.
    PointValue(ClassTag tag, int dimension, const float* v);

private:
    template <class Op>
    Value* Combine(Value* other, Op op, const MCHAR* generic);

    // Set once by the constructor; no method changes it.
    int dimension_;
    // Places from dimension_ upward stay zero, as writes are limited to indexes below it.
    float v_[4] = {0, 0, 0, 0};
};

class ZARNSCRPT_EXPORT Point2Value : public PointValue {
public:
    explicit Point2Value(const Point2& p);
};

class ZARNSCRPT_EXPORT Point3Value : public PointValue {
public:
    explicit Point3Value(const Point3& p);
};

class ZARNSCRPT_EXPORT Point4Value : public PointValue {
public:
    explicit Point4Value(const Point4& p);
};

// A point of 2, 3 or 4 components.
ZARNSCRPT_EXPORT Value* make_point(int dimension, const float* v);
