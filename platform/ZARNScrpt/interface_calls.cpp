// Script calls of published functions: positional arguments fill the parameters without a default, in
// order; keyword arguments name those with one. A by-reference parameter gets storage of its own kind,
// read from the argument when it is an input and written back into the caller's variable (&name)
// when it is an output.

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/bitarray_value.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/mesh_value.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/points.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/thunks.h"
#include "platform/zarnutil/textcase.h"

#include <memory>
#include <vector>

namespace {

const FPEnum* EnumOf(const FPInterfaceDesc* desc, ParamType2 type, int enumID) {
    return BaseType(type) == TYPE_ENUM ? desc->GetEnum(enumID) : nullptr;
}

// These kinds share float storage; for single values, the base type passed along with the
// reference still tells them apart.
bool IsFloatKind(ParamType2 base) {
    return base == TYPE_FLOAT || base == TYPE_ANGLE || base == TYPE_PCNT_FRAC || base == TYPE_WORLD;
}

// Gathers the elements through map, so a table parameter accepts any collection value and not just
// an Array.
class Collect : public ValueMapper {
public:
    void map(Value* element) override { items.push_back(element); }
    std::vector<Value*> items;
};

// The storage of one by-reference argument.
class RefSlot {
public:
    // Keeps references to the parameter definition and the function name, so both must outlive the
    // slot.
    RefSlot(const FPParamDef& def, const FPEnum* enumeration, const WStr& function)
        : def_(def), enum_(enumeration), function_(function) {}

    void Read(Value* v) {
        const ParamType2 base = BaseType(def_.type);
        // Tables come first because BaseType gives the type of their items, which would otherwise
        // be taken for a single value.
        if (IsTabType(def_.type)) {
            if (!v->_is_collection())
                throw TypeError(Where() + u" needs an array, got:", v);
            Collect items;
            v->map(items);
            for (Value* item : items.items)
                ReadItem(base, item);
            return;
        }
        if (base == TYPE_MESH) {
            if (v->tag != &MeshValue_class)
                throw TypeError(Where() + u" needs a TriMesh, got:", v);
            // Copies the mesh, so a callee that changes it works on the slot's own; the caller's
            // variable gets a new value from Result.
            mesh_ = static_cast<MeshValue*>(v)->mesh;
        } else if (base == TYPE_BITARRAY) {
            bits_ = v->to_bitarray();
        } else if (base == TYPE_bool) {
            bool_ = v->to_bool() != FALSE;
        } else if (IsFloatKind(base)) {
            float_ = v->to_float();
        } else if (base == TYPE_POINT3) {
            point_ = v->to_point3();
        } else if (base == TYPE_MATRIX3) {
            matrix_ = InterfaceFunction::val_to_FPValue(v, TYPE_MATRIX3, nullptr).AsMatrix3();
        } else {
            // The remaining kinds, enums included, are held as an int. Passing the base type asks
            // for a plain value rather than a reference.
            int_ = InterfaceFunction::val_to_FPValue(v, base, enum_).AsInt();
        }
    }

    // Tables, meshes and bit arrays take nothing from the default and stay empty.
    void ReadDefault(const FPValue& d) {
        const ParamType2 base = BaseType(def_.type);
        if (base == TYPE_MATRIX3)
            matrix_ = d.AsMatrix3();
        else if (base == TYPE_POINT3)
            point_ = d.AsPoint3();
        else if (base == TYPE_bool)
            bool_ = d.AsBool();
        else if (IsFloatKind(base))
            float_ = d.AsFloat();
        else if (!IsTabType(def_.type) && base != TYPE_MESH && base != TYPE_BITARRAY)
            int_ = d.AsInt();
    }

    FPValue Param() {
        const ParamType2 base = BaseType(def_.type);
        if (IsTabType(def_.type)) {
            if (base == TYPE_POINT3) {
                // The pointers are taken here, once all items are read, because adding to
                // pointStore_ can move the points. Clearing first keeps a repeated call from
                // listing them twice.
                points_.ZeroCount();
                for (Point3& p : pointStore_)
                    points_.AppendItem(&p);
                return FPValue::Ref(&points_);
            }
            if (IsFloatKind(base))
                return FPValue::Ref(&floats_);
            return FPValue::Ref(&ints_, base);
        }
        switch (base) {
        case TYPE_MESH:
            return FPValue::Ref(&mesh_);
        case TYPE_BITARRAY:
            return FPValue::Ref(&bits_);
        case TYPE_bool:
            return FPValue::Ref(&bool_);
        case TYPE_POINT3:
            return FPValue::Ref(&point_);
        case TYPE_MATRIX3:
            return FPValue::Ref(&matrix_);
        default:
            // The base type goes with the address so that the callee can tell which kind the
            // shared float or int storage holds.
            return IsFloatKind(base) ? FPValue::Ref(&float_, base) : FPValue::Ref(&int_, base);
        }
    }

