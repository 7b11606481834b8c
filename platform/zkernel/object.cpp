/*
 * Gives objects their default validity, deformation and conversion, and evaluates stacks of
 * modifiers over a base object. An evaluation starts from the base's own result and runs the
 * modifiers from the highest index down to 0, working on a copy that the stack keeps in results_.
 * Change notices go the same way, from the level that changed towards index 0. Each level pairs a
 * modifier, which stacks may share, with a context that belongs to that level alone, and so a
 * context can be traced back to the node whose stack holds it.
 */
#include "platform/zkernel/object.h"

#include "platform/zarnutil/thread_handover.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/ioapi.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

Interval ObjectState::Validity(TimeValue t) const {
    if (!obj)
        return NEVER;
    return validity & obj->ObjectValidity(t);
}

WStr BaseObject::GetObjectName(bool localized) {
    WStr name;
    GetClassName(name, localized);
    return name;
}

Deformer::~Deformer() = default;
Point3 Deformer::Map(int, Point3 p) const {
    return p;
}

LocalModData::~LocalModData() = default;

ModContext::~ModContext() {
    if (localData)
        localData->DeleteThis();
}

ObjectState Object::Eval(TimeValue t) {
    return ObjectState(this, ObjectValidity(t));
}
// The overlap of the channels: if one holds for 0 to 100, another for 50 to 200 and the rest
// forever, the object holds for 50 to 100.
Interval Object::ObjectValidity(TimeValue t) {
    Interval valid = FOREVER;
    for (int c = 0; c < NUM_OBJ_CHANS; ++c)
        valid &= ChannelValidity(t, c);
    return valid;
}
Interval Object::ChannelValidity(TimeValue, int nchan) {
    return (nchan >= 0 && nchan < NUM_OBJ_CHANS) ? channels_[nchan] : NEVER;
}
void Object::SetChannelValidity(int nchan, Interval v) {
    if (nchan >= 0 && nchan < NUM_OBJ_CHANS)
        channels_[nchan] = v;
}
// Can only narrow the channel; widening it again takes SetChannelValidity.
void Object::UpdateValidity(int nchan, Interval v) {
    if (nchan >= 0 && nchan < NUM_OBJ_CHANS)
        channels_[nchan] &= v;
}

void Object::Deform(Deformer* defProc, int) {
    if (!defProc)
        return;
    const int n = NumPoints();
    // On the parallel path Map, GetPoint and SetPoint run at once for different indices, so an
    // object's point access must bear that too; only the deformer is asked. Each step reads and
    // writes its own point, so the order does not matter.
    if (!defProc->IsThreadSafe()) {
        for (int i = 0; i < n; ++i)
            SetPoint(i, defProc->Map(i, GetPoint(i)));
    } else {
        ZarnSDK::ThreadHandOver::Run(
            [n](const auto& each) { tbb::parallel_for(tbb::blocked_range<int>(0, n), each); },
            [&](const tbb::blocked_range<int>& r) {
                for (int i = r.begin(); i < r.end(); ++i)
                    SetPoint(i, defProc->Map(i, GetPoint(i)));
            });
    }
    // Called once after the last point, when no range is still writing.
    PointsWereChanged();
}

int Object::CanConvertToType(Class_ID type) {
    if (type == defObjectClassID)
        return IsDeformable();
    return type == ClassID();
}
// The result is this object itself and not a copy, so a caller must compare pointers before
// treating it as a new object.
Object* Object::ConvertToType(TimeValue, Class_ID type) {
    return CanConvertToType(type) ? this : nullptr;
}

IOResult Modifier::Save(ISave*) {
    return IO_OK;
}
IOResult Modifier::Load(ILoad*) {
    return IO_OK;
}
IOResult Modifier::SaveLocalData(ISave*, LocalModData*) {
    return IO_OK;
}
IOResult Modifier::LoadLocalData(ILoad*, LocalModData**) {
    return IO_OK;
}

namespace {
// Contexts are matched by address. The base of a stack may be another stack, hence the recursion;
// it ends at a plain or null object, for which the cast gives null.
bool HoldsContext(Object* obj, ModContext* mc) {
    auto* derived = dynamic_cast<IDerivedObject*>(obj);
    if (!derived)
        return false;
    for (int i = 0; i < derived->NumModifiers(); ++i) {
        if (derived->GetModContext(i) == mc)
            return true;
    }
    return HoldsContext(derived->GetObjRef(), mc);
}

// Searches depth first and tests a child before its descendants; the starting node is not tested.
// When several nodes share a stack, the first one met is returned.
INode* FindContextNode(INode* node, ModContext* mc) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode* child = node->GetChildNode(i);
        if (HoldsContext(child->GetObjectRef(), mc))
            return child;
        if (INode* found = FindContextNode(child, mc))
            return found;
    }
    return nullptr;
}
} // namespace

INode* Modifier::GetNodeFromModContext(ModContext* mc) {
    Interface* core = GetCOREInterface();
    return (mc && core) ? FindContextNode(core->GetRootNode(), mc) : nullptr;
}

Mesh* GeomObject::GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) {
    needDelete = FALSE;
    return nullptr;
}

IDerivedObject::IDerivedObject(Object* base) : base_(base) {
    ListenTo(base);
}
IDerivedObject::~IDerivedObject() = default;

void IDerivedObject::ReferenceObject(Object* obj) {
    ListenTo(obj);
    StopListening(base_.get());
    base_ = obj;
}

