#pragma once
// The descriptor of the node-editor node's mixin interface "Node", which the module declares as the
// host's interface definition prescribes; the module itself calls none of it.

#include "platform/zkernel/fpinterface.h"

namespace surfaceload {

inline constexpr Interface_ID kNodeInterfaceID(0x4f4d259b, 0x69106047);

FPInterfaceDesc& NodeInterfaceDesc();

} // namespace surfaceload
