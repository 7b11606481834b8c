/*
 * Publishes the export options and the attribute readers to scripts. Declaration() describes the
 * functions, properties and enumerations, and Dispatch() carries out a call by its function id.
 * Ids 0 to 47 are property getters and setters computed from a position in kProperties, and ids
 * from 48 on are the named functions. The CA_ functions build a new holder for the given node on
 * each call, while the OA_ functions read the list that the last OA_SetNode call left in the
 * interface object, so that call must come first.
 */
#include "cachewrite/script_interface.h"

#include "cachewrite/custom_attributes.h"
#include "cachewrite/export_options.h"
#include "cachewrite/exporter.h"
#include "cachewrite/module.h"
#include "platform/zarnutil/exceptions.h"

namespace cachewrite {

namespace {

constexpr Interface_ID kInterfaceID(0x21875501, 0x1E80536A);

// The ids start at 48 because the 24 properties take two ids each, 0 to 47. Their order matters:
// Dispatch() tests whole ranges, and within the CA_ group everything from kCAGetBool on takes a
// time. A new id must go inside the right range.
enum : FunctionID {
    kSetDefaults = 48,
    kCACount = 49,
    kCAName = 50,
    kCAAnimated = 51,
    kCAType = 52,
    kCAGetBool = 53,
    kCAGetInt = 54,
    kCAGetFloat = 55,
    kCAGetPoint2 = 56,
    kCAGetPoint3 = 57,
    kCAGetPoint4 = 58,
    kCAGetMatrix3 = 59,
    kCAGetString = 60,
    kOASetNode = 61,
    kOACount = 62,
    kOAName = 63,
    kOAType = 64,
    kOAGetBool = 65,
    kOAGetInt = 66,
    kOAGetULong = 67,
    kOAGetFloat = 68,
    kOAGetPoint3 = 69,
    kOAGetString = 70,
};

// Both the declared result type and the type Dispatch() gives its string results come from here,
// so the two stay equal.
constexpr ParamType2 kStringByValue = TYPE_TSTR_BV;

// The id is what the enumID of a property, parameter or result refers to.
FPEnum Enumeration(int id, std::initializer_list<std::pair<const char16_t*, int>> items) {
    FPEnum e;
    e.ID = id;
    for (const auto& [name, code] : items)
        e.items.push_back({WStr(name), code});
    return e;
}

// An enumID of -1 means that the parameter has no enumeration.
FPParamDef Param(const char16_t* name, ParamType2 type, int enumID = -1) {
    return FPParamDef{WStr(name), 0, type, enumID};
}

// The enumID here belongs to the result; each parameter carries its own.
FPFunctionDef Function(FunctionID id, const char16_t* name, ParamType2 result, std::vector<FPParamDef> params,
                       int enumID = -1, int description = 0) {
    FPFunctionDef f;
    f.ID = id;
    f.internal_name = WStr(name);
    f.description = description;
    f.result_type = result;
    f.enumID = enumID;
    f.flags = 1;
    f.params = std::move(params);
    return f;
}

// The properties in key order, with their script names, types and enumerations.
struct PropertyDecl {
    const char16_t* name;
    ParamType2 type;
    int enumID;
};
// The position decides the ids and also selects the entry of OptionKeys(), so both lists must keep
// the same order. Hidden is at position 6 and has getter 12 and setter 13. Adding a property also
// moves the limit of 48 in Dispatch() and the first id of the named functions.
const PropertyDecl kProperties[] = {
    {u"ArchiveType", TYPE_ENUM, 0},
    {u"CoordinateSystem", TYPE_ENUM, 1},
    {u"AnimTimeRange", TYPE_ENUM, 2},
    {u"StartFrame", TYPE_INT, -1},
    {u"EndFrame", TYPE_INT, -1},
    {u"SamplesPerFrame", TYPE_INT, -1},
    {u"Hidden", TYPE_bool, -1},
    {u"UVs", TYPE_bool, -1},
    {u"Normals", TYPE_bool, -1},
    {u"VertexColors", TYPE_bool, -1},
    {u"ExtraChannels", TYPE_ENUM, 5},
    {u"Velocity", TYPE_bool, -1},
    {u"MaterialIDs", TYPE_bool, -1},
    {u"Visibility", TYPE_bool, -1},
    {u"LayerName", TYPE_bool, -1},
    {u"MaterialName", TYPE_bool, -1},
    {u"ObjectID", TYPE_bool, -1},
    {u"CustomAttributes", TYPE_bool, -1},
    {u"ParticleAsMesh", TYPE_bool, -1},
    {u"ShapeSuffix", TYPE_bool, -1},
    {u"ObjectAttributes", TYPE_bool, -1},
    {u"SplinesAsNURBS", TYPE_bool, -1},
    {u"PreserveInstances", TYPE_bool, -1},
    {u"CleanupMeshes", TYPE_bool, -1},
};

FPInterfaceDeclaration Declaration() {
    FPInterfaceDeclaration d;
    d.id = kInterfaceID;
    d.internal_name = WStr(u"AlembicExport");
    d.owner = &ExportClassDesc();
    // Builds the parameters the CA_ functions have in common. The optional time goes first and
    // shifts the others by one, which Dispatch() mirrors when it reads them.
    const auto ca = [](bool timed) {
        std::vector<FPParamDef> params;
        if (timed)
            params.push_back(Param(u"time", TYPE_TIMEVALUE));
        params.push_back(Param(u"node", TYPE_INODE));
        params.push_back(Param(u"location", TYPE_ENUM, 3));
        params.push_back(Param(u"index", TYPE_INDEX));
        return params;
    };
    const std::vector<FPParamDef> index{Param(u"index", TYPE_INDEX)};
    // Calls are matched by id, so the order of this list is free; CA_GetString stands before
    // CA_GetMatrix3 although its id is higher.
    d.functions = {
        Function(kSetDefaults, u"setDefaults", TYPE_VOID, {}, -1, kSetDefaultsText),
        Function(kCACount, u"CA_Count", TYPE_INT,
                 {Param(u"node", TYPE_INODE), Param(u"location", TYPE_ENUM, 3)}),
        Function(kCAName, u"CA_Name", kStringByValue, ca(false)),
        Function(kCAAnimated, u"CA_Animated", TYPE_BOOL, ca(false)),
        Function(kCAType, u"CA_Type", TYPE_ENUM, ca(false), 4),
        Function(kCAGetBool, u"CA_GetBool", TYPE_bool, ca(true)),
        Function(kCAGetInt, u"CA_GetInt", TYPE_INT, ca(true)),
        Function(kCAGetFloat, u"CA_GetFloat", TYPE_FLOAT, ca(true)),
        Function(kCAGetPoint2, u"CA_GetPoint2", TYPE_POINT2, ca(true)),
        Function(kCAGetPoint3, u"CA_GetPoint3", TYPE_POINT3, ca(true)),
        Function(kCAGetPoint4, u"CA_GetPoint4", TYPE_POINT4, ca(true)),
        Function(kCAGetString, u"CA_GetString", kStringByValue, ca(true)),
        Function(kCAGetMatrix3, u"CA_GetMatrix3", TYPE_MATRIX3, ca(true)),
        Function(kOASetNode, u"OA_SetNode", TYPE_VOID, {Param(u"node", TYPE_INODE)}),
        Function(kOACount, u"OA_Count", TYPE_INT, {}),
        Function(kOAName, u"OA_Name", kStringByValue, index),
        Function(kOAType, u"OA_Type", TYPE_ENUM, index, 4),
        Function(kOAGetBool, u"OA_GetBool", TYPE_bool, index),
        Function(kOAGetInt, u"OA_GetInt", TYPE_INT, index),
        Function(kOAGetULong, u"OA_GetULong", TYPE_DWORD, index),
        Function(kOAGetFloat, u"OA_GetFloat", TYPE_FLOAT, index),
        Function(kOAGetPoint3, u"OA_GetPoint3", TYPE_POINT3, index),
        Function(kOAGetString, u"OA_GetString", kStringByValue, index),
    };
    // Even ids read and odd ids write, the rule by which Dispatch() takes an id apart again.
    for (size_t i = 0; i < std::size(kProperties); ++i) {
        FPPropDef prop;
        prop.getter_ID = static_cast<FunctionID>(2 * i);
        prop.setter_ID = static_cast<FunctionID>(2 * i + 1);
        prop.internal_name = WStr(kProperties[i].name);
        prop.description = 1;
        prop.prop_type = kProperties[i].type;
        prop.enumID = kProperties[i].enumID;
        d.props.push_back(prop);
    }
    // The first argument is the id used by the enumID values above. Enumeration 1 gives each value
    // two names, so ZUp and Zarn both mean 0. In enumeration 4, Error is 9, the type of a default
    // ObjectAttribute.
    d.enumerations = {
        Enumeration(0, {{u"HDF5", 0}, {u"Ogawa", 1}}),
        Enumeration(1, {{u"Zarn", 0}, {u"Quendra", 1}, {u"ZUp", 0}, {u"YUp", 1}}),
        Enumeration(2, {{u"CurrentFrame", 0}, {u"TimeSlider", 1}, {u"StartEnd", 2}}),
        Enumeration(3, {{u"modifier", 0}, {u"xform", 1}, {u"geom", 2}}),
        Enumeration(4, {{u"Bool", 0},
                        {u"Int", 1},
                        {u"ULong", 2},
                        {u"Float", 3},
                        {u"Point2", 4},
                        {u"Point3", 5},
                        {u"Point4", 6},
                        {u"String", 7},
                        {u"Matrix3", 8},
                        {u"Error", 9}}),
        Enumeration(5, {{u"None", 0}, {u"UV", 1}, {u"UVW", 2}}),
    };
    return d;
}

// Parameter i of the call; a call with fewer parameters than declared fails as the SDK's arrays do.
const FPValue& Arg(FPParams* p, size_t i) {
    // Without this test a call with no parameter block would dereference null; it is reported as a
    // missing parameter instead.
    if (!p)
        throw ZarnSDK::Util::OutOfRangeException();
    return p->params[i];
}

} // namespace

AlembicExportInterface::AlembicExportInterface() {
    load_descriptor(Declaration());
}

// Each branch sets the result and returns FPS_OK. An exception from Arg() is not caught here and
// reaches the caller. The time argument is unnamed because the timed functions take their time
// from their own first parameter.
FPStatus AlembicExportInterface::Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    if (fid >= 0 && fid < 48) {
        // Halving the id gives the position and the remainder tells getter from setter: 13 gives
        // position 6, Hidden, and remainder 1, a write.
        const OptionKey& key = OptionKeys()[static_cast<size_t>(fid / 2)];
        const PropertyDecl& decl = kProperties[fid / 2];
        if (fid % 2 == 1) {
            const FPValue& v = Arg(p, 0);
            // Options are stored as integers, so a bool becomes 1 or 0 first.
            WriteOptionKey(key, decl.type == TYPE_bool ? (v.AsBool() ? 1 : 0) : v.AsInt());
            result = FPValue();
        } else if (decl.type == TYPE_bool) {
            // Only a stored 1 reads as true; any other number gives false.
            result = FPValue::Bool(ReadOptionKey(key) == 1, TYPE_bool);
        } else {
            // The declared type is passed along so that an enumeration value is returned as one
            // and not as a plain integer.
            result = FPValue::Int(ReadOptionKey(key), decl.type);
        }
        return FPS_OK;
    }
    if (fid == kSetDefaults) {
        ResetOptions();
        result = FPValue();
        return FPS_OK;
    }
    if (fid >= kCACount && fid <= kCAGetString) {
        // With a time, the node, location and index are parameters 1, 2 and 3; without one they
        // are 0, 1 and 2.
        const bool timed = fid >= kCAGetBool;
        const size_t first = timed ? 1 : 0;
        const TimeValue at = timed ? Arg(p, 0).AsInt() : 0;
        INode* node = Arg(p, first).AsNode();
        const int location = Arg(p, first + 1).AsInt();
        // Made anew for each call, so no node is remembered between calls and scripts may mix
        // nodes freely.
        CustomAttributeHolder holder;
        holder.SetNode(node);
        // Has to be answered before the index is read, because CA_Count declares no index and
        // reading one would fail.
        if (fid == kCACount) {
            result = FPValue::Int(holder.Count(location));
            return FPS_OK;
        }
        const int index = Arg(p, first + 2).AsInt();
        switch (fid) {
        case kCAName:
            result = FPValue::String(holder.Name(location, index), kStringByValue);
            break;
        case kCAAnimated:
            // TYPE_BOOL and TYPE_bool are separate types; this function is declared with the
            // former, so the value goes in as an integer.
            result = FPValue::Int(holder.IsAnimated(location, index) ? 1 : 0, TYPE_BOOL);
            break;
        case kCAType:
            result = FPValue::Int(holder.ValueType(location, index), TYPE_ENUM);
            break;
        case kCAGetBool:
            result = FPValue::Bool(holder.GetBool(location, index, at), TYPE_bool);
            break;
        case kCAGetInt:
            result = FPValue::Int(holder.GetInt(location, index, at));
            break;
        case kCAGetFloat:
            result = FPValue::Float(holder.GetFloat(location, index, at));
            break;
        case kCAGetPoint2:
            result = FPValue::Point(holder.GetPoint2(location, index, at));
            break;
        case kCAGetPoint3:
            result = FPValue::Point(holder.GetPoint3(location, index, at));
            break;
        case kCAGetPoint4:
            result = FPValue::Point(holder.GetPoint4(location, index, at));
            break;
        case kCAGetMatrix3:
            result = FPValue::Matrix(holder.GetMatrix3(location, index, at));
            break;
        // Only kCAGetString can arrive here: the count has returned already and the range test
        // excludes other ids.
        default:
            result = FPValue::String(holder.GetString(location, index, at), kStringByValue);
            break;
        }
        return FPS_OK;
    }
    if (fid == kOASetNode) {
        // The list stays in the interface object until the next OA_SetNode call. A null node
        // leaves it empty.
        attributes_.SetNode(Arg(p, 0).AsNode());
        result = FPValue();
        return FPS_OK;
    }
    if (fid == kOACount) {
        result = FPValue::Int(attributes_.Count());
        return FPS_OK;
    }
    if (fid >= kOAName && fid <= kOAGetString) {
        // An index outside the list gives the default attribute, so a script sees the type Error
        // and an empty name instead of a failed call.
        const ObjectAttribute& a = attributes_.GetAttribute(Arg(p, 0).AsInt());
        switch (fid) {
        case kOAName:
            result = FPValue::String(a.Name(), kStringByValue);
            break;
        case kOAType:
            result = FPValue::Int(a.Type(), TYPE_ENUM);
            break;
        case kOAGetBool:
            result = FPValue::Bool(a.GetBool(), TYPE_bool);
            break;
        case kOAGetInt:
            result = FPValue::Int(a.GetInt());
            break;
        case kOAGetULong:
            // The value travels as a signed integer under the DWORD type: 4294967295 is passed as
            // -1 with the same bits.
            result = FPValue::Int(static_cast<int>(a.GetULong()), TYPE_DWORD);
            break;
        case kOAGetFloat:
            result = FPValue::Float(a.GetFloat());
            break;
        case kOAGetPoint3:
            result = FPValue::Point(a.GetPoint3());
            break;
        // Only kOAGetString is left for this case.
        default:
            result = FPValue::String(a.GetString(), kStringByValue);
            break;
        }
        return FPS_OK;
    }
    // Reached for negative ids and those above 70; the result is left untouched.
    return FPS_NO_SUCH_FUNCTION;
}

// The object is built, and its descriptor loaded, on the first call. All callers get the same one
// and so share the node set by OA_SetNode.
AlembicExportInterface& ExportInterface() {
    static AlembicExportInterface fpi;
    return fpi;
}

} // namespace cachewrite
