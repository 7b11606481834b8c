#pragma once
// The "Anchorset" core interface: the hit size, the gizmo size and the bounding-box marker types.

#include "platform/zkernel/fpinterface.h"

namespace anchorset {

inline constexpr Interface_ID ANCHORSET_INTERFACE(0x43800232, 0xEF9612CD);

class AnchorsetFunctionPublish : public FPStaticInterface {
public:
    enum { kGetHitSize = 0, kSetHitSize = 1, kGetGizmoSize = 2, kSetGizmoSize = 3, kBoundsMarker = 4 };
    AnchorsetFunctionPublish();

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

AnchorsetFunctionPublish& TheInterface();

} // namespace anchorset
