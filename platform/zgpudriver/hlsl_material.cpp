/*
 * Turns the text of an effect resource into linked GL programs, one per technique, and sets up GL
 * to draw with one of them. Loading parses the text, makes sure of the device, seeds the parameter
 * values and builds the techniques; only when all of that succeeds does the handle take the
 * result. The setters store values, textures and the technique index in the MaterialData, and
 * Apply sends them to GL, so a change shows at the next Apply. Programs and techniques share their
 * indices, while uniforms, values and textures are matched by name.
 */
#include "platform/zgpudriver/material_data.h"

#include "platform/zarnutil/wstr.h"
#include "platform/zgpudriver/display_manager.h"
#include "platform/zgpudriver/raster_data.h"
#include "platform/zresources/module_resources.h"

namespace ZarnSDK::Graphics {

namespace {

// The GLSL type has to agree with the glUniform call that Apply picks for the same
// EffectValueType, or GL refuses the upload. The return after the switch covers a value outside
// the enumeration.
const char* GlslType(EffectValueType type) {
    switch (type) {
    case EffectValueType::Float:
        return "float";
    case EffectValueType::Float2:
        return "vec2";
    case EffectValueType::Float3:
        return "vec3";
    case EffectValueType::Float4:
        return "vec4";
    case EffectValueType::Float4x4:
        return "mat4";
    }
    return "float";
}

// Builds the text placed before the block of either stage. GLSL wants the version line first, and
// the uniforms precede the common block so that its functions can use them. A Float3 parameter
// named tint becomes "uniform vec3 tint;".
std::string Declarations(const EffectContainer& effect) {
    std::string text = "#version 330 core\n";
    for (const auto& p : effect.parameters)
        text += std::string("uniform ") + GlslType(p.type) + " " + p.name + ";\n";
    for (const auto& t : effect.textures)
        text += "uniform sampler2D " + t.name + ";\n";
    const auto common = effect.blocks.find("common");
    if (common != effect.blocks.end())
        text += common->second;
    return text;
}

// GL reports the log length with its terminator included, so the buffer gets that size and the
// surplus is cut off afterwards. A shader without messages gives an empty string.
std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length > 0)
        glGetShaderInfoLog(shader, length, nullptr, log.data());
    // For the message "ok" with a newline the length is 4; the terminator and then the newline are
    // removed, which leaves 2 characters.
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n'))
        log.pop_back();
    return log;
}

// Same steps as ShaderLog, but program objects need their own query calls.
std::string ProgramLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length > 0)
        glGetProgramInfoLog(program, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n'))
        log.pop_back();
    return log;
}

// Compiles one stage; the log gets its messages. 0 on failure.
GLuint Compile(GLenum stage, const std::string& source, std::string& log) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // Read on success as well, so that warnings are kept, and before the shader is deleted, since
    // its log goes with it.
    const std::string messages = ShaderLog(shader);
    if (!messages.empty())
        log += (stage == GL_VERTEX_SHADER ? "vertex: " : "pixel: ") + messages + "\n";
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Expects a container that ParseEffectContainer accepted, because at() throws for a block that
// does not exist. After a failed link program.name stays set, and the destructor of the owning
// MaterialData deletes it.
bool Build(const EffectContainer& effect, const EffectTechnique& technique, MaterialData::Program& program) {
    const std::string head = Declarations(effect);
    const GLuint vs = Compile(GL_VERTEX_SHADER, head + effect.blocks.at(technique.vertexBlock), program.log);
    // Compiled even if the vertex stage failed, so that one load reports the errors of both
    // stages.
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, head + effect.blocks.at(technique.pixelBlock), program.log);
    if (!vs || !fs) {
        // glDeleteShader ignores 0, so there is no need to ask which of the two stages failed.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return false;
    }
    program.name = glCreateProgram();
    glAttachShader(program.name, vs);
    glAttachShader(program.name, fs);
    // Vertex inputs sit at their stream semantic; the pixel output is the target.
    glBindAttribLocation(program.name, kVertexFieldPosition, "inPosition");
    glBindAttribLocation(program.name, kVertexFieldNormal, "inNormal");
    glBindAttribLocation(program.name, kVertexFieldTexture, "inTexCoord");
    // Attribute bindings take effect only at link time, so they have to be made before this call.
    glLinkProgram(program.name);
    // While attached, the shaders are only marked for deletion; GL frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program.name, GL_LINK_STATUS, &ok);
    const std::string messages = ProgramLog(program.name);
    if (!messages.empty())
        program.log += "link: " + messages + "\n";
    if (!ok)
        return false;
    // A uniform the linker dropped as unused gets location -1 but still has an entry, so Apply can
    // look up each declared name with at().
    for (const auto& p : effect.parameters)
        program.locations[p.name] = glGetUniformLocation(program.name, p.name.c_str());
    for (const auto& t : effect.textures)
        program.locations[t.name] = glGetUniformLocation(program.name, t.name.c_str());
    return true;
}

