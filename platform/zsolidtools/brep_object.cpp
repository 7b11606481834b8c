/*
 * Registers the solid body as a scene object type and hands its body to callers. Objects made
 * through the class descriptor start with an empty body in the shared host context, and a clone
 * copies the body within its own context.
 */
#include "platform/zsolidtools/brep_object.h"

#include "platform/zkernel/classdir.h"

namespace {
HostClassDesc g_brepObjectDesc(u"Solid Body", u"BrepObject", u"Geometry", GEOMOBJECT_CLASS_ID,
                               BREP_OBJECT_CLASS_ID, [] {
                                   return static_cast<void*>(
                                       CreateBrepObject(std::make_unique<IwBrep>(HostSolidContext())));
                               });
} // namespace

// The context is built on the first call, so the descriptor above can be set up at program start
// without needing it.
IwContext& HostSolidContext() {
    // Never destroyed: bodies may be asked for until the host exits.
    static IwContext* context =
        std::make_unique<IwContext>(IwMemPool::CreateMemPool(0, 0, 0), 3000, 500, 500, 100).release();
    return *context;
}

BrepObject::BrepObject(std::unique_ptr<IwBrep> body) : body_(std::move(body)) {}
BrepObject::~BrepObject() = default;

ReferenceTarget* BrepObject::Clone() {
    return CreateBrepObject(std::make_unique<IwBrep>(body_->GetContext(), *body_));
}

int BrepObject::IsBrepObjectSubclass(Object* object, Class_ID classId) {
    return object && classId == BREP_OBJECT_CLASS_ID && dynamic_cast<BrepObject*>(object) ? 1 : 0;
}

BrepObject* CreateBrepObject(std::unique_ptr<IwBrep> body) {
    return new BrepObject(std::move(body));
}

long VantorObject::GetBrepFromObject(int, Object* object, unsigned long, Interval& validity, unsigned long,
                                     int& owner, IwBrep*& body, IwVector3d*, IwVector3d*, int) {
    owner = 0;
    body = nullptr;
    // This test also covers a null object and makes the static_cast below valid. The owner flag
    // and the null body are set before it, so callers get both on each refusal.
    if (!BrepObject::IsBrepObjectSubclass(object, BREP_OBJECT_CLASS_ID))
        return kNoBody;
    IwBrep& own = static_cast<BrepObject*>(object)->GetBrep();
    if (own.IsEmpty())
        return kNoBody;
    body = &own;
    validity = FOREVER;
    return kBodyDelivered;
}
