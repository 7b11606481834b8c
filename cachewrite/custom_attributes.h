#pragma once
// Custom attributes of a node: collected from its modifiers and its base object into three lists
// by location, exported as typed scalar properties named after the attributes, and read by the
// CA_ functions of the script interface.

#include "geometry/matrix3.h"
#include "geometry/point2.h"
#include "geometry/point3.h"
#include "geometry/point4.h"
#include "platform/alembic/Alembic/Abc/All.h"
#include "platform/zarnutil/array.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/interval.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Animatable;
class Control;
class INode;
class IParamBlock2;

namespace cachewrite {

enum CustomAttributeLocation { kModifierLocation = 0, kXformLocation = 1, kGeomLocation = 2 };
enum AttributeValueType {
    kBoolType = 0,
    kIntType = 1,
    kULongType = 2,
    kFloatType = 3,
    kPoint2Type = 4,
    kPoint3Type = 5,
    kPoint4Type = 6,
    kStringType = 7,
    kMatrix3Type = 8,
    kErrorType = 9
};

struct CustomAttributeEntry {
    WStr name;
    int valueType = kErrorType;
    Control* controller = nullptr;
    IParamBlock2* block = nullptr;
    unsigned short paramId = 0;
    int paramType = 0;
};

class CustomAttributeHolder {
public:
    // Collects the node's attributes; a null node gives three empty lists. Entries whose names occur
    // more than once across the modifier and xform lists are removed, each with a warning.
    void SetNode(INode* node);

    int Count(int location) const;
    // The out-of-range answers: "ERROR", Error, 255, not animated, zero values, the identity, "ERROR".
    WStr Name(int location, int index) const;
    int ValueType(int location, int index) const;
    int ParamType(int location, int index) const;
    bool IsAnimated(int location, int index) const;
    bool GetBool(int location, int index, TimeValue t) const;
    int GetInt(int location, int index, TimeValue t) const;
    float GetFloat(int location, int index, TimeValue t) const;
    Point2 GetPoint2(int location, int index, TimeValue t) const;
    Point3 GetPoint3(int location, int index, TimeValue t) const;
    Point4 GetPoint4(int location, int index, TimeValue t) const;
    Matrix3 GetMatrix3(int location, int index, TimeValue t) const;
    WStr GetString(int location, int index, TimeValue t) const;

    const ZarnSDK::Array<CustomAttributeEntry>& List(int location) const { return lists_[location]; }
    INode* Node() const { return node_; }

private:
    const CustomAttributeEntry* Entry(int location, int index) const;
    void Add(Animatable* anim, int location);
    void AddBlock(IParamBlock2* block, int location);
    void RemoveDuplicates();

    INode* node_ = nullptr;
    ZarnSDK::Array<CustomAttributeEntry> lists_[3];
};

// The properties a writer made for its attributes, by location prefix and name ("XFORM:Speed"), and
// the attributes it skipped because a property of their name holds another type. The node's attributes
// are collected at the writer's first sample; each location's first write decides what the later ones
// do: sample again the animated attributes whose properties the writer made, and nothing else.
struct CustomAttributeTable {
    std::map<std::string, Alembic::Abc::OScalarProperty> properties;
    std::set<std::string> skipped;

    std::optional<CustomAttributeHolder> holder;
    struct Resample {
        int index; // in the location's list
        Alembic::Abc::OScalarProperty property;
    };
    bool decided[3] = {false, false, false};
    std::vector<Resample> resampled[3];
    // The node's object attributes were looked for, and written unless they were there.
    bool objectAttributes = false;
};

// Exports one location's attributes into the container at time t.
void WriteCustomAttributes(const CustomAttributeHolder& holder, int location, const std::string& prefix,
                           Alembic::Abc::OCompoundProperty target, TimeValue t, CustomAttributeTable& table);
// The transform writer's attributes: the xform location, then the modifier location.
void WriteTransformCustomAttributes(Alembic::Abc::OCompoundProperty target, INode* node, TimeValue t,
                                    CustomAttributeTable& table);
// A shape writer's attributes: the geom location.
void WriteShapeCustomAttributes(Alembic::Abc::OCompoundProperty target, INode* node, TimeValue t,
                                CustomAttributeTable& table);

} // namespace cachewrite
