#pragma once
// Solid-body objects of the host: a scene object that holds one body of the solid-modelling kit, and
// the host's way of handing that body to a plug-in.

#include "platform/solidkit/iw_brep.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/object.h"
#include "platform/zsolidtools/zsolidtools_export.h"

#include <memory>

inline constexpr Class_ID BREP_OBJECT_CLASS_ID(0x584712F4, 0x13316A62);

// The host's kit context: every body of the scene lives in it, for the life of the process.
ZSOLIDTOOLS_EXPORT IwContext& HostSolidContext();

class ZSOLIDTOOLS_EXPORT BrepObject : public GeomObject {
public:
    // Takes the body, which must live in the host's context.
    explicit BrepObject(std::unique_ptr<IwBrep> body);
    ~BrepObject() override;

    Class_ID ClassID() override { return BREP_OBJECT_CLASS_ID; }
    ReferenceTarget* Clone() override;
    IwBrep& GetBrep() { return *body_; }

    // Non-zero when the object is a solid-body object of that class.
    static int IsBrepObjectSubclass(Object* object, Class_ID classId);

private:
    std::unique_ptr<IwBrep> body_;
};

ZSOLIDTOOLS_EXPORT BrepObject* CreateBrepObject(std::unique_ptr<IwBrep> body);

class ZSOLIDTOOLS_EXPORT VantorObject {
public:
    static constexpr long kBodyDelivered = 1000;
    static constexpr long kNoBody = 1001;

    // The body an object shows at `time`: kBodyDelivered with the body and the times it holds for,
    // else kNoBody with a null body. A non-zero owner flag tells the caller to delete the body once
    // done with it; solid-body objects hand out their own body and keep it. The number, the two
    // vectors and the trailing arguments are the caller's own bookkeeping and are not read here.
    static long GetBrepFromObject(int time, Object* object, unsigned long number, Interval& validity,
                                  unsigned long flags, int& owner, IwBrep*& body, IwVector3d* scale,
                                  IwVector3d* offset, int mode);
};
