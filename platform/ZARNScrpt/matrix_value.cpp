/*
 * Gives scripts a matrix value that they can construct, print, compare and change row by row.
 * Matrix3Value_class carries MakeMatrix3 as its constructor function, and RowOf turns property
 * names into row numbers for both reading and writing. Names it does not know go on to the Value
 * base class.
 */
#include "platform/ZARNScrpt/matrix_value.h"

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/points.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/zarnutil/textcase.h"

namespace {

// matrix3 1 (identity), matrix3 0 (all zero) or matrix3 row1 row2 row3 row4.
Value* MakeMatrix3(Value** arg_list, int count) {
    if (count == 1) {
        const int kind = arg_list[0]->to_int();
        if (kind != 0 && kind != 1)
            throw ZarnScriptRuntimeErrorException(u"-- matrix3 takes 0 or 1 alone, or four rows");
        // Kind 1 relies on a default-constructed matrix being the identity, since only kind 0
        // changes it.
        Matrix3 m;
        if (kind == 0)
            m.Zero();
        return new Matrix3Value(m);
    }
    if (count != 4)
        throw ArgCountError(u"matrix3", 4, count);
    return new Matrix3Value(Matrix3(arg_list[0]->to_point3(), arg_list[1]->to_point3(),
                                    arg_list[2]->to_point3(), arg_list[3]->to_point3()));
}

// The row a property names, 0 to 3; -1 for another name.
int RowOf(Value* name) {
    // Only Name values are matched; a string holding `row1` gives -1.
    if (!name || name->tag != &Name_class)
        return -1;
    const WStr& text = static_cast<Name*>(name)->text();
    static const MCHAR* const rows[] = {u"row1", u"row2", u"row3", u"row4"};
    for (int i = 0; i < 4; ++i) {
        if (ZarnSDK::Util::EqualsNoCase(text.str(), rows[i]))
            return i;
    }
    // `translation` is a second name for the fourth row, so it shares index 3 with `row4`.
    return ZarnSDK::Util::EqualsNoCase(text.str(), u"translation") ? 3 : -1;
}

} // namespace

ValueMetaClass Matrix3Value_class(u"Matrix3", nullptr, MakeMatrix3);

Matrix3Value::Matrix3Value(const Matrix3& m) : Value(&Matrix3Value_class), m_(m) {}

void Matrix3Value::sprin1(CharStream* s) {
    s->puts(u"(matrix3 ");
    for (int i = 0; i < 4; ++i) {
        // Rows print through Point3Value, which keeps their format the same as that of single
        // points.
        Point3Value(m_.GetRow(i)).sprin1(s);
        s->puts(i < 3 ? u" " : u")");
    }
}

Value* Matrix3Value::get_property(Value** arg_list, int count) {
    const int row = RowOf(arg_list[0]);
    if (row >= 0)
        return new Point3Value(m_.GetRow(row));
    return Value::get_property(arg_list, count);
}

Value* Matrix3Value::set_property(Value** arg_list, int count) {
    // The name is the second argument here and the value the first, the reverse of what
    // get_property might suggest.
    const int row = RowOf(arg_list[1]);
    if (row < 0)
        return Value::set_property(arg_list, count);
    // One row is replaced by collecting all four and rebuilding the matrix. The new row is
    // converted before m_ is assigned, so a value that cannot become a point leaves the matrix
    // unchanged.
    Point3 rows[4] = {m_.GetRow(0), m_.GetRow(1), m_.GetRow(2), m_.GetRow(3)};
    rows[row] = arg_list[0]->to_point3();
    m_ = Matrix3(rows[0], rows[1], rows[2], rows[3]);
    return arg_list[0];
}

Value* Matrix3Value::eq_vf(Value** arg_list, int) {
    Value* other = arg_list[0];
    // A value of another type is unequal rather than an error.
    if (other->tag != &Matrix3Value_class)
        return &false_value;
    const Matrix3& o = static_cast<Matrix3Value*>(other)->m_;
    for (int i = 0; i < 4; ++i) {
        // Rows are compared with Point3's own ==, and the first that differs ends the search.
        if (!(o.GetRow(i) == m_.GetRow(i)))
            return &false_value;
    }
    return &true_value;
}
