#pragma once
// The OpenGL entry points, loaded once per process.

#include <string>

namespace ZarnSDK::shapecoreBind {

// True when the calling thread has a current context of version 2.1 or later with framebuffer
// objects, the entry points loaded. The loader's complaint that no X display is open (a context made
// through EGL) is no failure when the context answers the version.
bool loadOpenGL();

// False when the current context cannot hold a square render target of that size; true without a
// current context (the interior is then decided on the processor).
bool withinOpenGLSizeLimit(unsigned cellsPerSide);

// Why the current context cannot slice a grid of that many cells per side, or empty when it can.
std::string openGLProblem(unsigned cellsPerSide);

} // namespace ZarnSDK::shapecoreBind
