#pragma once
// The host's animate mode: while it is on, setting an animatable parameter at a time sets a key there.

#include "platform/zarnutil/exports.h"

ZARN_EXPORT void AnimateOn();
ZARN_EXPORT void AnimateOff();
ZARN_EXPORT bool Animating();
// Suspends animate mode around code that must set values, not keys; calls nest.
ZARN_EXPORT void SuspendAnimate();
ZARN_EXPORT void ResumeAnimate();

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
