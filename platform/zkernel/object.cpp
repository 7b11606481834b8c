#include "platform/zkernel/object.h"

#include <algorithm>

Interval ObjectState::Validity(TimeValue t) const {
    if (!obj)
        return NEVER;
    return validity & obj->ObjectValidity(t);
}

ObjectState Object::Eval(TimeValue t) {
    return ObjectState(this, ObjectValidity(t));
}
Interval Object::ObjectValidity(TimeValue) {
    return FOREVER;
}
int Object::CanConvertToType(Class_ID type) {
    return type == ClassID();
}
Object* Object::ConvertToType(TimeValue, Class_ID type) {
    return CanConvertToType(type) ? this : nullptr;
}

Mesh* GeomObject::GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) {
    needDelete = FALSE;
    return nullptr;
}

IDerivedObject::IDerivedObject(Object* base) : base_(base) {}
IDerivedObject::~IDerivedObject() = default;

ReferenceTarget* IDerivedObject::Clone() {
    auto* copy = new IDerivedObject(base_.get());
    for (const auto& level : stack_) {
        auto context = std::make_unique<ModContext>();
        if (level.mc->tm)
            context->tm = std::make_unique<Matrix3>(*level.mc->tm);
        if (level.mc->box)
            context->box = std::make_unique<Box3>(*level.mc->box);
        copy->stack_.push_back({level.mod, std::move(context)});
    }
    return copy;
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
    std::unique_ptr<ModContext> context(mc ? mc : new ModContext);
    const int at = (before < 0 || before > NumModifiers()) ? NumModifiers() : before;
    stack_.insert(stack_.begin() + at, Level{RefHolder<Modifier>(mod), std::move(context)});
}

void IDerivedObject::DeleteModifier(int i) {
    if (i >= 0 && i < NumModifiers())
        stack_.erase(stack_.begin() + i);
}

Object* IDerivedObject::FindBaseObject() {
    return base_ ? base_->FindBaseObject() : nullptr;
}

ObjectState IDerivedObject::Eval(TimeValue t, INode* node) {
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
        if (!owned(os.obj)) {
            // Modifiers change what they get, so they get a copy, never the base object itself.
            Object* copy = CloneRefHierarchy(os.obj);
            if (!copy)
                break;
            results_.emplace_back(copy);
            os.obj = copy;
        }
        level.mod->ModifyObject(t, *level.mc, &os, node);
        if (os.obj && !owned(os.obj))
            results_.emplace_back(os.obj);
        os.validity &= level.mod->LocalValidity(t);
    }
    return os;
}

int IDerivedObject::CanConvertToType(Class_ID type) {
    if (type == ClassID())
        return 1;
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
