/*
 * Answers I_CONTROLLER with a Control pointer; other ids go to ReferenceTarget.
 */
#include "platform/zkernel/control.h"

void* Control::GetInterface(ULONG id) {
    return id == I_CONTROLLER ? static_cast<void*>(this) : ReferenceTarget::GetInterface(id);
}