GLenum GlFactor(BlendFactor factor) {
    switch (factor) {
    case BlendFactor::Zero:
        return GL_ZERO;
    case BlendFactor::One:
        return GL_ONE;
    case BlendFactor::SrcAlpha:
        return GL_SRC_ALPHA;
    case BlendFactor::InvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestAlpha:
        return GL_DST_ALPHA;
    case BlendFactor::InvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

GLenum GlOp(BlendOp op) {
    switch (op) {
    case BlendOp::Add:
        return GL_FUNC_ADD;
    case BlendOp::Subtract:
        return GL_FUNC_SUBTRACT;
    case BlendOp::ReverseSubtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min:
        return GL_MIN;
    case BlendOp::Max:
        return GL_MAX;
    }
    return GL_FUNC_ADD;
}

// Clamping to the edge is also the answer for a mode that is none of the known ones.
GLint GlAddress(int mode) {
    switch (mode) {
    case kAddressWrap:
        return GL_REPEAT;
    case kAddressMirror:
        return GL_MIRRORED_REPEAT;
    case kAddressBorder:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_CLAMP_TO_EDGE;
    }
}

void Enable(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

} // namespace

// GL names mean something only within their context, so without the current device nothing is
// deleted. Programs that were never created have name 0 and are skipped.
MaterialData::~MaterialData() {
    if (!DeviceIsCurrent())
        return;
    for (const auto& program : programs)
        if (program.name)
            glDeleteProgram(program.name);
}

// Needs the device current and a material that InitializeWithResource completed. Each switch is
// set on or off explicitly, so nothing leaks in from the material applied before; values that
// matter only while a switch is on are set only then.
void MaterialData::Apply(const Matrix44& worldViewProjection) const {
    const RasterizerState& r = effect.rasterizer;
    glPolygonMode(GL_FRONT_AND_BACK, r.solidFill ? GL_FILL : GL_LINE);
    Enable(GL_CULL_FACE, r.cull != 0);
    if (r.cull != 0)
        glCullFace(r.cull == 1 ? GL_FRONT : GL_BACK);
    // GL has the opposite switch: enabling depth clamp turns off clipping at the near and far
    // planes.
    Enable(GL_DEPTH_CLAMP, !r.depthClip);
    Enable(GL_SCISSOR_TEST, r.scissor);
    Enable(GL_MULTISAMPLE, r.multisample);
    Enable(GL_LINE_SMOOTH, r.lineAntialias);
    Enable(GL_POLYGON_OFFSET_FILL, r.depthBias != 0);
    // The slope factor is 0, so a depthBias of 2 shifts depth by two of the smallest resolvable
    // steps, whatever the slope of the polygon.
    if (r.depthBias != 0)
        glPolygonOffset(0.0f, static_cast<float>(r.depthBias));
    Enable(GL_DEPTH_TEST, effect.depthStencil.depthTest);
    // The mask also governs glClear, so after a material with depthWrite off a depth clear has no
    // effect until the mask is set again.
    glDepthMask(effect.depthStencil.depthWrite ? GL_TRUE : GL_FALSE);
    Enable(GL_STENCIL_TEST, effect.depthStencil.stencil);

    const EffectTechnique& technique = effect.techniques[static_cast<size_t>(active)];
    const BlendState& b = technique.blend;
    Enable(GL_BLEND, b.enabled);
    if (b.enabled) {
        glBlendFuncSeparate(GlFactor(b.colourSource), GlFactor(b.colourDestination), GlFactor(b.alphaSource),
                            GlFactor(b.alphaDestination));
        glBlendEquationSeparate(GlOp(b.colourOp), GlOp(b.alphaOp));
    }

    const Program& program = programs[static_cast<size_t>(active)];
    // The glUniform calls below act on the program in use, so this has to come first.
    glUseProgram(program.name);
    for (const auto& p : effect.parameters) {
        const GLint location = program.locations.at(p.name);
        // The linker removed this uniform from the active technique; another technique of the
        // effect may still use it.
        if (location < 0)
            continue;
        // The semantic wins over the stored value: a parameter marked WorldViewProjection takes
        // the matrix of this call. The semantic has to match exactly, including case.
        const float* v =
            p.semantic == "WorldViewProjection" ? worldViewProjection.m.data() : values.at(p.name).data();
        switch (p.type) {
        case EffectValueType::Float:
            glUniform1fv(location, 1, v);
            break;
        case EffectValueType::Float2:
            glUniform2fv(location, 1, v);
            break;
        case EffectValueType::Float3:
            glUniform3fv(location, 1, v);
            break;
        case EffectValueType::Float4:
            glUniform4fv(location, 1, v);
            break;
        case EffectValueType::Float4x4:
            // GL_FALSE means no transposing, so the 16 floats are taken as columns, one after the
            // other.
            glUniformMatrix4fv(location, 1, GL_FALSE, v);
            break;
        }
    }
    GLint unit = 0;
    for (const auto& t : effect.textures) {
        const GLint location = program.locations.at(t.name);
        const auto bound = textures.find(t.name);
        RasterData* data = bound == textures.end() ? nullptr : bound->second.GetPointer();
        glActiveTexture(GL_TEXTURE0 + unit);
        // Binding 0 when no raster is set removes the texture an earlier material left on this
        // unit.
        glBindTexture(GL_TEXTURE_2D, data ? data->texture : 0);
        if (data) {
            // A raster that overrides the sampler brings its own address modes for both axes; the
            // filter still comes from the effect.
            const int u = data->overrideSampler ? data->addressU : t.addressU;
            const int v = data->overrideSampler ? data->addressV : t.addressV;
            // These settings belong to the texture object, not to the unit, so they are set at
            // each Apply: another effect may have used the same raster with different ones.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlAddress(u));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlAddress(v));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.linear ? GL_LINEAR : GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.linear ? GL_LINEAR : GL_NEAREST);
        }
        if (location >= 0)
            glUniform1i(location, unit);
        // Counts unused textures too, so the unit is the texture's position in the effect: the
        // third texture is on unit 2 even if the second has location -1.
        ++unit;
    }
    // Other code, such as MakeRaster, binds textures without choosing a unit, so unit 0 is made
    // active again.
    glActiveTexture(GL_TEXTURE0);
}

bool HLSLMaterialHandle::InitializeWithResource(UINT id, HINSTANCE module, const MCHAR* type) {
    // Dropped before anything can fail, so that a failed load leaves an empty handle and not the
    // previous effect.
    pointer_.reset();
    problem_.clear();
    const std::string* text = ModuleResources::Find(module, type, id);
    const std::string where = "effect resource " + std::to_string(id);
    if (!text) {
        problem_ = where + ": not in the module";
        return false;
    }
    // Stays local until everything is built; on an early return its destructor deletes the
    // programs made so far.
    auto data = std::make_shared<MaterialData>();
    std::string error;
    if (!ParseEffectContainer(*text, data->effect, error)) {
        problem_ = where + ": " + error;
        return false;
    }
    // Has to precede Build, whose GL calls need a current context. A malformed effect is reported
    // before this, even without a device.
    if (!GetIDisplayManager()->EnsureDevice()) {
        problem_ = where + ": no device (" + GetIDisplayManager()->DeviceProblem() + ")";
        return false;
    }
    // Gives each parameter an entry, which Apply relies on when it reads values with at().
    for (const auto& p : data->effect.parameters)
        data->values[p.name] = p.value;
    // Sized once, so that programs[i] belongs to techniques[i]; active starts at 0, the first
    // technique.
    data->programs.resize(data->effect.techniques.size());
    for (size_t i = 0; i < data->effect.techniques.size(); ++i) {
        if (!Build(data->effect, data->effect.techniques[i], data->programs[i])) {
            problem_ = where + ": technique \"" + data->effect.techniques[i].name +
                       "\" does not build: " + data->programs[i].log;
            return false;
        }
    }
    pointer_ = std::move(data);
    return true;
}

// The name has to match exactly. Only the index changes here; GL sees the new program at the next
// Apply.
bool HLSLMaterialHandle::SetActiveTechniqueName(const MCHAR* name) {
    if (!pointer_)
        return false;
    const std::string wanted = WStr(name).ToUTF8();
    const auto& techniques = pointer_->effect.techniques;
    for (size_t i = 0; i < techniques.size(); ++i)
        if (techniques[i].name == wanted) {
            pointer_->active = static_cast<int>(i);
            return true;
        }
    return false;
}

bool HLSLMaterialHandle::SetTextureParameter(const MCHAR* name, const BaseRasterHandle& texture) {
    if (!pointer_)
        return false;
    const std::string wanted = WStr(name).ToUTF8();
    for (const auto& t : pointer_->effect.textures)
        if (t.name == wanted) {
            // Stores the handle, replacing an earlier one of that name. An empty handle is
            // accepted, and Apply then binds no texture for it.
            pointer_->textures[wanted] = texture;
            return true;
        }
    return false;
}

namespace {

// Shared by the typed setters below. The type check also fixes the length: each setter passes as
// many floats as its type holds, at most 4, so the copy stays within the 16 of the array.
bool SetValues(MaterialData* data, const MCHAR* name, EffectValueType type,
               std::initializer_list<float> values) {
    if (!data)
        return false;
    const std::string wanted = WStr(name).ToUTF8();
    for (const auto& p : data->effect.parameters)
        if (p.name == wanted && p.type == type) {
            std::copy(values.begin(), values.end(), data->values[wanted].begin());
            return true;
        }
    return false;
}

} // namespace

bool HLSLMaterialHandle::SetFloatParameter(const MCHAR* name, float value) {
    return SetValues(pointer_.get(), name, EffectValueType::Float, {value});
}

bool HLSLMaterialHandle::SetFloat3Parameter(const MCHAR* name, float x, float y, float z) {
    return SetValues(pointer_.get(), name, EffectValueType::Float3, {x, y, z});
}

bool HLSLMaterialHandle::SetFloat4Parameter(const MCHAR* name, float x, float y, float z, float w) {
    return SetValues(pointer_.get(), name, EffectValueType::Float4, {x, y, z, w});
}

// The pointer leads into the material data, so it must not be kept across another
// InitializeWithResource.
const EffectContainer* HLSLMaterialHandle::Effect() const {
    return pointer_ ? &pointer_->effect : nullptr;
}

int HLSLMaterialHandle::TechniqueCount() const {
    return pointer_ ? static_cast<int>(pointer_->programs.size()) : 0;
}

// The range check also covers an empty handle, whose count is 0.
std::string HLSLMaterialHandle::TechniqueLog(int i) const {
    if (!pointer_ || i < 0 || i >= TechniqueCount())
        return {};
    return pointer_->programs[static_cast<size_t>(i)].log;
}

std::string HLSLMaterialHandle::ActiveTechniqueName() const {
    return pointer_ ? pointer_->effect.techniques[static_cast<size_t>(pointer_->active)].name : std::string();
}

} // namespace ZarnSDK::Graphics
