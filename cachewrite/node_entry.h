#pragma once
// The node tree of one export: one entry per exported host node, owning the node's transform writer
// and at most one shape writer, in the host's child order.

#include "cachewrite/writers/alembic_writer.h"
#include "cachewrite/writers/transform_writer.h"
#include "platform/zarnutil/wstr.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class INode;
class Object;

namespace cachewrite {

class ZarnAlembicNode;
// The first entry that met an object, while instances are preserved.
using InstanceTable = std::unordered_map<Object*, ZarnAlembicNode*>;

// What writes an object's shape.
enum class ShapeKind { None, Mesh, Points, Bezier, Nurbs, Camera };

class ZarnAlembicNode {
public:
    ZarnAlembicNode(INode* node, const WStr& name, INode* parentNode, Alembic::Abc::OObject parentObject,
                    InstanceTable& instances);
    ~ZarnAlembicNode();
    ZarnAlembicNode(const ZarnAlembicNode&) = delete;
    ZarnAlembicNode& operator=(const ZarnAlembicNode&) = delete;

    // Makes the writers and the child entries.
    void AddNode(InstanceTable& instances);
    // Transform, shape, then the children, depth first.
    void Write(TimeValue t);

    // Where the node's shape goes: the transform writer's inner transform.
    Alembic::Abc::OObject GetParentObject();
    // Where the children's transforms go: the node xform.
    Alembic::Abc::OObject GetChildParentObject();
    // The node xform's ".userProperties", for node-level properties of the shape writers.
    Alembic::Abc::OCompoundProperty GetTransformProperties();

    INode* GetNode() const { return node_; }
    const WStr& GetName() const { return name_; }
    const std::string& GetShapeName() const { return shapeName_; }
    ZarnAlembicWriter* GetShapeWriter() const { return shape_.get(); }
    ZarnTransformWriter* GetTransformWriter() const { return transform_.get(); }
    const std::vector<std::unique_ptr<ZarnAlembicNode>>& Children() const { return children_; }
    // The object the shape writer of an entry makes (for instances); kept once the writers exist.
    void SetShapeWriter(std::unique_ptr<ZarnAlembicWriter> writer);

private:
    void CreateShapeWriter(Object* object);

    INode* node_;
    INode* parentNode_;
    WStr name_;
    ZarnAlembicNode* master_ = nullptr;
    std::string shapeName_;
    Alembic::Abc::OObject parentObject_;
    std::vector<std::unique_ptr<ZarnAlembicNode>> children_;
    std::unique_ptr<ZarnTransformWriter> transform_;
    std::unique_ptr<ZarnAlembicWriter> shape_;
};

// Entries for the scanned children of `parent`, each with its writers and subtree, appended to
// `entries`; their transforms go under `parentObject`.
void AddChildEntries(INode* parent, Alembic::Abc::OObject parentObject, InstanceTable& instances,
                     std::vector<std::unique_ptr<ZarnAlembicNode>>& entries);

// The name of the node's shape object: "<Hidden>", "<Unknown>", the name with "Shape" or the name.
std::string ShapeNameFor(INode* node, const WStr& name);

// Which writer an object's shape gets (the simulation flag is set here for simulation objects).
ShapeKind ChooseShapeWriter(Object* object);

// The shape writer of a kind for the entry; null while no writer of that kind exists.
std::unique_ptr<ZarnAlembicWriter> MakeShapeWriter(ShapeKind kind, ZarnAlembicNode& entry, INode* node,
                                                   Object* object);

} // namespace cachewrite
