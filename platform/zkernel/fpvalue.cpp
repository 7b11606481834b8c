/*
 * Wraps arguments, results and properties of published functions in one tagged value: a public
 * type code beside a variant that holds the data. The static factories set both together through
 * Make, and the readers check the type code, the variant or both before handing the data out.
 * Numbers, points, matrices, strings and tables are held by value, while engine objects and
 * by-reference storage are held as a bare void*, so for those the type code is the sole record of
 * what the pointer means. A reader that finds another kind ends in WrongKind, which throws.
 */
#include "platform/zkernel/fpvalue.h"

#include "platform/zarnutil/exceptions.h"

#include <cstdint>
#include <string>

namespace {

// Kinds that count as whole numbers or Booleans. The test looks at the base type alone, so callers
// that care about tables or references check those flags themselves.
bool IsIntKind(ParamType2 t) {
    switch (BaseType(t)) {
    case TYPE_INT:
    case TYPE_BOOL:
    case TYPE_bool:
    case TYPE_INDEX:
    case TYPE_ENUM:
    case TYPE_TIMEVALUE:
    case TYPE_INT64:
        return true;
    default:
        return false;
    }
}

bool IsFloatKind(ParamType2 t) {
    switch (BaseType(t)) {
    case TYPE_FLOAT:
    case TYPE_ANGLE:
    case TYPE_PCNT_FRAC:
    case TYPE_WORLD:
        return true;
    default:
        return false;
    }
}

} // namespace

// The one place that fills a value. The variant picks its alternative from T, so the factories
// pass exactly the stored type, and pointers must be cast to void* first because the variant has
// no alternative for typed pointers.
template <class T>
FPValue FPValue::Make(ParamType2 type, T value) {
    FPValue r;
    r.type = type;
    r.value_ = std::move(value);
    return r;
}

FPValue FPValue::Int(int v, ParamType2 type) {
    return Make(type, v);
}
FPValue FPValue::Int64(std::int64_t v, ParamType2 type) {
    return Make(type, v);
}
FPValue FPValue::Float(float v, ParamType2 type) {
    return Make(type, v);
}
// The variant has no bool alternative, so the flag is stored as an int, 1 or 0. AsInt and AsFloat
// can therefore read a Boolean with no case of their own.
FPValue FPValue::Bool(bool v, ParamType2 type) {
    return Make(type, v ? 1 : 0);
}
FPValue FPValue::String(const WStr& v, ParamType2 type) {
    return Make(type, v);
}
FPValue FPValue::Node(INode* v) {
    return Make(TYPE_INODE, static_cast<void*>(v));
}
// Inside the class the plain name ClassDesc means this factory, so the class itself needs the
// leading ::. The same holds for ::Tab below.
FPValue FPValue::ClassDesc(::ClassDesc* v) {
    return Make(TYPE_CLASS, static_cast<void*>(v));
}
FPValue FPValue::ScriptValue(void* v) {
    return Make(TYPE_VALUE, v);
}
FPValue FPValue::Material(Mtl* v) {
    return Make(TYPE_MTL, static_cast<void*>(v));
}
FPValue FPValue::Map(Texmap* v) {
    return Make(TYPE_TEXMAP, static_cast<void*>(v));
}
FPValue FPValue::RefTarg(ReferenceTarget* v) {
    return Make(TYPE_REFTARG, static_cast<void*>(v));
}
FPValue FPValue::Interface(FPInterface* v) {
    return Make(TYPE_INTERFACE, static_cast<void*>(v));
}
// An empty list still makes a table: AsTab returns an empty vector for it, where a void value
// would throw. The items keep their own type codes.
FPValue FPValue::Tab(ParamType2 type, std::vector<FPValue> items) {
    return Make(type | TYPE_TAB, std::move(items));
}
FPValue FPValue::Point(const Point3& v, ParamType2 type) {
    return Make(type, v);
}
FPValue FPValue::Point(const Point4& v, ParamType2 type) {
    return Make(type, v);
}
FPValue FPValue::Point(const Point2& v) {
    return Make(TYPE_POINT2, v);
}
FPValue FPValue::Matrix(const Matrix3& v) {
    return Make(TYPE_MATRIX3, v);
}

