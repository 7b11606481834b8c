/*
 * Implements script points of two, three or four components on one base class that keeps them in a
 * four-float array. Property access by axis name and get or put by index reach the same array, and
 * writes change the point in place, so other holders of the object see them. Arithmetic leaves its
 * operands alone: it fills a scratch array and passes it to make_point, which picks the subclass
 * from the dimension. What the point can't handle itself goes to the Value base class or throws.
 */
#include "platform/ZARNScrpt/points.h"

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/zarnutil/textcase.h"

#include <functional>

namespace {

constexpr const MCHAR* kAxes[4] = {u"x", u"y", u"z", u"w"};

// The component a property name stands for, or -1.
int AxisOf(Value* name, int dimension) {
    // The tag has to be tested before the cast to Name below, and a null name is answered with -1
    // too.
    if (!name || name->tag != &Name_class)
        return -1;
    // Stopping at the dimension keeps z and w from naming anything on a smaller point: z gives 2
    // on a three-component point but -1 on a two-component one.
    for (int i = 0; i < dimension; ++i)
        if (ZarnSDK::Util::EqualsNoCase(static_cast<Name*>(name)->text().str(), kAxes[i]))
            return i;
    return -1;
}

// Has to agree with make_point on which class goes with which dimension, since Combine recognises
// a matching operand by this tag.
ClassTag TagOf(int dimension) {
    return dimension == 2 ? &Point2Value_class : dimension == 3 ? &Point3Value_class : &Point4Value_class;
}

} // namespace

PointValue::PointValue(ClassTag tag, int dimension, const float* v) : Value(tag), dimension_(dimension) {
    for (int i = 0; i < dimension; ++i)
        v_[i] = v[i];
}

// The base constructor reads on from the address of x, so the components must lie one after
// another in memory in x, y, z, w order.
Point2Value::Point2Value(const Point2& p) : PointValue(&Point2Value_class, 2, &p.x) {}
Point3Value::Point3Value(const Point3& p) : PointValue(&Point3Value_class, 3, &p.x) {}
Point4Value::Point4Value(const Point4& p) : PointValue(&Point4Value_class, 4, &p.x) {}

// Reads as many floats as the dimension asks for. A dimension other than 2 or 3 takes the last
// branch, so v must then hold four.
Value* make_point(int dimension, const float* v) {
    switch (dimension) {
    case 2:
        return new Point2Value(Point2(v[0], v[1]));
    case 3:
        return new Point3Value(Point3(v[0], v[1], v[2]));
    default:
        return new Point4Value(Point4(v[0], v[1], v[2], v[3]));
    }
}

Point2 PointValue::to_point2() {
    // A point of another size isn't cut down or padded here; the base class decides what such a
    // conversion does.
    if (dimension_ != 2)
        return Value::to_point2();
    return Point2(v_[0], v_[1]);
}

Point3 PointValue::to_point3() {
    if (dimension_ != 3)
        return Value::to_point3();
    return Point3(v_[0], v_[1], v_[2]);
}

Point4 PointValue::to_point4() {
    if (dimension_ != 4)
        return Value::to_point4();
    return Point4(v_[0], v_[1], v_[2], v_[3]);
}

void PointValue::sprin1(CharStream* s) {
    s->puts(u"[");
    for (int i = 0; i < dimension_; ++i) {
        if (i)
            s->puts(u",");
        // A temporary Float does the printing, so components look the same as script floats do on
        // their own.
        Float(v_[i]).sprin1(s);
    }
    s->puts(u"]");
}

Value* PointValue::get_property(Value** arg_list, int count) {
    const int axis = AxisOf(arg_list[0], dimension_);
    if (axis >= 0)
        return Float::intern(v_[axis]);
    return Value::get_property(arg_list, count);
}

Value* PointValue::set_property(Value** arg_list, int count) {
    // The value comes first and the property name second, the reverse of what one might expect;
    // with fewer than two arguments there is no name to look at.
    const int axis = count >= 2 ? AxisOf(arg_list[1], dimension_) : -1;
    if (axis < 0)
        return Value::set_property(arg_list, count);
    v_[axis] = arg_list[0]->to_float();
    // The answer is the value that was assigned, not the point.
    return arg_list[0];
}

