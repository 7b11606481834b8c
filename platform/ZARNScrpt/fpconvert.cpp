// Conversions between script values and published-function values.

#include "platform/ZARNScrpt/material_values.h"
#include "platform/ZARNScrpt/matrix_value.h"
#include "platform/ZARNScrpt/object_values.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/mtl.h"

// Picks the script form by the value's base type. Null nodes and null script values come back as
// undefined, and a type that has no case and is not a string type throws.
Value* InterfaceFunction::FPValue_to_val(const FPValue& value, const FPEnum* enumeration) {
    // Tables are handled before the switch, which looks at the base type only and would treat a
    // table as a single value.
    if (IsTabType(value.type)) {
        auto* array = new Array(static_cast<int>(value.AsTab().size()));
        for (const auto& item : value.AsTab())
            array->append(FPValue_to_val(item, enumeration));
        return array;
    }
    switch (BaseType(value.type)) {
    case TYPE_VOID:
        return &undefined;
    case TYPE_INT:
    case TYPE_TIMEVALUE:
        return Integer::intern(value.AsInt());
    case TYPE_INT64:
        return integer_result(value.AsInt64());
    case TYPE_INDEX:
        // Native indices start at 0 and script indices at 1. Widening first lets 2147483647 become
        // 2147483648 without overflow.
        return integer_result(static_cast<std::int64_t>(value.AsInt()) + 1);
    case TYPE_ENUM:
        if (enumeration) {
            // The first item with the code gives its name; a code that no item has comes back as a
            // plain integer.
            for (const auto& item : enumeration->items) {
                if (item.code == value.AsInt())
                    return Name::intern(item.name);
            }
        }
        return Integer::intern(value.AsInt());
    case TYPE_FLOAT:
    case TYPE_ANGLE:
    case TYPE_PCNT_FRAC:
    case TYPE_WORLD:
        return Float::intern(value.AsFloat());
    case TYPE_BOOL:
    case TYPE_bool:
        return bool_result(value.AsBool());
    case TYPE_INODE:
        return value.AsNode() ? static_cast<Value*>(ZarnNode::intern(value.AsNode())) : &undefined;
    case TYPE_MTL:
        return MaterialOrUndefined(value.AsMtl());
    case TYPE_TEXMAP:
        return object_value(value.AsTexmap());
    case TYPE_REFTARG:
        return object_value(value.AsRefTarg());
    case TYPE_INTERFACE:
        return interface_value(value.AsInterface());
    case TYPE_MATRIX3:
        return new Matrix3Value(value.AsMatrix3());
    case TYPE_VALUE:
        return value.AsScriptValue() ? static_cast<Value*>(value.AsScriptValue()) : &undefined;
    case TYPE_POINT2:
        return new Point2Value(value.AsPoint2());
    case TYPE_POINT3:
        return new Point3Value(value.AsPoint3());
    case TYPE_POINT4:
        return new Point4Value(value.AsPoint4());
    default:
        if (IsStringType(value.type))
            return new String(value.AsString());
        throw ZarnScriptRuntimeErrorException(
            WStr::Format(u"-- A value of type %d has no script form", value.type));
    }
}

