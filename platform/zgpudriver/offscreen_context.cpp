/*
 * Creates a desktop OpenGL context through EGL without any surface and keeps it current on the
 * creating thread. Both constructors first record what was current there, then run the same
 * creation steps, which stop at the first failure and leave a reason. The destructor uses the
 * recorded state to put the earlier context back. Drawing has to go to framebuffer objects, since
 * there is no default framebuffer.
 */
#include "platform/zgpudriver/offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace zgpu {

// The member initialisers run when the struct is made, before create() changes the thread's
// current context, so they still see the earlier one.
struct OffscreenContext::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    // What was current on the creating thread before, made current again at the end.
    EGLDisplay previousDisplay = eglGetCurrentDisplay();
    EGLContext previousContext = eglGetCurrentContext();
    EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
};

OffscreenContext::OffscreenContext() : egl_(std::make_unique<Egl>()) {
    create(nullptr);
}

// The list is pairs of name and value, closed by EGL_NONE.
OffscreenContext::OffscreenContext(int major, int minor) : egl_(std::make_unique<Egl>()) {
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 major,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 minor,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    create(attributes);
}

void OffscreenContext::create(const int* attributes) {
    // An extension function has to be looked up at run time and may be absent.
    const auto platformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!platformDisplay) {
        problem_ = "EGL offers no platform displays";
        return;
    }
    egl_->display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (egl_->display == EGL_NO_DISPLAY || !eglInitialize(egl_->display, &major, &minor)) {
        problem_ = "no surfaceless EGL display";
        // Makes the destructor return early, as there is nothing to undo.
        egl_->display = EGL_NO_DISPLAY;
        return;
    }
    // The binding decides which kind of context eglCreateContext makes; EGL's default is OpenGL
    // ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        problem_ = "EGL offers no desktop OpenGL";
        return;
    }
    // No config is given because no surface will be used with the context. Null attributes ask for
    // the defaults.
    egl_->context = eglCreateContext(egl_->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (egl_->context == EGL_NO_CONTEXT) {
        problem_ = "no OpenGL context could be created";
        return;
    }
    valid_ = makeCurrent();
    if (!valid_)
        problem_ = "the OpenGL context cannot be made current";
}

OffscreenContext::~OffscreenContext() {
    if (egl_->display == EGL_NO_DISPLAY)
        return;
    if (egl_->context != EGL_NO_CONTEXT) {
        // Only a context current on this thread is released, so another one that has been made
        // current meanwhile stays. Releasing comes first because EGL puts off destroying a context
        // that is still current.
        if (eglGetCurrentContext() == egl_->context) {
            release();
            if (egl_->previousContext != EGL_NO_CONTEXT)
                eglMakeCurrent(egl_->previousDisplay, egl_->previousDraw, egl_->previousRead,
                               egl_->previousContext);
        }
        eglDestroyContext(egl_->display, egl_->context);
    }
    // The display is shared by every context of the process and stays initialised.
}

// Passes no surfaces for drawing or reading. Without a context it returns false and makes no EGL
// call.
bool OffscreenContext::makeCurrent() {
    return egl_->context != EGL_NO_CONTEXT &&
           eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context) == EGL_TRUE;
}

void OffscreenContext::release() {
    if (egl_->display != EGL_NO_DISPLAY)
        eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace zgpu
