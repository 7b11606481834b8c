/*
 * Collects a primitive type, a primitive count, vertex streams and an index buffer through setters
 * and hands them back through the IRenderGeometry getters; the count is stored as given, not
 * worked out from the buffers.
 */
#pragma once
// Simple render geometry: indexed primitives over vertex streams that a module fills itself.

#include "platform/zgpudriver/render_world.h"

#include <vector>

namespace ZarnSDK::Graphics {

class SimpleRenderGeometry : public IRenderGeometry {
public:
    // Assigning a fresh object drops the streams added so far and restores the triangle list and
    // zero count. AddVertexBuffer only appends, so refilling without this would keep the old
    // streams.
    void Initialize() { *this = SimpleRenderGeometry(); }
    void SetPrimitiveType(int type) { primitiveType_ = type; }
    void SetPrimitiveCount(int count) { primitiveCount_ = count; }
    void AddVertexBuffer(int streamIndex, int elementCode, const VertexBufferHandle& buffer) {
        streams_.push_back({streamIndex, elementCode, buffer});
    }
    void SetIndexBuffer(const IndexBufferHandle& buffer) { indices_ = buffer; }

    int GetPrimitiveType() const override { return primitiveType_; }
    int GetPrimitiveCount() const override { return primitiveCount_; }
    const std::vector<Stream>& GetStreams() const override { return streams_; }
    const IndexBufferHandle& GetIndexBuffer() const override { return indices_; }

private:
    int primitiveType_ = kPrimitiveTriangleList;
    int primitiveCount_ = 0;
    std::vector<Stream> streams_;
    IndexBufferHandle indices_;
};

} // namespace ZarnSDK::Graphics
