#include "meshtools/weightkit/voxelizer/gl_loader.h"

#include <GL/glew.h>

#include <cstdio>
#include <mutex>

namespace ZarnSDK::shapecoreBind {

namespace {

std::mutex g_loading;
bool g_loaded = false; // written under g_loading, once

// Major and minor version of the current context; 0, 0 without one.
std::pair<int, int> CurrentVersion() {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!text || std::sscanf(text, "%d.%d", &major, &minor) != 2)
        return {0, 0};
    return {major, minor};
}

} // namespace

bool loadOpenGL() {
    if (CurrentVersion() < std::pair<int, int>(2, 1))
        return false;
    std::lock_guard<std::mutex> guard(g_loading);
    if (!g_loaded) {
        // Loading once: the entry points are the same for every context of the process, and loading
        // again while another thread draws would rewrite pointers it reads.
        const GLenum status = glewInit();
        g_loaded = (status == GLEW_OK || status == GLEW_ERROR_NO_GLX_DISPLAY) && glGenFramebuffers &&
                   glCreateShader && glCheckFramebufferStatus;
    }
    return g_loaded;
}

bool withinOpenGLSizeLimit(unsigned cellsPerSide) {
    if (CurrentVersion() < std::pair<int, int>(2, 1))
        return true;
    GLint texture = 0, renderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    return GLint(cellsPerSide) <= texture && GLint(cellsPerSide) <= renderbuffer;
}

std::string openGLProblem(unsigned cellsPerSide) {
    {
        std::lock_guard<std::mutex> guard(g_loading);
        if (!g_loaded)
            return "the OpenGL entry points are not loaded";
    }
    if (CurrentVersion() < std::pair<int, int>(2, 1))
        return "no current OpenGL context of version 2.1";
    if (!GLEW_VERSION_3_0 && !GLEW_ARB_texture_rg)
        return "the OpenGL context has no one-channel (R8) textures";
    if (!withinOpenGLSizeLimit(cellsPerSide))
        return "the grid of " + std::to_string(cellsPerSide) + " cells a side exceeds the OpenGL size limit";
    return {};
}

} // namespace ZarnSDK::shapecoreBind