// Stores the address and not the number, so AsInt throws on such a value and IntRef is the way to
// read it. The type must name a kind the caller really keeps in an int, because the getters cast
// the pointer back on the strength of the type code.
FPValue FPValue::Ref(int* v, ParamType2 type) {
    return Make(type | TYPE_BR, static_cast<void*>(v));
}
FPValue FPValue::Ref(bool* v) {
    return Make(TYPE_bool | TYPE_BR, static_cast<void*>(v));
}
FPValue FPValue::Ref(float* v, ParamType2 type) {
    return Make(type | TYPE_BR, static_cast<void*>(v));
}
FPValue FPValue::Ref(Point3* v) {
    return Make(TYPE_POINT3 | TYPE_BR, static_cast<void*>(v));
}
FPValue FPValue::Ref(Matrix3* v) {
    return Make(TYPE_MATRIX3 | TYPE_BR, static_cast<void*>(v));
}
FPValue FPValue::Ref(Mesh* v) {
    return Make(TYPE_MESH | TYPE_BR, static_cast<void*>(v));
}
FPValue FPValue::Ref(BitArray* v) {
    return Make(TYPE_BITARRAY | TYPE_BR, static_cast<void*>(v));
}
FPValue FPValue::Ref(::Tab<float>* v) {
    return Make(TYPE_FLOAT | TYPE_TAB | TYPE_BR, static_cast<void*>(v));
}
FPValue FPValue::Ref(::Tab<int>* v, ParamType2 type) {
    return Make(type | TYPE_TAB | TYPE_BR, static_cast<void*>(v));
}
FPValue FPValue::Ref(::Tab<Point3*>* v) {
    return Make(TYPE_POINT3 | TYPE_TAB | TYPE_BR, static_cast<void*>(v));
}

// Shared check behind the reference getters: the kind must match, the type must carry the
// by-reference flag, and the stored pointer must not be null. A null reference is thus reported as
// a wrong kind, and callers never get a null back. T must be the type the matching Ref took, since
// the cast from void* cannot check it.
template <class T>
T* FPValue::RefAs(bool kindMatches, const char* wanted) const {
    const auto* p = std::get_if<void*>(&value_);
    if (!kindMatches || !IsByRefType(type) || !p || !*p)
        WrongKind(wanted);
    return static_cast<T*>(*p);
}

// bool and 64-bit integers are integer kinds too, but their storage is not an int, so writing
// through an int* would touch the wrong bytes. A value made by Ref(bool*) therefore throws here
// and is read with BoolRef.
int* FPValue::IntRef() const {
    return RefAs<int>(!IsTabType(type) && IsIntKind(type) && BaseType(type) != TYPE_bool &&
                          BaseType(type) != TYPE_INT64,
                      "an integer reference");
}
bool* FPValue::BoolRef() const {
    return RefAs<bool>(!IsTabType(type) && BaseType(type) == TYPE_bool, "a Boolean reference");
}
float* FPValue::FloatRef() const {
    return RefAs<float>(!IsTabType(type) && IsFloatKind(type), "a float reference");
}
Point3* FPValue::Point3Ref() const {
    return RefAs<Point3>(!IsTabType(type) && BaseType(type) == TYPE_POINT3, "a point reference");
}
Matrix3* FPValue::Matrix3Ref() const {
    return RefAs<Matrix3>(!IsTabType(type) && BaseType(type) == TYPE_MATRIX3, "a matrix reference");
}
Mesh* FPValue::MeshRef() const {
    return RefAs<Mesh>(!IsTabType(type) && BaseType(type) == TYPE_MESH, "a mesh reference");
}
BitArray* FPValue::BitArrayRef() const {
    return RefAs<BitArray>(!IsTabType(type) && BaseType(type) == TYPE_BITARRAY, "a bit array reference");
}
::Tab<float>* FPValue::FloatTabRef() const {
    return RefAs<::Tab<float>>(IsTabType(type) && IsFloatKind(type), "a table of floats by reference");
}
::Tab<int>* FPValue::IntTabRef() const {
    // Leaves out bool and 64-bit elements for the same reason as IntRef: the table behind the
    // pointer must really hold ints. Index or enum tables made by Ref with their own type pass.
    return RefAs<::Tab<int>>(IsTabType(type) && IsIntKind(type) && BaseType(type) != TYPE_bool &&
                                 BaseType(type) != TYPE_INT64,
                             "a table of integers by reference");
}
::Tab<Point3*>* FPValue::Point3TabRef() const {
    return RefAs<::Tab<Point3*>>(IsTabType(type) && BaseType(type) == TYPE_POINT3,
                                 "a table of points by reference");
}

