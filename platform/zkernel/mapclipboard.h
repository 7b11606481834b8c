#pragma once
// The host's clipboard of materials and maps, which the material editor's Copy, Cut and Paste share.

#include "platform/zkernel/mtl.h"
#include "platform/zkernel/zkernel_export.h"

namespace ZarnSDK {

class ZKERNEL_EXPORT MapClipboard {
public:
    // What the clipboard holds (it keeps it alive), or null.
    static MtlBase* Get();
    // Null empties it.
    static void Set(MtlBase* mtl);
    static bool IsEmpty() { return Get() == nullptr; }
};

} // namespace ZarnSDK