// The reverse of FPValue_to_val, driven by the wanted type and not by the value's own class. A
// type that has no case here and is not a string type throws.
FPValue InterfaceFunction::val_to_FPValue(Value* value, ParamType2 type, const FPEnum* enumeration) {
    const ParamType2 base = BaseType(type);
    // A table takes an array, item by item.
    if (IsTabType(type)) {
        if (value->tag != &Array_class)
            throw ZarnScriptRuntimeErrorException(u"-- Unable to convert: " + value->Format() +
                                                  u" to type: Array");
        auto* array = static_cast<Array*>(value);
        std::vector<FPValue> items;
        // Items are converted with the base type, so an array inside the array is not taken as a
        // nested table. The first item that fails ends the whole conversion with its exception,
        // and an empty array gives an empty table.
        for (int i = 0; i < array->size(); ++i)
            items.push_back(val_to_FPValue((*array)[i], base, enumeration));
        return FPValue::Tab(base, std::move(items));
    }
    switch (base) {
    case TYPE_INT:
    case TYPE_TIMEVALUE:
        return FPValue::Int(value->to_int(), base);
    case TYPE_INT64:
        return FPValue::Int64(value->to_int64(), base);
    case TYPE_INDEX:
        // Undoes the +1 of FPValue_to_val: script index 3 becomes 2, and 0 becomes -1.
        return FPValue::Int(value->to_int() - 1, TYPE_INDEX);
    case TYPE_ENUM:
        // A name must match an item, ignoring case, and without an enumeration no name can match.
        // Other values go through to_int and are not checked against the items, so a code that
        // came out as an integer can go back in.
        if (value->tag == &Name_class) {
            if (enumeration) {
                for (const auto& item : enumeration->items) {
                    if (ZarnSDK::Util::EqualsNoCase(item.name.str(), value->to_string()))
                        return FPValue::Int(item.code, TYPE_ENUM);
                }
            }
            throw ZarnScriptRuntimeErrorException(u"-- Unknown enumeration value: " + value->Format());
        }
        return FPValue::Int(value->to_int(), TYPE_ENUM);
    case TYPE_FLOAT:
    case TYPE_ANGLE:
    case TYPE_PCNT_FRAC:
    case TYPE_WORLD:
        return FPValue::Float(value->to_float(), base);
    case TYPE_BOOL:
    case TYPE_bool:
        return FPValue::Bool(value->to_bool() != FALSE, base);
    case TYPE_INODE:
        // undefined becomes a null node here and never reaches to_node.
        return FPValue::Node(value == &undefined ? nullptr : value->to_node());
    case TYPE_REFTARG:
        return FPValue::RefTarg(value == &undefined ? nullptr : value->to_zarnobject());
    case TYPE_VALUE:
        // Passed on as it is, undefined included, where the node and object cases turn undefined
        // into null.
        return FPValue::ScriptValue(value);
    case TYPE_CLASS: {
        // A class stands in scripts by its name.
        if (value == &undefined)
            return FPValue::ClassDesc(nullptr);
        // A name or string is looked up in the class directory; any other value is asked for the
        // class it constructs. Null from either way is an error, while undefined has already given
        // a null class.
        ClassDesc* cd = value->tag == &Name_class || value->tag == &String_class
                            ? ClassDirectory::Get().FindClassByName(value->to_string())
                            : constructor_class(value);
        if (!cd)
            throw ZarnScriptRuntimeErrorException(u"-- Unable to convert: " + value->Format() +
                                                  u" to type: Class");
        return FPValue::ClassDesc(cd);
    }
    case TYPE_MATRIX3:
        if (value->tag == &Matrix3Value_class)
            return FPValue::Matrix(static_cast<Matrix3Value*>(value)->to_matrix3());
        throw ZarnScriptRuntimeErrorException(u"-- Unable to convert: " + value->Format() +
                                              u" to type: Matrix3");
    case TYPE_MTL:
    case TYPE_TEXMAP: {
        const bool material = base == TYPE_MTL;
        if (value == &undefined)
            return material ? FPValue::Material(nullptr) : FPValue::Map(nullptr);
        // to_zarnobject is called only on values that are objects, so a number ends in the error
        // below, which names the wanted type. Only the cast for the wanted type runs, and casting
        // null yields null, so a map given for a material also falls through to the throw.
        ReferenceTarget* target = value->_is_zarnobject() ? value->to_zarnobject() : nullptr;
        if (auto* m = material ? dynamic_cast<Mtl*>(target) : nullptr)
            return FPValue::Material(m);
        if (auto* t = material ? nullptr : dynamic_cast<Texmap*>(target))
            return FPValue::Map(t);
        throw ZarnScriptRuntimeErrorException(u"-- Unable to convert: " + value->Format() +
                                              (material ? u" to type: Material" : u" to type: TextureMap"));
    }
    case TYPE_INTERFACE:
        return FPValue::Interface(value_to_interface(value));
    case TYPE_POINT2:
        return FPValue::Point(value->to_point2());
    case TYPE_POINT3:
        return FPValue::Point(value->to_point3(), base);
    case TYPE_POINT4:
        return FPValue::Point(value->to_point4(), base);
    default:
        // String types have no case of their own and are picked out here; what is left cannot be
        // converted.
        if (IsStringType(type))
            return FPValue::String(value->to_string(), type);
        throw ZarnScriptRuntimeErrorException(WStr::Format(u"-- No script value converts to type %d", type));
    }
}
