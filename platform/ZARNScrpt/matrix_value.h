#pragma once
// Matrices: (matrix3 [row1] [row2] [row3] [translation]), four rows of three components; `row1` to
// `row4` (also `translation`) read and set.

#include "geometry/matrix3.h"
#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value_core.h"

class ZARNSCRPT_EXPORT Matrix3Value : public Value {
public:
    explicit Matrix3Value(const Matrix3& m);
    const Matrix3& to_matrix3() const { return m_; }
    void sprin1(CharStream* s) override;
    Value* get_property(Value** arg_list, int count) override;
    Value* set_property(Value** arg_list, int count) override;
    Value* eq_vf(Value** arg_list, int count) override;

private:
    Matrix3 m_;
};

ZARNSCRPT_EXPORT extern ValueMetaClass Matrix3Value_class;