// Builds the message and throws. The wanted text follows "was read as", so it needs its own
// article, as in "an integer". Being [[noreturn]], it lets the readers end without a return value
// and use their pointers after the check.
void FPValue::WrongKind(const char* wanted) const {
    const std::string text = "a published value of type " + std::to_string(type) + " was read as " + wanted;
    throw ZarnSDK::Util::ZarnException(WStr::FromUTF8(text).data());
}

// Reads whichever number is stored. A 64-bit value must lie between INT32_MIN and INT32_MAX:
// 2147483647 is returned, while 2147483648 fails this test, matches nothing further down and
// throws. Floats lose their fraction towards zero, so 2.7 gives 2 and -2.7 gives -2. A void value
// throws and does not read as 0.
int FPValue::AsInt() const {
    if (const int* i = std::get_if<int>(&value_); i && !IsTabType(type))
        return *i;
    if (const auto* i = std::get_if<std::int64_t>(&value_);
        i && !IsTabType(type) && *i >= INT32_MIN && *i <= INT32_MAX)
        return static_cast<int>(*i);
    if (const float* f = std::get_if<float>(&value_); f && !IsTabType(type))
        return static_cast<int>(*f);
    WrongKind("an integer");
}

std::int64_t FPValue::AsInt64() const {
    if (const auto* i = std::get_if<std::int64_t>(&value_); i && !IsTabType(type))
        return *i;
    if (const int* i = std::get_if<int>(&value_); i && !IsTabType(type))
        return *i;
    if (const float* f = std::get_if<float>(&value_); f && !IsTabType(type))
        return static_cast<std::int64_t>(*f);
    WrongKind("a 64-bit integer");
}

// Large integers are rounded to what a float can hold: 16777217 reads as 16777216.
float FPValue::AsFloat() const {
    if (const float* f = std::get_if<float>(&value_); f && !IsTabType(type))
        return *f;
    if (const int* i = std::get_if<int>(&value_); i && !IsTabType(type))
        return static_cast<float>(*i);
    if (const auto* i = std::get_if<std::int64_t>(&value_); i && !IsTabType(type))
        return static_cast<float>(*i);
    WrongKind("a float");
}

// Anything other than zero is true, so 0.5 reads as true here although AsInt makes it 0. Unlike
// the number readers, this one also asks for a matching type code, so an int stored under a type
// outside IsIntKind throws.
bool FPValue::AsBool() const {
    if (IsIntKind(type) && std::holds_alternative<int>(value_))
        return std::get<int>(value_) != 0;
    if (IsIntKind(type) && std::holds_alternative<std::int64_t>(value_))
        return std::get<std::int64_t>(value_) != 0;
    if (IsFloatKind(type) && std::holds_alternative<float>(value_))
        return std::get<float>(value_) != 0.0f;
    WrongKind("a Boolean");
}

