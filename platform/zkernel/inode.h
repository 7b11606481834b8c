#pragma once
// Scene nodes: the tree of the scene. A node has a name, a parent and children, a transform relative
// to its parent (one matrix, or position, rotation and scale keys), an object offset, flags, a wire
// colour, a material and the object it shows (which instanced nodes share).
//
// The scene owns its nodes: they are created by Interface::CreateObjectNode and deleted by
// Interface::DeleteNode, never through references.

#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "geometry/quat.h"
#include "platform/zarnutil/tab.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/animatable.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/object.h"
#include "platform/zkernel/scalevalue.h"
#include "platform/zkernel/track.h"
#include "platform/zkernel/zkernel_export.h"

#include <memory>
#include <vector>

class Mtl;
class INode;
class IDerivedObject;
using INodeTab = Tab<INode*>;

inline constexpr SClass_ID LAYER_CLASS_ID = 0x10F0;
// The node's reference that holds its layer.
inline constexpr int NODE_LAYER_REF = 6;
// Node interfaces: the by-layer switches, and the display properties outside the node's own.
inline constexpr Interface_ID NODELAYERPROPERTIES_INTERFACE(0x44E025F8, 0x6B071E44);
inline constexpr Interface_ID NODEDISPLAYPROPERTIES_INTERFACE(0x44EF2511, 0x6B071E99);

// Motion-blur kinds.
inline constexpr int MOTION_BLUR_NONE = 0;
inline constexpr int MOTION_BLUR_OBJECT = 1;
inline constexpr int MOTION_BLUR_IMAGE = 2;

// A node's display, rendering and motion-blur properties. A layer has a set of its own, which a node
// answers with instead of its own for each group whose by-layer switch is on.
struct ZKERNEL_EXPORT NodeProperties {
    // display
    bool seeThrough = false;
    bool boxMode = false;
    bool backCull = false;
    bool edgesOnly = true;
    bool vertexTicks = false;
    bool trajectory = false;
    bool ignoreExtents = false;
    bool showFrozenWithMtl = false;
    // rendering
    bool renderable = true;
    bool inheritVisibility = true;
    bool primaryVisibility = true;
    bool secondaryVisibility = true;
    bool receiveShadows = true;
    bool castShadows = true;
    bool applyAtmospherics = true;
    bool renderOccluded = false;
    // motion blur: on while the keyed value is above 0
    Track<float> motionBlurOn{1.0f};
    Track<float> motionBlurMultiplier{1.0f};
    int motionBlurType = MOTION_BLUR_NONE;
};

// A layer of the scene: a name, its hidden and frozen states and the properties of its nodes that
// follow it.
class ZKERNEL_EXPORT ILayer : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return LAYER_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x77A60FBD, 0x2D1A0D0B); }
    const MCHAR* GetName() const { return name_.data(); }
    void SetName(const WStr& name) { name_ = name; }
    bool IsHidden() const { return hidden_; }
    void Hide(bool onOff) { hidden_ = onOff; }
    bool IsFrozen() const { return frozen_; }
    void Freeze(bool onOff) { frozen_ = onOff; }
    NodeProperties& Properties() { return props_; }
    const NodeProperties& Properties() const { return props_; }

private:
    WStr name_;
    bool hidden_ = false;
    bool frozen_ = false;
    NodeProperties props_;
};

// Which of a node's property groups follow its layer.
class ZKERNEL_EXPORT INodeLayerProperties : public BaseInterface {
public:
    Interface_ID GetID() override { return NODELAYERPROPERTIES_INTERFACE; }
    bool GetDisplayByLayer() const { return display_; }
    void SetDisplayByLayer(bool onOff) { display_ = onOff; }
    bool GetRenderByLayer() const { return render_; }
    void SetRenderByLayer(bool onOff) { render_ = onOff; }
    bool GetMotionByLayer() const { return motion_; }
    void SetMotionByLayer(bool onOff) { motion_ = onOff; }

private:
    bool display_ = false;
    bool render_ = false;
    bool motion_ = false;
};

class ZKERNEL_EXPORT INodeDisplayProperties : public BaseInterface {
public:
    Interface_ID GetID() override { return NODEDISPLAYPROPERTIES_INTERFACE; }
    // The viewport never shows the node degraded to a box while it redraws.
    bool GetDegradeNever() const { return degradeNever_; }
    void SetDegradeNever(bool onOff) { degradeNever_ = onOff; }

private:
    bool degradeNever_ = false;
};

// Position, rotation and scale: what transform keys hold.
struct ZKERNEL_EXPORT PRS {
    Point3 pos;
    Quat rot;
    Point3 scale{1.0f, 1.0f, 1.0f};
    Matrix3 ToMatrix() const;
    static PRS FromMatrix(const Matrix3& m);
};

