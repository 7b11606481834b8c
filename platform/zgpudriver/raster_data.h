#pragma once
// What a texture or target handle points at (driver-internal).

#include "platform/zgpudriver/raster_handles.h"

#include <GL/glew.h>

namespace ZarnSDK::Graphics {

struct RasterData {
    GLuint texture = 0;
    GLuint framebuffer = 0; // made on the first draw into it
    GLuint depth = 0;       // a depth buffer, made on the first draw that clears depth
    int width = 0;
    int height = 0;
    TargetFormat format = kUnknownFormat;
    bool drawable = false;
    int addressU = kAddressClamp;
    int addressV = kAddressClamp;
    bool overrideSampler = false;
    ZarnGraphics::ClientTexture client{this};

    RasterData() = default;
    RasterData(const RasterData&) = delete;
    RasterData& operator=(const RasterData&) = delete;
    ~RasterData();
    // Binds the framebuffer for drawing, making it (and the depth buffer when asked) on first use;
    // false when not drawable.
    bool BindForDrawing(bool withDepth);
};

// Makes a raster of the size and format with the given pixels (null: undefined contents).
std::shared_ptr<RasterData> MakeRaster(int width, int height, TargetFormat format, bool drawable,
                                       const void* rgba8Pixels);

} // namespace ZarnSDK::Graphics
