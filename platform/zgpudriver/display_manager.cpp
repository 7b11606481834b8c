#include "platform/zgpudriver/display_manager.h"

#include "platform/zgpudriver/offscreen_context.h"

#include <GL/glew.h>

#include <EGL/egl.h>

#include <memory>

namespace ZarnSDK::Graphics {

namespace {

// Lives until the process ends; a device destroyed by static destruction would leave handles of
// other statics pointing at freed GL names.
zgpu::OffscreenContext* g_context = nullptr;

} // namespace

IDisplayManager* GetIDisplayManager() {
    static IDisplayManager* manager = new IDisplayManager();
    return manager;
}

bool IDisplayManager::EnsureDevice() {
    if (tried_) {
        if (ready_ && eglGetCurrentContext() == EGL_NO_CONTEXT)
            g_context->makeCurrent();
        return ready_;
    }
    tried_ = true;
    auto context = std::make_unique<zgpu::OffscreenContext>(3, 3);
    if (!context->valid()) {
        problem_ = context->problem();
        return false;
    }
    glewExperimental = GL_TRUE;
    // Under EGL without X, GLEW reports "no GLX display" (4) with the entry points loaded.
    const GLenum status = glewInit();
    if (status != GLEW_OK && status != GLEW_ERROR_NO_GLX_DISPLAY) {
        problem_ = reinterpret_cast<const char*>(glewGetErrorString(status));
        return false;
    }
    glGetError(); // GLEW's probing may leave an error behind.
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 33 || !glGenVertexArrays || !glBlendFuncSeparate) {
        problem_ = "the OpenGL context is older than 3.3";
        return false;
    }
    g_context = context.release();
    ready_ = true;
    return true;
}

int IDisplayManager::GetDeviceFeatureLevel() {
    if (forcedLevel_ >= 0)
        return forcedLevel_;
    return EnsureDevice() ? kFeatureLevelShaderModel5 : 0;
}

bool DeviceIsCurrent() {
    return g_context && eglGetCurrentContext() != EGL_NO_CONTEXT;
}

} // namespace ZarnSDK::Graphics
