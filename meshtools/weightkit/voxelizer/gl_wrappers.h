#pragma once
// Owners of one OpenGL object each, for the slice voxelizer. Every call goes to the context current
// on the calling thread; shader build problems are written as text.

#include <GL/glew.h>

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace ZarnSDK::shapecoreBind::GL {

class Shader {
public:
    Shader(std::string name, GLenum type) : name_(std::move(name)), type_(type) {}
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    bool compile(const char* source, bool verbose, std::ostream& log);
    GLuint id() const { return id_; }
    const std::string& name() const { return name_; }

private:
    void Delete();
    GLuint id_ = 0;
    std::string name_;
    GLenum type_;
};

class ShaderProgram {
public:
    ShaderProgram(std::string name, std::vector<Shader*> shaders)
        : name_(std::move(name)), shaders_(std::move(shaders)) {}
    ~ShaderProgram() { release(); }
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    bool link(bool verbose, std::ostream& log);
    // Detaches and forgets the shaders: a released program needs a new list to link again.
    void release();
    GLuint id() const { return id_; }
    const std::string& name() const { return name_; }

private:
    GLuint id_ = 0;
    std::string name_;
    std::vector<Shader*> shaders_;
};

class ShaderLibrary {
public:
    ~ShaderLibrary() { clear(); }
    // Messages go to the standard error stream.
    bool addShader(const std::string& name, GLenum type, const char* source);
    // Names the library does not hold are skipped.
    bool addProgram(const std::string& name, const std::vector<std::string>& shaderNames);
    ShaderProgram* program(const std::string& name) const;
    void clear();

private:
    std::map<std::string, std::unique_ptr<Shader>> shaders_;
    std::map<std::string, std::unique_ptr<ShaderProgram>> programs_;
};

struct TextureFormat {
    GLint components = 0;
    GLenum format = 0;
    GLenum type = 0;
};
// R8, RGB8 and RGBA8; any other format answers all zeros.
TextureFormat textureFormat(GLint internalFormat);

// An OpenGL object of a size: its name, width and height, and the storage format it was made with;
// all 0 when empty. Not copied.
class SizedObject {
public:
    SizedObject() = default;
    SizedObject(const SizedObject&) = delete;
    SizedObject& operator=(const SizedObject&) = delete;

    GLuint id() const { return id_; }
    GLsizei width() const { return width_; }
    GLsizei height() const { return height_; }

protected:
    void Forget() {
        id_ = 0;
        width_ = height_ = 0;
        format_ = 0;
    }

    GLuint id_ = 0;
    GLsizei width_ = 0, height_ = 0;
    GLint format_ = 0;
};

class Texture2D : public SizedObject {
public:
    ~Texture2D() { release(); }

    void create(GLint internalFormat, GLsizei width, GLsizei height, const void* data);
    void setParameter(GLenum parameter, GLint value);
    void bind(GLuint unit) const;
    void unbind(GLuint unit) const;
    void release();
};

class RenderBuffer : public SizedObject {
public:
    ~RenderBuffer() { release(); }

    void create(GLenum internalFormat, GLsizei width, GLsizei height);
    void release();
};

class FrameBuffer {
public:
    FrameBuffer() = default;
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    void create(GLsizei width, GLsizei height);
    bool attachColour(GLuint index, const Texture2D& texture);
    bool attachDepth(const RenderBuffer& buffer);
    // Saves the viewport, covers the target and draws into attachment `index` (none when it was
    // never attached).
    void bind(GLuint index);
    void unbind();
    // Whether the target can be drawn into with attachment `index` as its draw buffer.
    bool complete(GLuint index);
    GLuint id() const { return id_; }
    GLsizei width() const { return width_; }
    GLsizei height() const { return height_; }

private:
    GLuint id_ = 0;
    GLsizei width_ = 0, height_ = 0;
    GLint viewport_[4] = {0, 0, 0, 0};
    GLint drawBuffer_ = GL_BACK;
    std::set<GLenum> attached_;
};

} // namespace ZarnSDK::shapecoreBind::GL
