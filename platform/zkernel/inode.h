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
#include "platform/zkernel/object.h"
#include "platform/zkernel/scalevalue.h"
#include "platform/zkernel/track.h"
#include "platform/zkernel/zkernel_export.h"

#include <memory>
#include <vector>

class Mtl;
class INode;
using INodeTab = Tab<INode*>;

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
    // Object to world: the offset, then the node transform. The stand-in has no world-space modifiers,
    // so the forms before and after them agree.
    Matrix3 GetObjectTM(TimeValue t, Interval* valid = nullptr);
    Matrix3 GetObjTMBeforeWSM(TimeValue t, Interval* valid = nullptr) { return GetObjectTM(t, valid); }
    Matrix3 GetObjTMAfterWSM(TimeValue t, Interval* valid = nullptr) { return GetObjectTM(t, valid); }

    // --- Flags and display ---
    int Selected() const { return selected_ ? 1 : 0; }
    BOOL IsHidden(DWORD hflags = 0, BOOL forRenderer = FALSE) const;
    BOOL IsNodeHidden(bool checkLayer = false) const { return IsHidden(0, checkLayer); }
    void Hide(BOOL onOff) { hidden_ = onOff != FALSE; }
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
    void SetObjectRef(Object* obj);
    // The reference that includes world-space modifiers; the same object in the stand-in.
    Object* GetObjOrWSMRef() const { return object_.get(); }
    // The object evaluated at `t`, modifiers applied.
    ObjectState EvalWorldState(TimeValue t, BOOL evalHidden = TRUE);

protected:
    bool DeletedWhenUnreferenced() const override { return false; }

private:
    friend class Interface;
    bool IsAncestorOf(const INode* node) const;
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
    bool selected_ = false;
    bool hidden_ = false;
    DWORD wireColor_ = 0x00A0A0A0;
    int vertexColorType_ = 0;
    Track<float> visibility_{1.0f};
    WStr userProps_;
    RefHolder<Mtl> mtl_;
    RefHolder<Object> object_;
};
