#include "platform/zkernel/mapclipboard.h"

namespace ZarnSDK {
namespace {

RefHolder<MtlBase>& Held() {
    static auto* held = new RefHolder<MtlBase>; // objects may outlive static destruction
    return *held;
}

} // namespace

MtlBase* MapClipboard::Get() {
    return Held().get();
}

void MapClipboard::Set(MtlBase* mtl) {
    Held() = mtl;
}

} // namespace ZarnSDK
