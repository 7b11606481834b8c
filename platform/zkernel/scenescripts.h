#pragma once
// The kinds of script a scene carries (its scripted attributes, callbacks, controllers, ...), as the
// host tells them apart when it counts their use; a scene description names them (see sceneloader.h).

#include "platform/zarnutil/strbasic.h"
#include "platform/zkernel/zkernel_export.h"

inline constexpr int NUM_SCENE_SCRIPT_KINDS = 15;
// The kind that stands for every other.
inline constexpr int SCENE_SCRIPT_KIND_OTHER = 14;

// The kind's name ("ZRS_PERSISTENT_CALLBACK", ...), or null outside 0 to 14.
ZKERNEL_EXPORT const MCHAR* SceneScriptKindName(int kind);
// The kind of that name (without regard to case), or -1.
ZKERNEL_EXPORT int SceneScriptKindByName(const MCHAR* name);
