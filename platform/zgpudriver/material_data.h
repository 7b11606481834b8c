#pragma once
// What an effect material handle points at (driver-internal).

#include "platform/zdatalink/vertex_streams.h"
#include "platform/zgpudriver/hlsl_material.h"

#include <GL/glew.h>

#include <array>
#include <map>
#include <vector>

namespace ZarnSDK::Graphics {

struct MaterialData {
    struct Program {
        GLuint name = 0;
        std::string log;
        std::map<std::string, GLint> locations;
    };
    EffectContainer effect;
    std::vector<Program> programs;
    int active = 0;
    std::map<std::string, std::array<float, 16>> values;
    std::map<std::string, BaseRasterHandle> textures;

    MaterialData() = default;
    MaterialData(const MaterialData&) = delete;
    MaterialData& operator=(const MaterialData&) = delete;
    ~MaterialData();

    // Sets the GL state, program, uniforms and textures of the active technique.
    void Apply(const Matrix44& worldViewProjection) const;
};

} // namespace ZarnSDK::Graphics
