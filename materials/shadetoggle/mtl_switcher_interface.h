#pragma once
// What native code asks of a switcher material: the sub-material it renders now.

#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/interval.h"

class Mtl;

namespace ZarnSDK {

inline constexpr Interface_ID MTLSWITCHER_INTERFACE(0x4ecd74a6, 2);

class MtlSwitcherInterface : public BaseInterface {
public:
    Interface_ID GetID() override { return MTLSWITCHER_INTERFACE; }
    // The active sub-material at t, or null; `valid` is narrowed to the times the choice holds.
    virtual Mtl* GetActiveMaterial(TimeValue t, Interval& valid) = 0;
    // The same at the host's current time.
    virtual Mtl* GetActiveMaterial() = 0;
};

} // namespace ZarnSDK
