// Off-screen OpenGL contexts: current on their thread, giving back what was current before.

#include "platform/zgpudriver/offscreen_context.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(OffscreenContext, IsCurrentWhileItLivesAndGivesTheEarlierOneBack) {
    zgpu::OffscreenContext outer;
    if (!outer.valid())
        GTEST_SKIP() << "no OpenGL: " << outer.problem();
    const EGLContext first = eglGetCurrentContext();
    ASSERT_NE(first, EGL_NO_CONTEXT);
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    {
        zgpu::OffscreenContext inner;
        ASSERT_TRUE(inner.valid());
        EXPECT_NE(eglGetCurrentContext(), first);
    }
    EXPECT_EQ(eglGetCurrentContext(), first);
    // Another thread has nothing current until it makes a context current.
    std::thread([&] {
        EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
        EXPECT_EQ(glGetString(GL_VERSION), nullptr);
    }).join();
}

} // namespace
