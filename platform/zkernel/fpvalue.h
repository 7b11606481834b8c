#pragma once
// Typed values of published functions: arguments, results and properties.

#include "geometry/bitarray.h"
#include "geometry/color.h"
#include "geometry/matrix3.h"
#include "geometry/point2.h"
#include "geometry/point3.h"
#include "geometry/point4.h"
#include "platform/zarnutil/array.h"
#include "platform/zarnutil/tab.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/paramtype.h"
#include "platform/zkernel/zkernel_export.h"

#include <cstdint>
#include <initializer_list>
#include <variant>
#include <vector>

class ClassDesc;
class FPInterface;
class INode;
class Mesh;
class Mtl;
class Texmap;
class ReferenceTarget;

class ZKERNEL_EXPORT FPValue {
public:
    ParamType2 type = TYPE_VOID;

    FPValue() = default;
    static FPValue Int(int v, ParamType2 type = TYPE_INT);
    static FPValue Int64(std::int64_t v, ParamType2 type = TYPE_INT64);
    static FPValue Float(float v, ParamType2 type = TYPE_FLOAT);
    static FPValue Bool(bool v, ParamType2 type = TYPE_bool);
    static FPValue String(const WStr& v, ParamType2 type = TYPE_STRING);
    static FPValue Node(INode* v);
    static FPValue Material(Mtl* v);
    static FPValue Map(Texmap* v);
    static FPValue RefTarg(ReferenceTarget* v);
    static FPValue Interface(FPInterface* v);
    static FPValue Point(const Point3& v, ParamType2 type = TYPE_POINT3);
    static FPValue Point(const Point4& v, ParamType2 type = TYPE_POINT4);
    static FPValue Point(const Point2& v);
    static FPValue Matrix(const Matrix3& v);
    static FPValue ClassDesc(::ClassDesc* v);
    // A script value (the engine's Value), handed over as it is; the caller keeps it alive.
    static FPValue ScriptValue(void* v);
    // A table; `type` is the element type, the value's type is `type | TYPE_TAB`.
    static FPValue Tab(ParamType2 type, std::vector<FPValue> items);

    // By reference (the type gets TYPE_BR): the value points at the caller's storage, so that the callee
    // reads and writes the caller's variable. The storage must outlive the value's use.
    static FPValue Ref(int* v, ParamType2 type = TYPE_INT);
    static FPValue Ref(bool* v);
    static FPValue Ref(float* v, ParamType2 type = TYPE_FLOAT);
    static FPValue Ref(Point3* v);
    static FPValue Ref(Matrix3* v);
    static FPValue Ref(Mesh* v);
    static FPValue Ref(BitArray* v);
    static FPValue Ref(::Tab<float>* v);
    // A table of ints, or of `type` values held as ints (enums, indices).
    static FPValue Ref(::Tab<int>* v, ParamType2 type = TYPE_INT);
    static FPValue Ref(::Tab<Point3*>* v);

    // Back to no value.
    void Free() { *this = FPValue(); }
    bool IsVoid() const { return type == TYPE_VOID; }

    // Reads with the usual conversions between numbers and Booleans; a value of another kind throws
    // ZarnSDK::Util::ZarnException naming both kinds.
    // A 64-bit integer reads as an int only when it fits.
    int AsInt() const;
    std::int64_t AsInt64() const;
    float AsFloat() const;
    bool AsBool() const;
    WStr AsString() const;
    INode* AsNode() const;
    Mtl* AsMtl() const;
    Texmap* AsTexmap() const;
    ReferenceTarget* AsRefTarg() const;
    FPInterface* AsInterface() const;
    const std::vector<FPValue>& AsTab() const;
    // Points and colours: a Point3 reads as a Point4 with w 1, a Point4 as a Point3 without w.
    Point3 AsPoint3() const;
    Point4 AsPoint4() const;
    Point2 AsPoint2() const;
    Color AsColor() const;
    Matrix3 AsMatrix3() const;
    // The caller's storage of a by-reference value of that kind; another kind throws as above.
    int* IntRef() const;
    bool* BoolRef() const;
    float* FloatRef() const;
    Point3* Point3Ref() const;
    Matrix3* Matrix3Ref() const;
    Mesh* MeshRef() const;
    BitArray* BitArrayRef() const;
    ::Tab<float>* FloatTabRef() const;
    ::Tab<int>* IntTabRef() const;
    ::Tab<Point3*>* Point3TabRef() const;
    ::ClassDesc* AsClassDesc() const;
    void* AsScriptValue() const;

private:
    template <class T>
    T* RefAs(bool kindMatches, const char* wanted) const;
    template <class T>
    static FPValue Make(ParamType2 type, T value);
    [[noreturn]] void WrongKind(const char* wanted) const;
    std::variant<std::monostate, int, std::int64_t, float, WStr, void*, std::vector<FPValue>, Point3, Point4,
                 Point2, Matrix3>
        value_;
};

// Arguments of one call; reading past the end throws ZarnSDK::Util::OutOfRangeException.
class ZKERNEL_EXPORT FPParams {
public:
    FPParams() = default;
    FPParams(std::initializer_list<FPValue> values) {
        for (const auto& v : values)
            params.append(v);
    }
    int Count() const { return static_cast<int>(params.length()); }

    ZarnSDK::Array<FPValue> params;
};