// The copy shares the base and the modifiers but gets contexts of its own. The local data must be
// cloned, because each context deletes its data when it goes. The copy also has to listen to each
// modifier itself.
ReferenceTarget* IDerivedObject::Clone() {
    auto* copy = new IDerivedObject(base_.get());
    for (const auto& level : stack_) {
        auto context = std::make_unique<ModContext>();
        if (level.mc->tm)
            context->tm = std::make_unique<Matrix3>(*level.mc->tm);
        if (level.mc->box)
            context->box = std::make_unique<Box3>(*level.mc->box);
        if (level.mc->localData)
            context->localData = level.mc->localData->Clone();
        copy->ListenTo(level.mod.get());
        copy->stack_.push_back({level.mod, std::move(context)});
    }
    return copy;
}

RefResult IDerivedObject::NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                                           RefMessage message, BOOL) {
    if (message != REFMSG_CHANGE)
        return REF_SUCCEED;
    // The level that changed: a modifier's, or the base below them all.
    int changed = NumModifiers();
    // Index 0 is the top of the stack. With three modifiers, a change in modifier 1 is told to
    // modifier 0 only, and a change in the base to 2, 1 and 0. A modifier found at several levels
    // counts at its deepest one.
    for (int i = 0; i < NumModifiers(); ++i) {
        if (stack_[static_cast<size_t>(i)].mod.get() == hTarget)
            changed = i;
    }
    if (changed == NumModifiers() && hTarget != base_.get())
        return REF_SUCCEED;
    for (int i = changed - 1; i >= 0; --i) {
        Level& level = stack_[static_cast<size_t>(i)];
        // Modifiers that use none of the changed channels are not told.
        if (partID & level.mod->ChannelsUsed())
            level.mod->NotifyInputChanged(changeInt, partID, message, level.mc.get());
    }
    return REF_SUCCEED;
}

Modifier* IDerivedObject::GetModifier(int i) const {
    return (i >= 0 && i < NumModifiers()) ? stack_[static_cast<size_t>(i)].mod.get() : nullptr;
}

ModContext* IDerivedObject::GetModContext(int i) const {
    return (i >= 0 && i < NumModifiers()) ? stack_[static_cast<size_t>(i)].mc.get() : nullptr;
}

void IDerivedObject::AddModifier(Modifier* mod, ModContext* mc, int before) {
    if (!mod)
        return;
    // From here the stack owns mc. With a null modifier the method has already returned, and mc
    // stays with the caller.
    std::unique_ptr<ModContext> context(mc ? mc : new ModContext);
    // An index out of range puts the modifier next to the base, where it runs first; 0 puts it on
    // top, where it runs last.
    const int at = (before < 0 || before > NumModifiers()) ? NumModifiers() : before;
    ListenTo(mod);
    stack_.insert(stack_.begin() + at, Level{RefHolder<Modifier>(mod), std::move(context)});
}

void IDerivedObject::DeleteModifier(int i) {
    if (i >= 0 && i < NumModifiers()) {
        // Done before the erase, while the level still holds the modifier.
        StopListening(stack_[static_cast<size_t>(i)].mod.get());
        stack_.erase(stack_.begin() + i);
    }
}

Object* IDerivedObject::FindBaseObject() {
    return base_ ? base_->FindBaseObject() : nullptr;
}

ObjectState IDerivedObject::Eval(TimeValue t, INode* node) {
    // Drops the objects of the previous evaluation, so a result must not be kept across the next
    // Eval of this stack.
    results_.clear();
    if (!base_)
        return ObjectState();
    ObjectState os = base_->Eval(t);
    const auto owned = [&](Object* obj) {
        return std::any_of(results_.begin(), results_.end(), [&](const auto& r) { return r.get() == obj; });
    };
    for (int i = NumModifiers() - 1; i >= 0 && os.obj; --i) {
        Level& level = stack_[static_cast<size_t>(i)];
        if (!level.mod->IsEnabled())
            continue;
        const Class_ID input = level.mod->InputType();
        // A default Class_ID accepts whatever comes. Otherwise a modifier that cannot take the
        // object is skipped, and the ones above it still run.
        if (input != Class_ID() && !os.obj->CanConvertToType(input))
            continue;
        if (!owned(os.obj)) {
            // Modifiers change what they get, so they get a copy, never the base object itself.
            Object* copy = CloneRefHierarchy(os.obj);
            // Without a copy the evaluation stops here, and the state reached so far is returned.
            if (!copy)
                break;
            results_.emplace_back(copy);
            os.obj = copy;
        }
        level.mod->ModifyObject(t, *level.mc, &os, node);
        // A modifier may put another object in the state; the stack takes it over, and later
        // modifiers work on it without another copy.
        if (os.obj && !owned(os.obj))
            results_.emplace_back(os.obj);
        os.validity &= level.mod->LocalValidity(t);
    }
    return os;
}

int IDerivedObject::CanConvertToType(Class_ID type) {
    if (type == ClassID())
        return 1;
    // Evaluates at time 0, which also replaces the results of an earlier Eval; only the stack's
    // own class is answered without that.
    const ObjectState os = Eval(0);
    return os.obj ? os.obj->CanConvertToType(type) : 0;
}

Object* IDerivedObject::ConvertToType(TimeValue t, Class_ID type) {
    if (type == ClassID())
        return this;
    const ObjectState os = Eval(t);
    if (!os.obj)
        return nullptr;
    Object* converted = os.obj->ConvertToType(t, type);
    // The evaluation's result belongs to this stack; the caller gets a copy of its own.
    if (converted == os.obj)
        return CloneRefHierarchy(converted);
    return converted;
}

IDerivedObject* CreateDerivedObject(Object* base) {
    return new IDerivedObject(base);
}
