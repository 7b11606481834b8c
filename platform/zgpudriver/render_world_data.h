#pragma once
// What the world's handles point at (driver-internal).

#include "platform/zgpudriver/render_world.h"

#include <GL/glew.h>

namespace ZarnSDK::Graphics {

struct BufferData {
    GLuint name = 0;
    int stride = 0;
    int count = 0;
    BufferData() = default;
    BufferData(const BufferData&) = delete;
    BufferData& operator=(const BufferData&) = delete;
    ~BufferData();
};

struct RenderItemData {
    std::shared_ptr<IRenderGeometry> geometry;
    int visibilityGroup = 0;
};

struct RenderNodeData {
    std::array<float, 6> box{-1, -1, -1, 1, 1, 1};
    Matrix44 world;
    std::vector<GeometryRenderItemHandle> items;
};

struct RenderWorldData {
    std::vector<RenderNodeHandle> nodes;
    // What the last update took in: the stage draws these.
    struct Drawn {
        Matrix44 world;
        std::vector<GeometryRenderItemHandle> items;
    };
    std::vector<Drawn> drawn;
};

} // namespace ZarnSDK::Graphics
