/*
 * Renders a material's sample image as one flat colour when the stamp is constructed, and keeps it
 * in a slot of its owner, one per size code. GetPStamp only looks the slot up, so it has a stamp
 * to give after CreatePStamp and until DiscardPostageStamps.
 */
#include "platform/zkernel/pstamp.h"

#include "platform/zkernel/mtl.h"

#include <algorithm>
#include <cmath>

namespace {

int Code(int sz) {
    return sz == PS_LARGE || sz == PS_TINY ? sz : PS_SMALL;
}

// NaN and infinities count as 0 before the clamp; 0.5 gives lround(127.5) = 128.
BYTE Byte(float v) {
    return static_cast<BYTE>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
}

} // namespace

int PStampSize(int sz) {
    switch (Code(sz)) {
    case PS_LARGE:
        return PS_LARGE_SIZE;
    case PS_TINY:
        return PS_TINY_SIZE;
    default:
        return PS_SMALL_SIZE;
    }
}

PStamp::PStamp(MtlBase* owner, int sz, bool render) : code_(Code(sz)), size_(PStampSize(sz)) {
    image_.assign(static_cast<size_t>(ByteWidth(size_)) * static_cast<size_t>(size_), 0);
    if (!render || !owner)
        return;
    Color c(0.5f, 0.5f, 0.5f);
    if (auto* m = dynamic_cast<Mtl*>(owner))
        c = m->GetDiffuse();
    const BYTE bgr[3] = {Byte(c.b), Byte(c.g), Byte(c.r)};
    for (int y = 0; y < size_; ++y)
        for (int x = 0; x < size_; ++x)
            std::copy_n(bgr, 3, image_.begin() + y * ByteWidth(size_) + x * 3);
}

void PStamp::GetImage(BYTE* image) const {
    if (image)
        std::copy(image_.begin(), image_.end(), image);
}

PStamp* MtlBase::GetPStamp(int sz) {
    return stamps_[Code(sz)].get();
}

PStamp* MtlBase::CreatePStamp(int sz, BOOL render) {
    auto& slot = stamps_[Code(sz)];
    // Replacing the slot drops its hold on the earlier stamp, so raw pointers from earlier calls
    // must not be kept.
    slot = std::make_shared<PStamp>(this, sz, render != FALSE);
    return slot.get();
}

void MtlBase::DiscardPostageStamps() {
    for (auto& s : stamps_)
        s.reset();
}
