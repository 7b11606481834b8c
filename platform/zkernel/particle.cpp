/*
 * Answers I_PARTICLEOBJ with the object itself and passes other ids to GeomObject.
 */
#include "platform/zkernel/particle.h"

void* ParticleObject::GetInterface(ULONG id) {
    return id == I_PARTICLEOBJ ? static_cast<ParticleObject*>(this) : GeomObject::GetInterface(id);
}
