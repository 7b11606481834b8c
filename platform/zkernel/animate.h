#pragma once
// The host's animate mode: while it is on, setting an animatable parameter at a time sets a key there.

#include "platform/zkernel/zkernel_export.h"

ZKERNEL_EXPORT void AnimateOn();
ZKERNEL_EXPORT void AnimateOff();
ZKERNEL_EXPORT bool Animating();
// Suspends animate mode around code that must set values, not keys; calls nest.
ZKERNEL_EXPORT void SuspendAnimate();
ZKERNEL_EXPORT void ResumeAnimate();

// Turns animate mode on for a scope.
class AnimateScope {
public:
    AnimateScope() : was_(Animating()) { AnimateOn(); }
    ~AnimateScope() {
        if (!was_)
            AnimateOff();
    }
    AnimateScope(const AnimateScope&) = delete;
    AnimateScope& operator=(const AnimateScope&) = delete;

private:
    bool was_;
};