WStr FPValue::AsString() const {
    if (const WStr* s = std::get_if<WStr>(&value_); s && !IsTabType(type))
        return *s;
    WrongKind("a string");
}

// A void value reads as a null node, as in the other object readers below, so callers must be
// ready for null. The type is compared whole, so a table or by-reference flag makes it throw.
// std::get relies on the type and the data having been set together, as the factories do.
INode* FPValue::AsNode() const {
    if (type != TYPE_INODE && !(type == TYPE_VOID))
        WrongKind("a node");
    return type == TYPE_VOID ? nullptr : static_cast<INode*>(std::get<void*>(value_));
}

::ClassDesc* FPValue::AsClassDesc() const {
    if (type != TYPE_CLASS && type != TYPE_VOID)
        WrongKind("a class");
    return type == TYPE_VOID ? nullptr : static_cast<::ClassDesc*>(std::get<void*>(value_));
}

void* FPValue::AsScriptValue() const {
    if (type != TYPE_VALUE && type != TYPE_VOID)
        WrongKind("a script value");
    return type == TYPE_VOID ? nullptr : std::get<void*>(value_);
}

Mtl* FPValue::AsMtl() const {
    if (type != TYPE_MTL && type != TYPE_VOID)
        WrongKind("a material");
    return type == TYPE_VOID ? nullptr : static_cast<Mtl*>(std::get<void*>(value_));
}

Texmap* FPValue::AsTexmap() const {
    if (type != TYPE_TEXMAP && type != TYPE_VOID)
        WrongKind("a texture map");
    return type == TYPE_VOID ? nullptr : static_cast<Texmap*>(std::get<void*>(value_));
}

// Takes only values made as reference targets. A material or map value throws even if its class
// derives from this one, because a void* can be cast back only to the pointer type it was made
// from.
ReferenceTarget* FPValue::AsRefTarg() const {
    if (type != TYPE_REFTARG && type != TYPE_VOID)
        WrongKind("a reference target");
    return type == TYPE_VOID ? nullptr : static_cast<ReferenceTarget*>(std::get<void*>(value_));
}

FPInterface* FPValue::AsInterface() const {
    if (type != TYPE_INTERFACE && type != TYPE_VOID)
        WrongKind("an interface");
    return type == TYPE_VOID ? nullptr : static_cast<FPInterface*>(std::get<void*>(value_));
}

// Returns a reference into this value, not a copy: it ends with the value and must not be used
// after Free or an assignment.
const std::vector<FPValue>& FPValue::AsTab() const {
    if (const auto* tab = std::get_if<std::vector<FPValue>>(&value_))
        return *tab;
    WrongKind("a table");
}

// A Point4 of (1, 2, 3, 4) reads as (1, 2, 3).
Point3 FPValue::AsPoint3() const {
    if (const auto* p = std::get_if<Point3>(&value_))
        return *p;
    if (const auto* p = std::get_if<Point4>(&value_))
        return Point3(p->x, p->y, p->z);
    WrongKind("a point");
}

Point4 FPValue::AsPoint4() const {
    if (const auto* p = std::get_if<Point4>(&value_))
        return *p;
    if (const auto* p = std::get_if<Point3>(&value_))
        return Point4(*p, 1.0f);
    WrongKind("a four-component point");
}

Point2 FPValue::AsPoint2() const {
    if (const auto* p = std::get_if<Point2>(&value_))
        return *p;
    WrongKind("a two-component point");
}

// Goes through AsPoint3, so a four-component value drops its last component, and a wrong kind is
// reported as "a point".
Color FPValue::AsColor() const {
    const Point3 p = AsPoint3();
    return Color(p.x, p.y, p.z);
}

Matrix3 FPValue::AsMatrix3() const {
    if (const auto* m = std::get_if<Matrix3>(&value_))
        return *m;
    WrongKind("a matrix");
}
