#pragma once
// Facts about a node besides its geometry: 27 display and render attributes, its layer, material and
// object id, and its faces by material id. All of them are written once, at the first sample.

#include "geometry/point3.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"
#include "platform/zarnutil/array.h"
#include "platform/zarnutil/wstr.h"

#include <map>
#include <vector>

class INode;

namespace cachewrite {

struct ObjectAttributeName {
    int index;
    const char16_t* name;
    int type; // AttributeValueType
};

// The 27 attributes in order.
const std::vector<ObjectAttributeName>& ObjectAttributeNames();

class ObjectAttribute {
public:
    ObjectAttribute() = default; // the default attribute: index 27, no name, type Error
    // Reads one attribute of the node; the node's by-layer switches other than the attribute's own
    // are off while it is read and restored afterwards.
    ObjectAttribute(const ObjectAttributeName& descriptor, INode* node);

    int Index() const { return index_; }
    const WStr& Name() const { return name_; }
    int Type() const { return type_; }
    bool GetBool() const;
    int GetInt() const;
    unsigned GetULong() const;
    float GetFloat() const;
    Point3 GetPoint3() const;
    WStr GetString() const;

private:
    int index_ = 27;
    WStr name_;
    int type_ = 9;
    bool bool_ = false;
    int int_ = 0;
    unsigned ulong_ = 0;
    float float_ = 0.0f;
    Point3 point3_;
    WStr string_;
};

class ObjectAttributeList {
public:
    // The 27 attributes of the node, or none for a null node.
    void SetNode(INode* node);
    int Count() const { return static_cast<int>(list_.length()); }
    // The default attribute for an index outside the list.
    const ObjectAttribute& GetAttribute(int index) const;

private:
    ZarnSDK::Array<ObjectAttribute> list_;
};

// "Zarn_ObjectAttribute" with the 27 attributes, unless the target has it already.
void WriteObjectAttributes(Alembic::Abc::OCompoundProperty target, INode* node);
// "Zarn_LayerName", "Zarn_MaterialName", "Zarn_ObjectID", each as its option asks.
void WriteLayerNameProperty(Alembic::Abc::OCompoundProperty target, INode* node);
void WriteMaterialNameProperty(Alembic::Abc::OCompoundProperty target, INode* node);
void WriteObjectIdProperty(Alembic::Abc::OCompoundProperty target, INode* node);
// One face set "Zarn_MaterialID_<id>" per material id, sampled as the run's properties are. A set
// made late is padded with `samplesBefore` empty samples; a set whose id the table lacks gets an
// empty sample.
void WriteMaterialIdProperty(Alembic::AbcGeom::OPolyMeshSchema& mesh,
                             const std::map<int, std::vector<int>>& table, size_t samplesBefore = 0);

} // namespace cachewrite
