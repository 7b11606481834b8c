// The module's entry points. Its utility class comes with the export dialog; until then it lists none.

#include "platform/zkernel/plugapi.h"

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() {
    return u"Real-time export presets, animation clips and KVX exchange";
}

ZARN_PLUGIN_ENTRY int LibNumberClasses() {
    return 0;
}

ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int) {
    return nullptr;
}

ZARN_PLUGIN_ENTRY ULONG LibVersion() {
    return ZARN_SDK_VERSION;
}

ZARN_PLUGIN_ENTRY int LibInitialize() {
    return 1;
}

ZARN_PLUGIN_ENTRY int LibShutdown() {
    return 1;
}

ZARN_PLUGIN_ENTRY ULONG CanAutoDefer() {
    return 0;
}
