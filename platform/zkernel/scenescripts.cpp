/*
 * Translates script kinds to names and back through one table, in which a kind's number is its
 * index.
 */
#include "platform/zkernel/scenescripts.h"

#include "platform/zarnutil/textcase.h"

namespace {

// Order matters: "OTHER" must stay at index 14 to match SCENE_SCRIPT_KIND_OTHER, and a new kind
// needs NUM_SCENE_SCRIPT_KINDS raised with it.
const MCHAR* const kNames[NUM_SCENE_SCRIPT_KINDS] = {
    u"ZRS_SCRIPTED_CA_DEF",
    u"ZRS_PERSISTENT_CALLBACK",
    u"SCRIPTCONTROL",
    u"CLIPSTATE",
    u"CROWD",
    u"SCRIPTEDBEHAVIOR",
    u"CROWDTRANSITION",
    u"OPERATORZARNSCRIPT",
    u"BIRTHSCRIPT",
    u"SCRIPTOPERATOR",
    u"SCRIPTTEST",
    u"EMITSOURCE_EVERY_STEP_UPDATE_SCRIPT",
    u"EMITSOURCE_FINAL_STEP_UPDATE_SCRIPT",
    u"FLOATWIRE",
    u"OTHER",
};

} // namespace

const MCHAR* SceneScriptKindName(int kind) {
    return kind >= 0 && kind < NUM_SCENE_SCRIPT_KINDS ? kNames[kind] : nullptr;
}

int SceneScriptKindByName(const MCHAR* name) {
    if (!name)
        return -1;
    for (int i = 0; i < NUM_SCENE_SCRIPT_KINDS; ++i) {
        if (ZarnSDK::Util::EqualsNoCase(kNames[i], name))
            return i;
    }
    return -1;
}