    // The storage as a script value, after the call.
    Value* Result() {
        const ParamType2 base = BaseType(def_.type);
        if (IsTabType(def_.type)) {
            // Point tables are counted by the pointers, not by pointStore_, since the callee may
            // have changed the table: if it appends one to two, points_ holds 3 and pointStore_
            // still 2.
            const int n = base == TYPE_POINT3 ? points_.Count()
                          : IsFloatKind(base) ? floats_.Count()
                                              : ints_.Count();
            auto* array = new Array(n);
            for (int i = 0; i < n; ++i) {
                // A null pointer in the table becomes undefined, which keeps the later items at
                // their positions.
                if (base == TYPE_POINT3)
                    array->append(points_[i] ? new Point3Value(*points_[i])
                                             : static_cast<Value*>(&undefined));
                else if (IsFloatKind(base))
                    array->append(Float::intern(floats_[i]));
                else
                    array->append(InterfaceFunction::FPValue_to_val(FPValue::Int(ints_[i], base), enum_));
            }
            return array;
        }
        switch (base) {
        case TYPE_MESH:
            // Moves the mesh out, so Result may be taken just once for a mesh.
            return new MeshValue(std::move(mesh_));
        case TYPE_BITARRAY:
            return new BitArrayValue(bits_);
        case TYPE_bool:
            return bool_result(bool_);
        case TYPE_POINT3:
            return new Point3Value(point_);
        case TYPE_MATRIX3:
            return InterfaceFunction::FPValue_to_val(FPValue::Matrix(matrix_), nullptr);
        default:
            return IsFloatKind(base) ? static_cast<Value*>(Float::intern(float_))
                                     : InterfaceFunction::FPValue_to_val(FPValue::Int(int_, base), enum_);
        }
    }

    Thunk* target = nullptr; // the caller's variable that an output goes back to

private:
    WStr Where() const { return function_ + u": " + def_.internal_name; }

    void ReadItem(ParamType2 base, Value* item) {
        if (base == TYPE_POINT3)
            pointStore_.push_back(item->to_point3());
        else if (IsFloatKind(base))
            floats_.AppendItem(item->to_float());
        else
            ints_.AppendItem(InterfaceFunction::val_to_FPValue(item, base, enum_).AsInt());
    }

    const FPParamDef& def_;
    const FPEnum* enum_;
    const WStr& function_;
    // The callee sees these starting values for a pure output, and for an input whose variable
    // holds undefined.
    int int_ = 0;
    bool bool_ = false;
    float float_ = 0.0f;
    Point3 point_;
    Matrix3 matrix_;
    Mesh mesh_;
    BitArray bits_;
    Tab<float> floats_;
    Tab<int> ints_;
    std::vector<Point3> pointStore_;
    Tab<Point3*> points_;
};

bool IsOutput(const FPParamDef& def) {
    return IsByRefType(def.type) && (def.flags & FPP_OUT_PARAM) != 0;
}
// A by-reference parameter with neither flag counts as an input. With the out flag alone it is not
// read, and with both flags it is read and written back.
bool IsInput(const FPParamDef& def) {
    return !IsByRefType(def.type) || (def.flags & FPP_IN_PARAM) != 0 || (def.flags & FPP_OUT_PARAM) == 0;
}

} // namespace

