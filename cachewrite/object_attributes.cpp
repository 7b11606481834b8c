/*
 * Turns a host node's display, render, layer, material and id settings into Alembic properties.
 * WriteObjectAttributes fills an ObjectAttributeList, whose elements each read one setting while
 * being constructed, and then writes each element according to its stored type. The name and
 * object id writers put a single property straight on the target, while WriteMaterialIdProperty
 * keeps one face set per material id in step with the mesh samples. All of them use the time
 * sampling index of the current run.
 */
#include "cachewrite/object_attributes.h"

#include "cachewrite/custom_attributes.h"
#include "cachewrite/export_options.h"
#include "cachewrite/run_state.h"
#include "cachewrite/writers/writer_support.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/mtl.h"

#include <set>

namespace cachewrite {

using namespace Alembic::AbcGeom;

// Each index selects the case in the ObjectAttribute constructor that reads the value, and the
// type must match the field which that case fills. Row 23, for example, is a kFloatType and case
// 23 sets float_; with another type the value would be neither returned nor written correctly. The
// names become property names in the archive, and ByLayerSwitch compares three of them as text, so
// renaming one of those means changing it there too.
const std::vector<ObjectAttributeName>& ObjectAttributeNames() {
    static const std::vector<ObjectAttributeName> names = {
        {0, u"Hide", kBoolType},
        {1, u"Freeze", kBoolType},
        {2, u"SeeThrough", kBoolType},
        {3, u"DisplayAsBox", kBoolType},
        {4, u"BackfaceCull", kBoolType},
        {5, u"EdgesOnly", kBoolType},
        {6, u"VertexTicks", kBoolType},
        {7, u"MotionPaths", kBoolType},
        {8, u"IgnoreExtents", kBoolType},
        {9, u"ShowFrozenInGray", kBoolType},
        {10, u"NeverDegrade", kBoolType},
        {11, u"Renderable", kBoolType},
        {12, u"InheritVisibility", kBoolType},
        {13, u"VisibleToCamera", kBoolType},
        {14, u"VisibleToReflection", kBoolType},
        {15, u"ReceiveShadows", kBoolType},
        {16, u"CastShadows", kBoolType},
        {17, u"ApplyAtmospherics", kBoolType},
        {18, u"RenderOccludedObjects", kBoolType},
        {19, u"DisplayByLayer", kBoolType},
        {20, u"RenderingByLayer", kBoolType},
        {21, u"MotionBlurByLayer", kBoolType},
        {22, u"MotionBlurEnabled", kBoolType},
        {23, u"MotionBlurMultiplier", kFloatType},
        {24, u"MotionBlurType", kIntType},
        {25, u"ObjectID", kULongType},
        {26, u"UserPropBuffer", kStringType},
    };
    return names;
}

namespace {

// Switches a node's by-layer flags off while one attribute is read, and back on however it ends.
class ByLayerSwitch {
public:
    ByLayerSwitch(INode* node, std::u16string_view attribute)
        : layer_(static_cast<INodeLayerProperties*>(node->GetInterface(NODELAYERPROPERTIES_INTERFACE))) {
        if (!layer_)
            return;
        // The old values are saved before anything is switched, both for the destructor to put
        // back and for the by-layer attributes, which report these saved values. Without the
        // interface they stay false.
        display_ = layer_->GetDisplayByLayer();
        render_ = layer_->GetRenderByLayer();
        motion_ = layer_->GetMotionByLayer();
        // The flag that is itself being read is left alone. For "DisplayByLayer" the display flag
        // keeps its value while the render and motion flags are switched off.
        keepDisplay_ = attribute == u"DisplayByLayer";
        keepRender_ = attribute == u"RenderingByLayer";
        keepMotion_ = attribute == u"MotionBlurByLayer";
        if (!keepDisplay_)
            layer_->SetDisplayByLayer(false);
        if (!keepRender_)
            layer_->SetRenderByLayer(false);
        if (!keepMotion_)
            layer_->SetMotionByLayer(false);
    }
    ~ByLayerSwitch() {
        if (!layer_)
            return;
        if (!keepDisplay_)
            layer_->SetDisplayByLayer(display_);
        if (!keepRender_)
            layer_->SetRenderByLayer(render_);
        if (!keepMotion_)
            layer_->SetMotionByLayer(motion_);
    }
    // A copy would restore the flags a second time, possibly after they had been changed again.
    ByLayerSwitch(const ByLayerSwitch&) = delete;
    ByLayerSwitch& operator=(const ByLayerSwitch&) = delete;

