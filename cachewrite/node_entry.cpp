/*
 * Builds a tree of entries that mirrors the host's nodes, then passes sample times down it.
 * AddChildEntries constructs an entry for each scanned child and calls its AddNode, which makes
 * the transform writer, shares or creates the shape, and calls AddChildEntries again for the next
 * level. One instance table serves the whole build, so a later entry can reuse the shape of the
 * first entry that met the same object. Write relies on the writers that AddNode made.
 */
#include "cachewrite/node_entry.h"

#include "cachewrite/export_options.h"
#include "cachewrite/run_state.h"
#include "cachewrite/writers/bezier_writer.h"
#include "cachewrite/writers/camera_writer.h"
#include "cachewrite/writers/mesh_writer.h"
#include "cachewrite/writers/nurbs_writer.h"
#include "cachewrite/writers/points_writer.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/node_sanitizer.h"
#include "platform/zkernel/shape.h"

namespace cachewrite {

using namespace Alembic::Abc;

namespace {

constexpr Class_ID kSimulationClassID(0x2a723864, 0x7f603f64);

bool IsMeshClass(const Class_ID& id) {
    return id == polyObjectClassID || id == EPOLYOBJ_CLASS_ID || id == triObjectClassID ||
           id == EDITTRIOBJ_CLASS_ID;
}

bool IsHiddenNode(INode* node) {
    return node->IsNodeHidden() || node->IsHidden(0, 0);
}

// The host's editable and simple splines.
bool IsSplineShape(Object* object) {
    return GetBezierShape(object) != nullptr;
}

// Names and writer kinds are decided from the object at time 0, whatever frame range is exported.
Object* ObjectAtZero(INode* node) {
    return node->EvalWorldState(0, TRUE).obj;
}

} // namespace

std::string ShapeNameFor(INode* node, const WStr& name) {
    const ZarnAlembicOptions& o = GetExportOptions();
    if (!o.ExportHidden && IsHiddenNode(node))
        return "<Hidden>";
    Object* object = ObjectAtZero(node);
    if (!object)
        return "<Unknown>";
    const SClass_ID sc = object->SuperClassID();
    if (o.AddShapeSuffix && (sc == GEOMOBJECT_CLASS_ID || sc == SHAPE_CLASS_ID)) {
        const bool particles = object->GetInterface(I_PARTICLEOBJ) != nullptr;
        // The suffix marks shapes that end up as meshes, so these tests must agree with
        // ChooseShapeWriter. Particles written as points keep the plain name even if they could
        // convert to triangles.
        if (IsMeshClass(object->ClassID()) || (particles && o.ExportParticleAsMesh) ||
            (!particles && object->CanConvertToType(triObjectClassID)))
            return name.ToUTF8() + "Shape";
    }
    return name.ToUTF8();
}

// The order of the tests decides the result. Splines and particles are tested before the general
// triangle conversion, which would otherwise claim any of them that can convert. With
// ExportSplinesAsNURBS set, an editable spline skips Bezier and falls through to the NURBS test.
ShapeKind ChooseShapeWriter(Object* object) {
    const ZarnAlembicOptions& o = GetExportOptions();
    const Class_ID id = object->ClassID();
    if (id == kSimulationClassID)
        CurrentRun().simulationDataSeen = true;
    if (IsMeshClass(id))
        return ShapeKind::Mesh;
    if (IsSplineShape(object) && !o.ExportSplinesAsNURBS)
        return ShapeKind::Bezier;
    if (object->SuperClassID() == SHAPE_CLASS_ID &&
        (object->CanConvertToType(EDITABLE_SURF_CLASS_ID) || object->CanConvertToType(splineShapeClassID)))
        return ShapeKind::Nurbs;
    if (object->GetInterface(I_PARTICLEOBJ))
        return o.ExportParticleAsMesh ? ShapeKind::Mesh : ShapeKind::Points;
    if (object->CanConvertToType(triObjectClassID))
        return ShapeKind::Mesh;
    return ShapeKind::None;
}

ZarnAlembicNode::ZarnAlembicNode(INode* node, const WStr& name, INode* parentNode, OObject parentObject,
                                 InstanceTable& instances)
    : node_(node), parentNode_(parentNode), name_(name), parentObject_(parentObject) {
    if (GetExportOptions().ExportPreserveInstances) {
        Object* ref = node->GetObjectRef();
        // emplace leaves an existing row alone, so the first entry stays the master for all later
        // ones. The table and master_ hold plain pointers, which stay valid while the entries live
        // because each entry is allocated on its own and does not move when its vector grows.
        const auto [found, inserted] = instances.emplace(ref, this);
        if (!inserted)
            master_ = found->second;
    }
}

// This node's writers go before its children, so a child's writers must not use the parent
// transform writer while they are being destroyed.
ZarnAlembicNode::~ZarnAlembicNode() {
    shape_.reset();
    transform_.reset();
    children_.clear();
}

void ZarnAlembicNode::SetShapeWriter(std::unique_ptr<ZarnAlembicWriter> writer) {
    shape_ = std::move(writer);
}

void ZarnAlembicNode::AddNode(InstanceTable& instances) {
    const ZarnAlembicOptions& o = GetExportOptions();
    // The transform writer comes first because GetParentObject returns an empty object without it.
    // It is made for unselected nodes too, so selected descendants keep their place in the
    // hierarchy.
    transform_ = std::make_unique<ZarnTransformWriter>(parentObject_, parentNode_, node_, name_.ToUTF8());
    shapeName_ = ShapeNameFor(node_, name_);
    const bool wanted = !o.SelectedOnly || node_->Selected();
    bool instanced = false;
    // The master may have no shape, for instance because it was not selected. This entry then
    // writes its own shape, and so does each later instance, since the master is not replaced.
    if (wanted && master_ && master_->shape_) {
        OObject shared = master_->shape_->GetOObject();
        if (shared.valid()) {
            GetParentObject().addChildInstance(shared, shapeName_);
            instanced = true;
        }
    }
    if (wanted && !instanced) {
        if (Object* object = ObjectAtZero(node_)) {
            const SClass_ID sc = object->SuperClassID();
            if (sc == GEOMOBJECT_CLASS_ID || sc == SHAPE_CLASS_ID) {
                if (o.ExportHidden || !IsHiddenNode(node_))
                    CreateShapeWriter(object);
            } else if (sc == CAMERA_CLASS_ID) {
                shape_ = MakeShapeWriter(ShapeKind::Camera, *this, node_, object);
            }
        }
    }
    AddChildEntries(node_, GetChildParentObject(), instances, children_);
    // The link is set after the child's AddNode has finished, so a transform writer cannot count
    // on its parent writer during construction.
    for (const auto& child : children_)
        if (child->transform_)
            child->transform_->SetParentWriter(transform_.get());
}

void AddChildEntries(INode* parent, OObject parentObject, InstanceTable& instances,
                     std::vector<std::unique_ptr<ZarnAlembicNode>>& entries) {
    ZarnSDK::Util::NodeSanitizer& sanitizer = ZarnSDK::Util::NodeSanitizer::GetInstance();
    for (int i = 0; i < parent->NumberOfChildren(); ++i) {
        INode* child = parent->GetChildNode(i);
        // Skipping a child also drops everything below it, as its subtree is reached through its
        // entry alone.
        if (!child || !sanitizer.IsScannedNode(child))
            continue;
        auto entry = std::make_unique<ZarnAlembicNode>(child, sanitizer.GetUniqueName(child, false), parent,
                                                       parentObject, instances);
        entry->AddNode(instances);
        entries.push_back(std::move(entry));
    }
}

void ZarnAlembicNode::CreateShapeWriter(Object* object) {
    shape_ = MakeShapeWriter(ChooseShapeWriter(object), *this, node_, object);
}

void ZarnAlembicNode::Write(TimeValue t) {
    transform_->Write(t);
    if (shape_)
        shape_->Write(t);
    for (const auto& child : children_)
        child->Write(t);
}

OObject ZarnAlembicNode::GetParentObject() {
    return transform_ ? transform_->GetInnerTransform() : OObject();
}

OObject ZarnAlembicNode::GetChildParentObject() {
    return transform_ ? transform_->GetNodeTransform() : OObject();
}

OCompoundProperty ZarnAlembicNode::GetTransformProperties() {
    return transform_ ? transform_->GetUserProperties() : OCompoundProperty();
}

std::unique_ptr<ZarnAlembicWriter> MakeShapeWriter(ShapeKind kind, ZarnAlembicNode& entry, INode* node,
                                                   Object* object) {
    // Refers to the entry's own string, so AddNode must have set the shape name before this call.
    const std::string& name = entry.GetShapeName();
    switch (kind) {
    case ShapeKind::Mesh:
        return std::make_unique<ZarnMeshWriter>(entry, node, name);
    case ShapeKind::Points:
        return std::make_unique<ZarnPointPrimitiveWriter>(entry, node, name);
    case ShapeKind::Bezier:
        return std::make_unique<ZarnBezierWriter>(entry, node, object, name);
    case ShapeKind::Nurbs:
        return std::make_unique<ZarnNurbsWriter>(entry, node, object);
    case ShapeKind::Camera:
        return std::make_unique<ZarnCameraWriter>(entry, node, name);
    case ShapeKind::None:
        break;
    }
    return nullptr;
}

} // namespace cachewrite
