#pragma once
// The default texts of DefaultParameters.ini: a type tag, a colon and a payload ("f:25.000000",
// "p3:1.000000:0.000000:0.000000", "s:\"text\"", ...), and the parameter kinds they belong to.

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/fpvalue.h"
#include "platform/zkernel/paramtype.h"

#include <optional>

namespace presetkeeper {

enum class Kind { Float, Int, Point3, Bool, String, Index, Matrix, Point4, Point2, Unsupported };

// The kind of a parameter of that host type (a table is handled as its element type).
Kind KindOfType(ParamType2 type);
// The type a value of the kind travels as (TYPE_FLOAT, TYPE_INT, TYPE_POINT3, ...).
ParamType2 ValueTypeOf(Kind kind);

// The text of a typed value in user units, for the kind; nothing for a value that has no text: a
// number that is not finite, a string holding a line break (it would break the ini line).
std::optional<WStr> FormatDefaultText(Kind kind, const FPValue& value);
// Reads a default text; false for anything that is not exactly one of the forms: an unknown tag, a
// payload with too few, too many or unreadable numbers (a decimal comma, text after a number, an integer
// that overflows), an index below 1, a number that is not finite, a Boolean other than t, true, f, false
// (any case), a string not in double quotes. An index reads as TYPE_INDEX holding the number as written.
bool ParseDefaultText(const WStr& text, FPValue& value);

} // namespace presetkeeper