template <>
struct ZKERNEL_EXPORT TrackTraits<PRS> {
    static PRS Interpolate(const PRS& a, const PRS& b, double u);
};

class ZKERNEL_EXPORT INode : public ReferenceTarget {
public:
    INode();
    ~INode() override;

    SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(1, 0); }

    const MCHAR* GetName() const { return name_.data(); }
    void SetName(const MCHAR* name) { name_ = WStr(name ? name : u""); }
    // A number that no other node of this run of the host has.
    ULONG GetHandle() const { return handle_; }

    // --- Hierarchy ---
    BOOL IsRootNode() const { return parent_ == nullptr; }
    INode* GetParentNode() const { return parent_; }
    int NumberOfChildren() const { return static_cast<int>(children_.size()); }
    INode* GetChildNode(int i) const;
    // Makes `child` a child of this node, after the others; with keepTM it keeps its world transform.
    // Refused (nothing changes) for a child that is this node or one of its ancestors, or the root.
    bool AttachChild(INode* child, int keepTM = 1);
    // Moves the node under the scene root.
    void Detach(TimeValue t, int keepTM = 1);

    // --- Transforms ---
    // The node (pivot) transform in world space; `valid` is narrowed to the times it holds.
    Matrix3 GetNodeTM(TimeValue t, Interval* valid = nullptr);
    // Sets the world transform; while animating, as a key of position, rotation and scale.
    void SetNodeTM(TimeValue t, const Matrix3& tm);
    Matrix3 GetParentTM(TimeValue t, Interval* valid = nullptr);
    // Moves the node by `val` along the axes of `tmAxis` (world axes for the identity); its children follow.
    void Move(TimeValue t, const Matrix3& tmAxis, const Point3& val, BOOL localOrigin = FALSE, BOOL affectKids = TRUE,
              int pivMode = 0, BOOL ignoreLocks = FALSE);
    // The transform relative to the parent.
    Matrix3 GetLocalTM(TimeValue t, Interval* valid = nullptr) const;
    void SetLocalTM(TimeValue t, const Matrix3& tm);
    // A key of the local transform at `t`.
    void SetLocalKey(TimeValue t, const PRS& prs);

    // The object offset: where the object sits relative to the node's pivot.
    Point3 GetObjOffsetPos() const { return offsetPos_; }
    void SetObjOffsetPos(const Point3& p) { offsetPos_ = p; }
    Quat GetObjOffsetRot() const { return offsetRot_; }
    void SetObjOffsetRot(const Quat& q) { offsetRot_ = q; }
    ScaleValue GetObjOffsetScale() const { return offsetScale_; }
    void SetObjOffsetScale(const ScaleValue& s) { offsetScale_ = s; }
    Matrix3 GetObjectOffsetTM() const;
    // Object to world: the offset, then the node transform; with a world-space modifier that form holds
    // before it, and after it the object's points are in world space already: the identity.
    Matrix3 GetObjectTM(TimeValue t, Interval* valid = nullptr);
    Matrix3 GetObjTMBeforeWSM(TimeValue t, Interval* valid = nullptr) { return GetObjectTM(t, valid); }
    Matrix3 GetObjTMAfterWSM(TimeValue t, Interval* valid = nullptr);

    // --- Flags and display ---
    int Selected() const { return selected_ ? 1 : 0; }
    // Hidden by its own flag or by its layer.
    BOOL IsHidden(DWORD hflags = 0, BOOL forRenderer = FALSE) const;
    // Hidden by its own flag, or, when asked, by its layer.
    BOOL IsNodeHidden(bool checkLayer = false) const;
    void Hide(BOOL onOff) { hidden_ = onOff != FALSE; }
    // Frozen by its own flag or by its layer.
    BOOL IsFrozen() const;
    void Freeze(BOOL onOff) { frozen_ = onOff != FALSE; }

    // --- Layer and properties ---
    ILayer* GetLayer() const { return layer_.get(); }
    void SetLayer(ILayer* layer) { layer_ = layer; }
    int NumRefs() override { return NODE_LAYER_REF + 1; }
    // 1 the object, 6 the layer.
    ReferenceTarget* GetReference(int i) override;
    // The node's own properties, whatever its layer says.
    NodeProperties& OwnProperties() { return props_; }
    INodeLayerProperties& LayerProperties() { return layerProps_; }
    INodeDisplayProperties& DisplayProperties() { return displayProps_; }
    // Answers the layer and display interfaces.
    BaseInterface* GetInterface(Interface_ID id) override;
    using ReferenceTarget::GetInterface;
    // Display: the layer's while display follows it.
    BOOL GetXRayMtl() const { return Display().seeThrough; }
    BOOL GetBoxMode() const { return Display().boxMode; }
    BOOL GetBackCull() const { return Display().backCull; }
    BOOL GetEdgesOnly() const { return Display().edgesOnly; }
    BOOL GetVertTicks() const { return Display().vertexTicks; }
    BOOL GetTrajectoryON() const { return Display().trajectory; }
    BOOL GetIgnoreExtents() const { return Display().ignoreExtents; }
    BOOL ShowFrozenWithMtl() const { return Display().showFrozenWithMtl; }
    // Rendering: the layer's while rendering follows it.
    BOOL Renderable() const { return Render().renderable; }
    BOOL GetInheritVisibility() const { return Render().inheritVisibility; }
    BOOL GetPrimaryVisibility() const { return Render().primaryVisibility; }
    BOOL GetSecondaryVisibility() const { return Render().secondaryVisibility; }
    BOOL RcvShadows() const { return Render().receiveShadows; }
    BOOL CastShadows() const { return Render().castShadows; }
    BOOL ApplyAtmospherics() const { return Render().applyAtmospherics; }
    BOOL GetRenderOccluded() const { return Render().renderOccluded; }
    // Motion blur: the layer's while motion blur follows it.
    BOOL GetMotBlurOnOff(TimeValue t, Interval* valid = nullptr) const;
    float GetImageBlurMultiplier(TimeValue t, Interval* valid = nullptr) const;
    int MotBlur() const { return Motion().motionBlurType; }
    // The object id of the render's G-buffer.
    ULONG GetGBufID() const { return gbufId_; }
    void SetGBufID(ULONG id) { gbufId_ = id; }
    // 0x00BBGGRR.
    DWORD GetWireColor() const { return wireColor_; }
    void SetWireColor(DWORD color) { wireColor_ = color; }
    // Which channel the viewport shows as vertex colours: 0 colour, 1 illumination, 2 alpha.
    int GetVertexColorType() const { return vertexColorType_; }
    void SetVertexColorType(int type) { vertexColorType_ = type; }
    // Visibility as a float; 1 visible, 0 invisible, with keys in between.
    float GetVisibility(TimeValue t, Interval* valid = nullptr) const { return visibility_.Get(t, valid); }
    void SetVisibility(TimeValue t, float v);
    // True when the transform or the visibility has keys.
    BOOL IsAnimated() const;

    // --- User properties: "key = value" lines ---
    void GetUserPropBuffer(WStr& buffer) const { buffer = userProps_; }
    void SetUserPropBuffer(const WStr& buffer) { userProps_ = buffer; }
    // The value of the first line whose key matches without regard to case.
    BOOL GetUserPropString(const WStr& key, WStr& value) const;
    void SetUserPropString(const WStr& key, const WStr& value);

    // --- Material and object ---
    Mtl* GetMtl() const { return mtl_.get(); }
    void SetMtl(Mtl* mtl);
    Object* GetObjectRef() const { return object_.get(); }
    // The node hears its object, and passes changes of it on to its own dependents.
    void SetObjectRef(Object* obj);
    // The reference that includes world-space modifiers: the object itself without any, else the
    // level that the world-space modifier adds on top of it.
    Object* GetObjOrWSMRef();
    bool HasWorldSpaceModifier() const { return worldSpaceModifier_; }
    void SetWorldSpaceModifier(bool onOff) { worldSpaceModifier_ = onOff; }
    // The object evaluated at `t`, modifiers applied.
    ObjectState EvalWorldState(TimeValue t, BOOL evalHidden = TRUE);

