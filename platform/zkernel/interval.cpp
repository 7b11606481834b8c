/*
 * Keeps process-wide frame rate and animate state. A suspend count masks the animate switch
 * without changing it, so the switch counts again once the suspensions are resumed.
 */
#include "platform/zkernel/interval.h"

#include "platform/zkernel/animate.h"

namespace {
int g_frameRate = 30;
}

int GetFrameRate() {
    return g_frameRate;
}

// 25 is accepted (192 ticks a frame); 29 leaves the old rate standing.
void SetFrameRate(int framesPerSecond) {
    // Only rates that divide the tick rate keep frames on whole ticks.
    if (framesPerSecond > 0 && TIME_TICKSPERSEC % framesPerSecond == 0)
        g_frameRate = framesPerSecond;
}

int GetTicksPerFrame() {
    return TIME_TICKSPERSEC / g_frameRate;
}

namespace {
bool g_animating = false;
int g_animateSuspended = 0;
} // namespace

void AnimateOn() {
    g_animating = true;
}
void AnimateOff() {
    g_animating = false;
}
bool Animating() {
    return g_animating && g_animateSuspended == 0;
}
void SuspendAnimate() {
    ++g_animateSuspended;
}
void ResumeAnimate() {
    if (g_animateSuspended > 0)
        --g_animateSuspended;
}
