/*
 * Supplies the base descriptor's defaults, finds a class's parameter block descriptors by position
 * or id, and holds the one pointer to the installed Qt rollup host.
 */
#include "platform/zkernel/classdesc.h"

ClassDesc::~ClassDesc() = default;

FPInterface* ClassDesc::GetFPInterface(int) {
    // The base reports zero interfaces, so no index is in range.
    throw ZarnSDK::Util::TabOutOfRangeException();
}

ParamBlockDesc2* ClassDesc2::GetParamBlockDesc(int i) const {
    return (i >= 0 && i < NumParamBlockDescs()) ? blockDescs_[static_cast<size_t>(i)].second : nullptr;
}

ParamBlockDesc2* ClassDesc2::GetParamBlockDescByID(short id) const {
    for (const auto& [blockId, desc] : blockDescs_) {
        if (blockId == id)
            return desc;
    }
    return nullptr;
}

namespace ZarnSDK {

namespace {
QtRollupHost* g_rollupHost = nullptr;
}

QtRollupHost::~QtRollupHost() {
    // Destroying a host that has since been replaced leaves its successor installed.
    if (g_rollupHost == this)
        g_rollupHost = nullptr;
}

QtRollupHost* QtRollupHost::Get() {
    return g_rollupHost;
}

void QtRollupHost::Set(QtRollupHost* host) {
    g_rollupHost = host;
}

} // namespace ZarnSDK