protected:
    bool DeletedWhenUnreferenced() const override { return false; }

private:
    friend class Interface;
    bool IsAncestorOf(const INode* node) const;
    // Tells the node's dependents, and those of every node below it, that its transform changed.
    void TransformChanged();
    std::unique_ptr<INode> Release(INode* child);

    WStr name_;
    ULONG handle_;
    INode* parent_ = nullptr;
    std::vector<std::unique_ptr<INode>> children_;
    Matrix3 localTM_;
    Track<PRS> keys_; // used once it holds keys
    Point3 offsetPos_;
    Quat offsetRot_;
    ScaleValue offsetScale_;
    const NodeProperties& Display() const;
    const NodeProperties& Render() const;
    const NodeProperties& Motion() const;

    bool selected_ = false;
    bool hidden_ = false;
    bool frozen_ = false;
    ULONG gbufId_ = 0;
    NodeProperties props_;
    INodeLayerProperties layerProps_;
    INodeDisplayProperties displayProps_;
    RefHolder<ILayer> layer_;
    bool worldSpaceModifier_ = false;
    RefHolder<IDerivedObject> worldSpaceLevel_;
    DWORD wireColor_ = 0x00A0A0A0;
    int vertexColorType_ = 0;
    Track<float> visibility_{1.0f};
    WStr userProps_;
    RefHolder<Mtl> mtl_;
    RefHolder<Object> object_;
};
