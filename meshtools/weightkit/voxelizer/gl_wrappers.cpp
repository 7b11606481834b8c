/*
 * Wraps OpenGL shaders, programs, textures, render buffers and framebuffers in objects that hold
 * the OpenGL name and delete it. ShaderLibrary owns compiled shaders and linked programs by name,
 * while a program only points at the library's shaders. Textures and render buffers are created
 * first, then attached to a framebuffer of the same size, which is bound around the drawing. The
 * calls act on the context current on the calling thread.
 */
#include "meshtools/weightkit/voxelizer/gl_wrappers.h"

#include <iostream>
#include <map>
#include <mutex>

namespace ZarnSDK::shapecoreBind::GL {

namespace {

// The two getters are parameters so that shaders and programs share this code.
template <typename GetLength, typename GetLog>
void WriteInfoLog(GLuint id, const char* kind, const std::string& name, std::ostream& log, GetLength length,
                  GetLog text) {
    GLint size = 0;
    length(id, GL_INFO_LOG_LENGTH, &size);
    // The length counts the closing null character, so 1 also means an empty log.
    if (size <= 1)
        return;
    std::string buffer(static_cast<size_t>(size), '\0');
    GLsizei written = 0;
    text(id, size, &written, buffer.data());
    // written leaves the null character out, so the resize drops it from the string.
    buffer.resize(static_cast<size_t>(written));
    log << "[ " << kind << " " << name << " ]: " << '\n' << buffer << '\n';
}

} // namespace

Shader::~Shader() {
    Delete();
}

void Shader::Delete() {
    if (id_ != 0 && glIsShader(id_))
        glDeleteShader(id_);
    id_ = 0;
}

bool Shader::compile(const char* source, bool verbose, std::ostream& log) {
    Delete();
    if (!source) {
        if (verbose)
            log << "No source provided to compile shader " << name_ << '\n';
        return false;
    }
    id_ = glCreateShader(type_);
    if (id_ == 0) {
        if (verbose)
            log << "Unable to create shader " << name_ << '\n';
        return false;
    }
    glShaderSource(id_, 1, &source, nullptr);
    glCompileShader(id_);
    // The log is written before the status is checked, so warnings of a successful build appear
    // too.
    if (verbose)
        WriteInfoLog(id_, "Shader", name_, log, glGetShaderiv, glGetShaderInfoLog);
    GLint status = GL_FALSE;
    glGetShaderiv(id_, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    Delete();
    return false;
}

bool ShaderProgram::link(bool verbose, std::ostream& log) {
    if (id_ != 0)
        release();
    if (shaders_.empty()) {
        if (verbose)
            log << "No shaders specified for shader program " << name_ << '\n';
        return false;
    }
    id_ = glCreateProgram();
    if (id_ == 0) {
        if (verbose)
            log << "Unable to create shader program " << name_ << '\n';
        return false;
    }
    for (Shader* shader : shaders_)
        glAttachShader(id_, shader->id());
    glLinkProgram(id_);
    if (verbose)
        WriteInfoLog(id_, "ShaderProgram", name_, log, glGetProgramiv, glGetProgramInfoLog);
    GLint status = GL_FALSE;
    glGetProgramiv(id_, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    release();
    return false;
}

void ShaderProgram::release() {
    if (id_ == 0 || !glIsProgram(id_))
        return;
    // Reads the shaders' ids, so the Shader objects must still exist when a linked program is
    // released.
    for (Shader* shader : shaders_)
        glDetachShader(id_, shader->id());
    shaders_.clear();
    glDeleteProgram(id_);
    id_ = 0;
}

bool ShaderLibrary::addShader(const std::string& name, GLenum type, const char* source) {
    if (name.empty() || shaders_.count(name))
        return false;
    // Stored only after it compiled; on failure the unique_ptr destroys the object and the name
    // stays free for another try.
    auto shader = std::make_unique<Shader>(name, type);
    if (!shader->compile(source, true, std::cerr))
        return false;
    shaders_[name] = std::move(shader);
    return true;
}

bool ShaderLibrary::addProgram(const std::string& name, const std::vector<std::string>& shaderNames) {
    if (name.empty() || programs_.count(name))
        return false;
    std::vector<Shader*> list;
    for (const auto& shaderName : shaderNames) {
        // Names not in the library are left out without a message; only when none remain does link
        // complain of missing shaders.
        if (const auto it = shaders_.find(shaderName); it != shaders_.end())
            list.push_back(it->second.get());
    }
    auto program = std::make_unique<ShaderProgram>(name, std::move(list));
    if (!program->link(true, std::cerr))
        return false;
    programs_[name] = std::move(program);
    return true;
}

ShaderProgram* ShaderLibrary::program(const std::string& name) const {
    const auto it = programs_.find(name);
    return it == programs_.end() ? nullptr : it->second.get();
}

void ShaderLibrary::clear() {
    // Programs go first because they hold raw pointers to the shaders.
    programs_.clear();
    shaders_.clear();
}

TextureFormat textureFormat(GLint internalFormat) {
    static std::mutex lock;
    static std::map<GLint, TextureFormat> table{{GL_R8, {1, GL_RED, GL_UNSIGNED_BYTE}},
                                                {GL_RGB8, {3, GL_RGB, GL_UNSIGNED_BYTE}},
                                                {GL_RGBA8, {4, GL_RGBA, GL_UNSIGNED_BYTE}}};
    // operator[] inserts an entry for a format it does not find, so even a lookup can change the
    // table and needs the lock.
    std::lock_guard<std::mutex> guard(lock);
    return table[internalFormat];
}

void Texture2D::create(GLint internalFormat, GLsizei width, GLsizei height, const void* data) {
    // Frees the earlier texture, so create can be called again for a new size.
    release();
    format_ = internalFormat;
    width_ = width;
    height_ = height;
    glGenTextures(1, &id_);
    const TextureFormat f = textureFormat(internalFormat);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, id_);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, f.format, f.type, data);
    glBindTexture(GL_TEXTURE_2D, 0);
    setParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The default minifying filter expects mipmaps, and only level 0 is given here; without this
    // line the texture would be incomplete.
    setParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    setParameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    setParameter(GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void Texture2D::setParameter(GLenum parameter, GLint value) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, id_);
    glTexParameteri(GL_TEXTURE_2D, parameter, value);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Texture2D::bind(GLuint unit) const {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, id_);
}

void Texture2D::unbind(GLuint unit) const {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Texture2D::release() {
    if (id_ == 0 || !glIsTexture(id_))
        return;
    glDeleteTextures(1, &id_);
    Forget();
}

void RenderBuffer::create(GLenum internalFormat, GLsizei width, GLsizei height) {
    release();
    format_ = GLint(internalFormat);
    width_ = width;
    height_ = height;
    glGenRenderbuffers(1, &id_);
    glBindRenderbuffer(GL_RENDERBUFFER, id_);
    glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void RenderBuffer::release() {
    if (id_ == 0 || !glIsRenderbuffer(id_))
        return;
    glDeleteRenderbuffers(1, &id_);
    Forget();
}

FrameBuffer::~FrameBuffer() {
    if (id_ != 0 && glIsFramebuffer(id_))
        glDeleteFramebuffers(1, &id_);
}

void FrameBuffer::create(GLsizei width, GLsizei height) {
    if (id_ != 0 && glIsFramebuffer(id_))
        glDeleteFramebuffers(1, &id_);
    width_ = width;
    height_ = height;
    glGenFramebuffers(1, &id_);
}

bool FrameBuffer::attachColour(GLuint index, const Texture2D& texture) {
    // A size mismatch is refused before any OpenGL state changes, since bind sets the viewport to
    // the framebuffer's own size.
    if (texture.width() != width_ || texture.height() != height_)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, id_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, GL_TEXTURE_2D, texture.id(), 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // bind looks here to tell whether a slot can be drawn into.
    attached_.insert(GL_COLOR_ATTACHMENT0 + index);
    return true;
}

bool FrameBuffer::attachDepth(const RenderBuffer& buffer) {
    if (buffer.width() != width_ || buffer.height() != height_)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, id_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffer.id());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

// Saves the viewport and draw buffer for unbind. There is one set of saved values, so a second
// bind before unbind overwrites it.
void FrameBuffer::bind(GLuint index) {
    glGetIntegerv(GL_VIEWPORT, viewport_);
    // The draw buffer belongs to the bound framebuffer, so it is read before the switch below.
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer_);
    glViewport(0, 0, width_, height_);
    glBindFramebuffer(GL_FRAMEBUFFER, id_);
    const GLenum point = GL_COLOR_ATTACHMENT0 + index;
    glDrawBuffer(attached_.count(point) ? point : GL_NONE);
}

// Framebuffer 0 is bound before the draw buffer is set, because glDrawBuffer acts on whichever
// framebuffer is bound. Needs an earlier bind, which supplies the values restored here.
void FrameBuffer::unbind() {
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The buffer drawn into before: the back buffer of a window, none in a context without one.
    glDrawBuffer(static_cast<GLenum>(drawBuffer_));
}

// Binds and unbinds by itself, so a call between bind and unbind would replace the saved state and
// leave framebuffer 0 bound.
bool FrameBuffer::complete(GLuint index) {
    bind(index);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    unbind();
    return status == GL_FRAMEBUFFER_COMPLETE;
}

} // namespace ZarnSDK::shapecoreBind::GL