    bool Display() const { return display_; }
    bool Render() const { return render_; }
    bool Motion() const { return motion_; }

private:
    INodeLayerProperties* layer_;
    bool display_ = false, render_ = false, motion_ = false;
    bool keepDisplay_ = false, keepRender_ = false, keepMotion_ = false;
};

} // namespace

ObjectAttribute::ObjectAttribute(const ObjectAttributeName& d, INode* node)
    : index_(d.index), name_(d.name), type_(d.type) {
    // Must be a named local: a temporary would be destroyed at the end of this statement and put
    // the flags back before the switch below reads the node.
    const ByLayerSwitch layers(node, d.name);
    // The host getters return different types; comparing with zero turns each result into a plain
    // bool.
    const auto flag = [](auto v) { return v != 0; };
    switch (d.index) {
    case 0:
        bool_ = flag(node->IsHidden());
        break;
    case 1:
        bool_ = flag(node->IsFrozen());
        break;
    case 2:
        bool_ = flag(node->GetXRayMtl());
        break;
    case 3:
        bool_ = flag(node->GetBoxMode());
        break;
    case 4:
        bool_ = flag(node->GetBackCull());
        break;
    case 5:
        bool_ = flag(node->GetEdgesOnly());
        break;
    case 6:
        bool_ = flag(node->GetVertTicks());
        break;
    case 7:
        bool_ = flag(node->GetTrajectoryON());
        break;
    case 8:
        bool_ = flag(node->GetIgnoreExtents());
        break;
    case 9:
        // The host's flag has the opposite sense, so it is inverted: frozen objects shown with
        // their material give false.
        bool_ = !node->ShowFrozenWithMtl();
        break;
    case 10: {
        auto* display =
            static_cast<INodeDisplayProperties*>(node->GetInterface(NODEDISPLAYPROPERTIES_INTERFACE));
        // A node without the display interface counts as false.
        bool_ = display && display->GetDegradeNever();
        break;
    }
    case 11:
        bool_ = flag(node->Renderable());
        break;
    case 12:
        bool_ = flag(node->GetInheritVisibility());
        break;
    case 13:
        // Only the low byte counts: 0x0100 gives false and 0x0101 gives true.
        bool_ = (node->GetPrimaryVisibility() & 0xFF) != 0;
        break;
    case 14:
        bool_ = (node->GetSecondaryVisibility() & 0xFF) != 0;
        break;
    case 15:
        bool_ = flag(node->RcvShadows());
        break;
    case 16:
        bool_ = flag(node->CastShadows());
        break;
    case 17:
        bool_ = flag(node->ApplyAtmospherics());
        break;
    case 18:
        bool_ = flag(node->GetRenderOccluded());
        break;
    case 19:
        bool_ = layers.Display();
        break;
    case 20:
        bool_ = layers.Render();
        break;
    case 21:
        bool_ = layers.Motion();
        break;
    case 22:
        // Motion blur is read at time 0, here and for the multiplier below, not at the sample
        // being written.
        bool_ = flag(node->GetMotBlurOnOff(0));
        break;
    case 23:
        float_ = node->GetImageBlurMultiplier(0);
        break;
    case 24:
        int_ = node->MotBlur();
        break;
    case 25:
        ulong_ = node->GetGBufID();
        break;
    case 26:
        node->GetUserPropBuffer(string_);
        break;
    default:
        break;
    }
}

// Each getter answers for its own type and otherwise returns a zero or empty value without
// converting. GetInt on "ObjectID", which is a kULongType, gives 0 and not the id.
bool ObjectAttribute::GetBool() const {
    return type_ == kBoolType && bool_;
}
int ObjectAttribute::GetInt() const {
    return type_ == kIntType ? int_ : 0;
}
unsigned ObjectAttribute::GetULong() const {
    return type_ == kULongType ? ulong_ : 0;
}
float ObjectAttribute::GetFloat() const {
    return type_ == kFloatType ? float_ : 0.0f;
}
Point3 ObjectAttribute::GetPoint3() const {
    return type_ == kPoint3Type ? point3_ : Point3();
}
WStr ObjectAttribute::GetString() const {
    return type_ == kStringType ? string_ : WStr();
}

void ObjectAttributeList::SetNode(INode* node) {
    // Cleared before the null test, so a null node leaves an empty list and not the previous
    // node's values.
    list_.removeAll();
    if (!node)
        return;
    for (const ObjectAttributeName& d : ObjectAttributeNames())
        list_.append(ObjectAttribute(d, node));
}

const ObjectAttribute& ObjectAttributeList::GetAttribute(int index) const {
    // Static so that the returned reference stays valid; a negative or too large index gets this
    // shared default. A reference into the list lasts only until the next SetNode.
    static const ObjectAttribute kDefault;
    return index >= 0 && index < Count() ? list_[static_cast<size_t>(index)] : kDefault;
}

void WriteObjectAttributes(OCompoundProperty target, INode* node) {
    // Written once: later samples find the compound and read nothing of the node.
    if (!GetExportOptions().ExportObjectAttributes || target.getPropertyHeader("Zarn_ObjectAttribute"))
        return;
    ObjectAttributeList list;
    list.SetNode(node);
    OCompoundProperty compound(target, "Zarn_ObjectAttribute");
    const uint32_t ts = CurrentRun().timeSamplingIndex;
    const ErrorHandler::Policy policy = compound.getErrorHandlerPolicy();
    for (int i = 0; i < list.Count(); ++i) {
        const ObjectAttribute& a = list.GetAttribute(i);
        const std::string name = a.Name().ToUTF8();
        // Types without a case, such as kPoint3Type, write nothing.
        switch (a.Type()) {
        case kBoolType:
            OBoolProperty(compound, name, ts, policy).set(bool_t(a.GetBool()));
            break;
        case kIntType:
            OInt32Property(compound, name, ts, policy).set(a.GetInt());
            break;
        case kULongType:
            // The id is widened to 64 bits here, whereas WriteObjectIdProperty stores the same
            // host value as 32 bits.
            OUInt64Property(compound, name, ts, policy).set(uint64_t(a.GetULong()));
            break;
        case kFloatType:
            OFloatProperty(compound, name, ts, policy).set(a.GetFloat());
            break;
        case kStringType:
            OStringProperty(compound, name, ts, policy).set(a.GetString().ToUTF8());
            break;
        default:
            break;
        }
    }
}

void WriteLayerNameProperty(OCompoundProperty target, INode* node) {
    if (!GetExportOptions().ExportLayerName)
        return;
    // The cast gives null both for a missing reference and for one that is not a layer, and no
    // property is written then.
    auto* layer = dynamic_cast<ILayer*>(node->GetReference(NODE_LAYER_REF));
    if (!layer)
        return;
    // There is no test for an existing property as in WriteObjectAttributes, so call this once per
    // target: Alembic does not accept two properties of one name in a compound.
    OStringProperty(target, "Zarn_LayerName", CurrentRun().timeSamplingIndex, target.getErrorHandlerPolicy())
        .set(WStr(layer->GetName()).ToUTF8());
}

void WriteMaterialNameProperty(OCompoundProperty target, INode* node) {
    // A node without a material gets no property at all, not an empty name.
    if (!GetExportOptions().ExportMaterialName || !node->GetMtl())
        return;
    OStringProperty(target, "Zarn_MaterialName", CurrentRun().timeSamplingIndex,
                    target.getErrorHandlerPolicy())
        .set(node->GetMtl()->GetName().ToUTF8());
}

void WriteObjectIdProperty(OCompoundProperty target, INode* node) {
    if (!GetExportOptions().ExportObjectID)
        return;
    OUInt32Property(target, "Zarn_ObjectID", CurrentRun().timeSamplingIndex, target.getErrorHandlerPolicy())
        .set(uint32_t(node->GetGBufID()));
}

// Adds exactly one sample to every face set of the mesh per call, so it has to be called for each
// mesh sample, even with an empty table. samplesBefore is the number of mesh samples written
// before this one.
void WriteMaterialIdProperty(OPolyMeshSchema& mesh, const std::map<int, std::vector<int>>& table,
                             size_t samplesBefore) {
    const uint32_t ts = CurrentRun().timeSamplingIndex;
    std::vector<std::string> existing;
    mesh.getFaceSetNames(existing);
    // Starts with all face sets the mesh has; the loop removes those the table covers, and the
    // rest are absent from this sample.
    std::set<std::string> absent(existing.begin(), existing.end());
    for (const auto& [id, faces] : table) {
        const std::string name = "Zarn_MaterialID_" + std::to_string(id);
        absent.erase(name);
        OFaceSet faceSet;
        if (mesh.hasFaceSet(name)) {
            faceSet = mesh.getFaceSet(name);
        } else {
            faceSet = mesh.createFaceSet(name);
            // The run's sampling, as every other property of the mesh has.
            faceSet.getSchema().setTimeSampling(ts);
            OCompoundProperty props = faceSet.getProperties();
            OInt32Property(props, "Zarn_MaterialID", ts, props.getErrorHandlerPolicy()).set(int32_t(id));
            // A material that first appears late is padded with empty samples so that its indices
            // line up with the mesh. If it first appears in the third sample, samplesBefore is 2,
            // and two empty samples precede the real one.
            for (size_t i = 0; i < samplesBefore; ++i)
                faceSet.getSchema().set(OFaceSetSchema::Sample(EmptyArray<Int32ArraySample>()));
        }
        // Int32ArraySample points at the vector's memory and does not copy it, so the list must
        // outlive the set call.
        std::vector<int32_t> list(faces.begin(), faces.end());
        faceSet.getSchema().set(
            OFaceSetSchema::Sample(list.empty() ? EmptyArray<Int32ArraySample>() : Int32ArraySample(list)));
    }
    // Without this empty sample a face set would fall behind the mesh, and its last faces would
    // still seem assigned to a material no longer in use.
    for (const std::string& name : absent)
        mesh.getFaceSet(name).getSchema().set(OFaceSetSchema::Sample(EmptyArray<Int32ArraySample>()));
}

} // namespace cachewrite
