#pragma once
// Triangle meshes as script values: `meshOf <node>` gives a copy of the node's mesh, `setMesh <node>
// <mesh>` makes a mesh the node's object. Published functions take them as Mesh values.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value_core.h"
#include "platform/ztrimesh/mesh.h"

ZARNSCRPT_EXPORT extern ValueMetaClass MeshValue_class;

class ZARNSCRPT_EXPORT MeshValue : public Value {
public:
    MeshValue() : Value(&MeshValue_class) {}
    explicit MeshValue(Mesh m) : Value(&MeshValue_class), mesh(std::move(m)) {}

    void sprin1(CharStream* s) override;
    // numVerts and numFaces.
    Value* get_property(Value** arg_list, int count) override;

    Mesh mesh;
};
