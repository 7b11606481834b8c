#pragma once
// An OpenGL context without a window or an X display: EGL on the surfaceless platform, made current
// on the thread that creates it. The host's own drawing and the modules that draw off screen use it.

#include "platform/zgpudriver/zgpudriver_export.h"

#include <memory>
#include <string>

namespace zgpu {

class ZGPUDRIVER_EXPORT OffscreenContext {
public:
    // Check valid(): a machine without a usable driver gives an invalid context and the reason.
    OffscreenContext();
    // A core-profile context of at least that version (the viewport's drawing asks for 3.3).
    OffscreenContext(int major, int minor);
    // Releases the context from the thread (making the EGL context current before it current again)
    // and destroys it.
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    bool valid() const { return valid_; }
    const std::string& problem() const { return problem_; }
    // Makes the context current on the calling thread (it is current on its creator's already).
    bool makeCurrent();
    void release();

private:
    void create(const int* attributes);
    struct Egl;
    std::unique_ptr<Egl> egl_;
    bool valid_ = false;
    std::string problem_;
};

} // namespace zgpu
