#pragma once
// What a render stage draws: buffers, geometry render items on nodes in a world, and the camera.

#include "platform/zdatalink/vertex_streams.h"
#include "platform/zgpudriver/raster_handles.h"
#include "platform/zgpudriver/zgpudriver_export.h"

#include <memory>
#include <vector>

namespace ZarnSDK::Graphics {

struct BufferData;

class ZGPUDRIVER_EXPORT VertexBufferHandle : public SmartHandle<BufferData> {
public:
    // `count` vertices of `stride` bytes; the bytes are copied to the device.
    bool Initialize(int stride, int count, const void* data);
    int GetStride() const;
    int GetCount() const;
};

class ZGPUDRIVER_EXPORT IndexBufferHandle : public SmartHandle<BufferData> {
public:
    // 16-bit indices.
    bool Initialize(int count, const unsigned short* indices);
    int GetCount() const;
};

// Geometry the device can draw: indexed primitives over vertex streams.
class ZGPUDRIVER_EXPORT IRenderGeometry {
public:
    struct Stream {
        int streamIndex = 0;
        int elementCode = 0; // VertexStreamCode
        VertexBufferHandle buffer;
    };
    virtual ~IRenderGeometry();
    virtual int GetPrimitiveType() const = 0;
    virtual int GetPrimitiveCount() const = 0;
    virtual const std::vector<Stream>& GetStreams() const = 0;
    virtual const IndexBufferHandle& GetIndexBuffer() const = 0;
};

struct RenderItemData;
struct RenderNodeData;
struct RenderWorldData;

class ZGPUDRIVER_EXPORT GeometryRenderItemHandle : public SmartHandle<RenderItemData> {
public:
    bool Initialize(std::shared_ptr<IRenderGeometry> geometry);
    void SetVisibilityGroup(int group);
};

class ZGPUDRIVER_EXPORT RenderNodeHandle : public SmartHandle<RenderNodeData> {
public:
    bool Initialize();
    void SetObjectBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    void SetWorldMatrix(const Matrix44& world);
    void AddRenderItem(const GeometryRenderItemHandle& item);
};

class ZGPUDRIVER_EXPORT RenderWorldHandle : public SmartHandle<RenderWorldData> {
public:
    bool Initialize();
    void AddNode(const RenderNodeHandle& node);
    // Takes in what changed on the nodes since the last update; a stage draws the updated state.
    void UpdateNodes();
};

class ZGPUDRIVER_EXPORT ICamera {
public:
    static std::shared_ptr<ICamera> Create();
    void SetViewMatrix(const Matrix44& view) { view_ = view; }
    void SetProjectionMatrix(const Matrix44& projection) { projection_ = projection; }
    const Matrix44& GetViewMatrix() const { return view_; }
    const Matrix44& GetProjectionMatrix() const { return projection_; }

private:
    Matrix44 view_;
    Matrix44 projection_;
};

} // namespace ZarnSDK::Graphics