std::vector<Value*> interface_arguments(const FPFunctionDef& fn, Value** arg_list, int count) {
    const int positional = positional_count(arg_list, count);
    std::vector<Value*> given(fn.params.size(), nullptr);
    int required = 0;
    for (size_t i = 0; i < fn.params.size(); ++i) {
        if (fn.params[i].HasDefault())
            continue;
        // For parameters a, b with a default, and c, the arguments 1 2 give a = 1 and c = 2, while
        // b stays null for a keyword or its default.
        if (required < positional)
            given[i] = arg_list[required];
        // Counts on past the given arguments, so the error below can state the full number of
        // required parameters.
        ++required;
    }
    // Too few arguments reach the interface as they are: its dispatcher checks what it reads.
    if (positional > required)
        throw ArgCountError(fn.internal_name.data(), required, positional);
    // One marker sits between the positional arguments and the key and value pairs. With two
    // positional arguments and one keyword, count is 5, the key is at 3 and its value at 4. A
    // keyword given twice keeps the later value.
    for (int k = positional + 1; k + 1 < count; k += 2) {
        const MCHAR* key = arg_list[k]->to_string();
        bool known = false;
        for (size_t i = 0; i < fn.params.size() && !known; ++i) {
            // Naming a parameter without a default as a keyword is reported as unknown, since
            // those are filled by position.
            if (fn.params[i].HasDefault() &&
                ZarnSDK::Util::EqualsNoCase(fn.params[i].internal_name.str(), key)) {
                given[i] = arg_list[k + 1];
                known = true;
            }
        }
        if (!known)
            throw ZarnScriptRuntimeErrorException(WStr(u"-- ") + fn.internal_name +
                                                  u" has no keyword argument " + WStr(key));
    }
    return given;
}

Value* call_interface_function(FPInterface* target, FPInterfaceDesc* desc, const FPFunctionDef& fn,
                               Value** arg_list, int count) {
    const std::vector<Value*> given = interface_arguments(fn, arg_list, count);

    // Params holds addresses inside the slots. Each slot has its own allocation, so growing this
    // vector moves the pointers and not the storage.
    std::vector<std::unique_ptr<RefSlot>> slots;
    FPParams params;
    for (size_t i = 0; i < fn.params.size(); ++i) {
        const FPParamDef& def = fn.params[i];
        // Stops at the first required parameter with no argument. Skipping it instead would shift
        // the later ones into the wrong positions.
        if (!given[i] && !def.HasDefault())
            break;
        const FPEnum* enumeration = EnumOf(desc, def.type, def.enumID);
        Value* arg = given[i] ? given[i]->eval() : nullptr;
        // A &name argument evaluates to a reference. Its target is kept for writing back, and the
        // variable's present value stands in as the argument, for inputs too.
        Thunk* variable =
            arg && arg->tag == &ThunkReference_class ? static_cast<ThunkReference*>(arg)->target : nullptr;
        if (variable)
            arg = variable->eval();
        // A text by reference is read as given: nothing writes one back.
        if (!IsByRefType(def.type) || IsStringType(def.type)) {
            // With nothing given there is a default to use, or the check above would have ended
            // the loop.
            params.params.append(arg ? InterfaceFunction::val_to_FPValue(arg, def.type, enumeration)
                                     : def.defaultValue);
            continue;
        }
        // Applies just to outputs that were given. One left to its default gets a slot without a
        // target, and what the callee writes there is dropped.
        if (IsOutput(def) && given[i] && !variable)
            throw ZarnScriptRuntimeErrorException(WStr(u"-- ") + fn.internal_name + u": " +
                                                  def.internal_name +
                                                  u" is an output: pass a variable as &name");
        // An input mesh is read where it lies rather than copied.
        if (arg && !IsOutput(def) && BaseType(def.type) == TYPE_MESH && !IsTabType(def.type) &&
            arg->tag == &MeshValue_class) {
            params.params.append(FPValue::Ref(&static_cast<MeshValue*>(arg)->mesh));
            continue;
        }
        auto slot = std::make_unique<RefSlot>(def, enumeration, fn.internal_name);
        slot->target = IsOutput(def) ? variable : nullptr;
        // A variable still holding undefined is not read, so a script can pass a fresh variable
        // for a parameter that is both input and output.
        if (IsInput(def) && arg && arg != &undefined)
            slot->Read(arg);
        else if (!given[i] && def.HasDefault())
            slot->ReadDefault(def.defaultValue);
        // Must follow the reading step, because for a point table Param takes the addresses of the
        // points read so far.
        params.params.append(slot->Param());
        slots.push_back(std::move(slot));
    }

    // If this throws, the loop below is not reached and the caller's variables keep their old
    // values.
    Value* result =
        invoke_interface_function(target, desc, fn.ID, fn.internal_name, &params, fn.result_type, fn.enumID);
    // Outputs are written back in parameter order, so a variable passed for two of them ends with
    // the later one.
    for (auto& slot : slots) {
        if (slot->target) {
            Value* out = slot->Result();
            slot->target->assign_vf(&out, 1);
        }
    }
    return result;
}