Value* PointValue::getPropNames_vf(Value**, int) {
    auto* names = new Array(dimension_);
    for (int i = 0; i < dimension_; ++i)
        names->append(Name::intern(kAxes[i]));
    return names;
}

Value* PointValue::get_vf(Value** arg_list, int count) {
    // The counts in the error include the point itself as an operand, so a correct call has 2 and
    // a call without an index reports 1.
    if (count != 1)
        throw ArgCountError(u"get", 2, count + 1);
    // From here i counts from 0, and the error message adds 1 back: index 4 on a three-component
    // point arrives as 3 and is reported as 4.
    const int i = script_index(arg_list[0], tag->name().data());
    if (i >= dimension_)
        throw RuntimeError(tag->name() + WStr::Format(u" index out of range: %d", i + 1));
    return Float::intern(v_[i]);
}

Value* PointValue::put_vf(Value** arg_list, int count) {
    if (count != 2)
        throw ArgCountError(u"put", 3, count + 1);
    const int i = script_index(arg_list[0], tag->name().data());
    if (i >= dimension_)
        throw RuntimeError(tag->name() + WStr::Format(u" index out of range: %d", i + 1));
    // The conversion runs before the store, so a value that throws in to_float leaves the
    // component as it was.
    v_[i] = arg_list[1]->to_float();
    return arg_list[1];
}

// Applies op component by component, either with a point of the same dimension or with one number
// used for each component: [1,2] * [3,4] gives [3,8], and [1,2] * 2 gives [2,4]. Points of
// different dimensions don't mix and end in the NoMethodError, which carries the operator's name
// from generic.
template <class Op>
Value* PointValue::Combine(Value* other, Op op, const MCHAR* generic) {
    float r[4] = {0, 0, 0, 0};
    if (other->tag == TagOf(dimension_)) {
        const auto* p = static_cast<PointValue*>(other);
        for (int i = 0; i < dimension_; ++i)
            r[i] = op(v_[i], p->v_[i]);
    } else if (is_number(other)) {
        const float f = other->to_float();
        for (int i = 0; i < dimension_; ++i)
            r[i] = op(v_[i], f);
    } else {
        throw NoMethodError(generic, other);
    }
    return make_point(dimension_, r);
}

Value* PointValue::plus_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"+", 2, count + 1);
    return Combine(arg_list[0], std::plus<float>(), u"+");
}

Value* PointValue::minus_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"-", 2, count + 1);
    return Combine(arg_list[0], std::minus<float>(), u"-");
}

Value* PointValue::times_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"*", 2, count + 1);
    return Combine(arg_list[0], std::multiplies<float>(), u"*");
}

Value* PointValue::div_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"/", 2, count + 1);
    return Combine(arg_list[0], std::divides<float>(), u"/");
}

// Negating the full array is fine for smaller points: the unused places hold zeros, and make_point
// reads no further than the dimension.
Value* PointValue::uminus_vf(Value**, int) {
    float r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = -v_[i];
    return make_point(dimension_, r);
}

Value* PointValue::eq_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"==", 2, count + 1);
    Value* other = arg_list[0];
    // The tag fixes the dimension, so the cast and the loop below need no further check. A value
    // of another class is simply unequal, not an error.
    if (other->tag != tag)
        return &false_value;
    const auto* p = static_cast<PointValue*>(other);
    // Components compare exactly, with no tolerance, so results of different calculations may
    // differ in the last bit. A NaN component makes a point unequal even to itself.
    for (int i = 0; i < dimension_; ++i)
        if (v_[i] != p->v_[i])
            return &false_value;
    return &true_value;
}

Value* PointValue::ne_vf(Value** arg_list, int count) {
    // Comparing addresses works because eq_vf answers with one of the two shared boolean objects.
    return bool_result(eq_vf(arg_list, count) == &false_value);
}
