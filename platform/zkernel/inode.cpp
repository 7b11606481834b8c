/*
 * Implements the scene's node tree and what each node answers about its transform, properties and
 * object. Parents own their children, and moving a node in the tree goes through Release and
 * AttachChild. A node stores only its transform relative to its parent, as a matrix or as keys,
 * and world transforms are multiplied up the parent chain on each request. Changes to a transform
 * are therefore announced for the whole subtree. Display, render and motion settings come from the
 * node or its layer, group by group.
 */
#include "platform/zkernel/inode.h"
#include "platform/zkernel/core_instance.h"

#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/animate.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/mtl.h"

#include <algorithm>

namespace {

// The handle for the next node constructed; it only counts up, so a deleted node's handle is not
// given out again.
ULONG g_nextHandle = 1;

// Carriage returns count as blanks because the lines are split at '\n' alone, and a "\r\n" ending
// would otherwise stay in the value.
std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t' || s.front() == u'\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r'))
        s.remove_suffix(1);
    return s;
}

// Calls `visit(line, key, value)` for every "key = value" line of a user-property buffer until it
// answers true; answers the offset of that line's start and end, or nothing.
template <typename Visit>
bool ForEachProperty(const std::u16string& buffer, Visit visit) {
    size_t start = 0;
    // For a last line without '\n', end is the buffer size and start then becomes size + 1, which
    // ends the loop.
    while (start <= buffer.size()) {
        size_t end = buffer.find(u'\n', start);
        if (end == std::u16string::npos)
            end = buffer.size();
        const std::u16string_view line(buffer.data() + start, end - start);
        // Splits at the first '=', so "a = b=c" has key "a" and value "b=c". Lines without '=' are
        // skipped.
        const auto eq = line.find(u'=');
        if (eq != std::u16string_view::npos &&
            visit(start, end, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

Matrix3 PRS::ToMatrix() const {
    // The order matters: with the position applied last, it is neither scaled nor turned.
    Matrix3 m = ScaleMatrix(scale);
    RotateMatrix(m, rot);
    m.Translate(pos);
    return m;
}

// PRS has no room for skew or for scale along turned axes, so a matrix with either does not come
// back unchanged from ToMatrix.
PRS PRS::FromMatrix(const Matrix3& m) {
    PRS prs;
    DecomposeMatrix(m, prs.pos, prs.rot, prs.scale);
    return prs;
}

PRS TrackTraits<PRS>::Interpolate(const PRS& a, const PRS& b, double u) {
    const float f = static_cast<float>(u);
    return PRS{a.pos + (b.pos - a.pos) * f, Slerp(a.rot, b.rot, f), a.scale + (b.scale - a.scale) * f};
}

INode::INode() : handle_(g_nextHandle++) {}
INode::~INode() = default;

INode* INode::GetChildNode(int i) const {
    return (i >= 0 && i < NumberOfChildren()) ? children_[static_cast<size_t>(i)].get() : nullptr;
}

// The walk starts at the node itself, so a node counts as its own ancestor; AttachChild relies on
// this to refuse attaching a node to itself.
bool INode::IsAncestorOf(const INode* node) const {
    for (const INode* p = node; p; p = p->parent_) {
        if (p == this)
            return true;
    }
    return false;
}

// Hands over ownership of a direct child together with its subtree, or null when it is not a child
// of this node. Dropping the result deletes the node. Until it is attached again it has no parent,
// so IsRootNode answers true for it.
std::unique_ptr<INode> INode::Release(INode* child) {
    const auto it =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end())
        return nullptr;
    std::unique_ptr<INode> owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    TheCore().NoteSceneTreeChange();
    return owned;
}

bool INode::AttachChild(INode* child, int keepTM) {
    // Refusing nodes without a parent also guarantees that parent_ can be followed below. Refusing
    // ancestors keeps the tree free of cycles.
    if (!child || child->IsRootNode() || child->IsAncestorOf(this))
        return false;
    const TimeValue t = TheCore().GetTime();
    // Has to be read before Release: without a parent the child would count as a root and answer
    // the identity.
    const Matrix3 world = child->GetNodeTM(t);
    std::unique_ptr<INode> owned = child->parent_->Release(child);
    owned->parent_ = this;
    children_.push_back(std::move(owned));
    TheCore().NoteSceneTreeChange();
    // A node with keys keeps its keys, now relative to the new parent.
    if (keepTM && child->keys_.NumKeys() == 0)
        child->localTM_ = world * Inverse(GetNodeTM(t));
    child->TransformChanged();
    return true;
}

void INode::TransformChanged() {
    NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
    // The children's world transforms are built on this one, so their dependents are affected too,
    // although the children's own data is unchanged.
    for (const auto& child : children_)
        child->TransformChanged();
}

void INode::SetObjectRef(Object* obj) {
    ListenTo(obj);
    // Done while object_ still holds the old object, since the assignment below gives up that
    // reference.
    StopListening(object_.get());
    object_ = obj;
    TheCore().NoteSceneTreeChange();
}

// The time is not used: AttachChild works at the core's current time. The root and nodes directly
// below it are left as they are.
void INode::Detach(TimeValue, int keepTM) {
    INode* root = TheCore().GetRootNode();
    if (parent_ && parent_ != root)
        root->AttachChild(this, keepTM);
}

Matrix3 INode::GetLocalTM(TimeValue t, Interval* valid) const {
    // A single key is enough to make the keys win over localTM_. The plain matrix holds at all
    // times, so it leaves the interval as it is.
    return keys_.NumKeys() > 0 ? keys_.Get(t, valid).ToMatrix() : localTM_;
}

void INode::SetLocalTM(TimeValue t, const Matrix3& tm) {
    if (Animating()) {
        SetLocalKey(t, PRS::FromMatrix(tm));
        return;
    }
    localTM_ = tm;
    // The keys have to go, because GetLocalTM would otherwise keep answering from them and ignore
    // the new matrix. Setting a transform outside animation thus discards the node's whole motion.
    keys_ = Track<PRS>();
    TransformChanged();
}

void INode::SetLocalKey(TimeValue t, const PRS& prs) {
    keys_.Set(t, prs, true);
    TransformChanged();
}

Matrix3 INode::GetParentTM(TimeValue t, Interval* valid) {
    return parent_ ? parent_->GetNodeTM(t, valid) : Matrix3();
}

Matrix3 INode::GetNodeTM(TimeValue t, Interval* valid) {
    if (IsRootNode())
        return Matrix3();
    // Recurses up to the root, whose transform is the identity, and passes the interval to each
    // level so that keys on any ancestor can narrow it.
    return GetLocalTM(t, valid) * GetParentTM(t, valid);
}

void INode::SetNodeTM(TimeValue t, const Matrix3& tm) {
    // Solves world = local * parent for local: with an unturned, unscaled parent at x = 4, a world
    // position of x = 10 is stored as 6.
    SetLocalTM(t, tm * Inverse(GetParentTM(t)));
}

Matrix3 INode::GetObjectOffsetTM() const {
    Matrix3 m = ScaleMatrix(offsetScale_.s);
    const Quat& axes = offsetScale_.q;
    if (axes != Quat()) {
        // Scale along turned axes: into the axes, scale, and back.
        Matrix3 r;
        axes.MakeMatrix(r);
        m = Inverse(r) * m * r;
    }
    RotateMatrix(m, offsetRot_);
    m.Translate(offsetPos_);
    return m;
}

Matrix3 INode::GetObjectTM(TimeValue t, Interval* valid) {
    return GetObjectOffsetTM() * GetNodeTM(t, valid);
}

BOOL INode::IsHidden(DWORD, BOOL) const {
    return IsNodeHidden(true);
}

BOOL INode::IsNodeHidden(bool checkLayer) const {
    return (hidden_ || (checkLayer && layer_ && layer_->IsHidden())) ? TRUE : FALSE;
}

BOOL INode::IsFrozen() const {
    return (frozen_ || (layer_ && layer_->IsFrozen())) ? TRUE : FALSE;
}

// NumRefs answers 7 but only slots 1 and 6 are filled, so code that walks the references must
// expect null.
ReferenceTarget* INode::GetReference(int i) {
    switch (i) {
    case 1:
        return object_.get();
    case NODE_LAYER_REF:
        return layer_.get();
    default:
        return nullptr;
    }
}

BaseInterface* INode::GetInterface(Interface_ID id) {
    if (id == NODELAYERPROPERTIES_INTERFACE)
        return &layerProps_;
    if (id == NODEDISPLAYPROPERTIES_INTERFACE)
        return &displayProps_;
    return ReferenceTarget::GetInterface(id);
}

// A node without a layer uses its own properties even while the by-layer switch is on. Render and
// Motion choose the same way.
const NodeProperties& INode::Display() const {
    return layer_ && layerProps_.GetDisplayByLayer() ? layer_->Properties() : props_;
}
const NodeProperties& INode::Render() const {
    return layer_ && layerProps_.GetRenderByLayer() ? layer_->Properties() : props_;
}
const NodeProperties& INode::Motion() const {
    return layer_ && layerProps_.GetMotionByLayer() ? layer_->Properties() : props_;
}

BOOL INode::GetMotBlurOnOff(TimeValue t, Interval* valid) const {
    return Motion().motionBlurOn.Get(t, valid) > 0.0f ? TRUE : FALSE;
}

float INode::GetImageBlurMultiplier(TimeValue t, Interval* valid) const {
    return Motion().motionBlurMultiplier.Get(t, valid);
}

Object* INode::GetObjOrWSMRef() {
    if (!worldSpaceModifier_)
        return object_.get();
    // The level is kept between calls and made anew only when the node's object has been replaced,
    // so repeated calls answer the same pointer.
    if (!worldSpaceLevel_ || worldSpaceLevel_->GetObjRef() != object_.get())
        worldSpaceLevel_ = CreateDerivedObject(object_.get());
    return worldSpaceLevel_.get();
}

Matrix3 INode::GetObjTMAfterWSM(TimeValue t, Interval* valid) {
    if (!worldSpaceModifier_)
        return GetObjectTM(t, valid);
    return Matrix3();
}

void INode::SetVisibility(TimeValue t, float v) {
    visibility_.Set(t, v, Animating());
}

BOOL INode::IsAnimated() const {
    return (keys_.IsAnimated() || visibility_.IsAnimated()) ? TRUE : FALSE;
}

// When no key matches, `value` is left as it was.
BOOL INode::GetUserPropString(const WStr& key, WStr& value) const {
    const std::u16string wanted(Trim(key.str()));
    return ForEachProperty(userProps_.str(),
                           [&](size_t, size_t, std::u16string_view k, std::u16string_view v) {
                               if (!ZarnSDK::Util::EqualsNoCase(k, wanted))
                                   return false;
                               value = WStr(v);
                               return true;
                           })
               ? TRUE
               : FALSE;
}

void INode::SetUserPropString(const WStr& key, const WStr& value) {
    const std::u16string wanted(Trim(key.str()));
    std::u16string buffer = userProps_.str();
    const std::u16string line = wanted + u" = " + value.str();
    const bool replaced =
        ForEachProperty(buffer, [&](size_t start, size_t end, std::u16string_view k, std::u16string_view) {
            if (!ZarnSDK::Util::EqualsNoCase(k, wanted))
                return false;
            // The line's end excludes '\n' but not a '\r' before it. For "a = 1\r\n" end is 6, and
            // only the first 5 characters are replaced, so the line ending survives.
            const bool cr = end > start && buffer[end - 1] == u'\r';
            buffer.replace(start, end - start - (cr ? 1 : 0), line);
            // The walk has to stop here: the replacement changed the buffer, so its offsets and
            // views no longer fit.
            return true;
        });
    if (!replaced) {
        // Closes an unfinished last line first; otherwise the new property would run on from its
        // text.
        if (!buffer.empty() && buffer.back() != u'\n')
            buffer += u"\r\n";
        buffer += line + u"\r\n";
    }
    userProps_ = WStr(buffer);
}

void INode::SetMtl(Mtl* mtl) {
    mtl_ = mtl;
}

ObjectState INode::EvalWorldState(TimeValue t, BOOL) {
    Object* obj = object_.get();
    if (!obj)
        return ObjectState();
    // A derived object is given the node as well, which the plain evaluation does not take.
    if (auto* derived = dynamic_cast<IDerivedObject*>(obj))
        return derived->Eval(t, this);
    return obj->Eval(t);
}

void INode::Move(TimeValue t, const Matrix3& tmAxis, const Point3& val, BOOL, BOOL, int, BOOL) {
    Matrix3 tm = GetNodeTM(t);
    // `val` is turned from the axes of tmAxis into world space and added to the world position.
    // SetNodeTM then makes it relative to the parent again, and sets a key while animating. The
    // unnamed parameters have no effect.
    tm.SetTrans(tm.GetTrans() + tmAxis.VectorTransform(val));
    SetNodeTM(t, tm);
}
