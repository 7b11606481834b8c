/*
 * Draws one world's prepared items into one target with a single material. The setters only store
 * values and shared handles in StageData, and Run reads them all when it draws, so they can be
 * called in any order before it but do nothing until Initialize has made the state. Run binds the
 * target, clears it if asked, then walks the node list that RenderWorldHandle::UpdateNodes last
 * took in, applying the material and wiring up vertex streams for each matching item. The vertex
 * array object is the one device object the stage owns.
 */
#include "platform/zgpudriver/render_stage.h"

#include "platform/zgpudriver/display_manager.h"
#include "platform/zgpudriver/material_data.h"
#include "platform/zgpudriver/raster_data.h"
#include "platform/zgpudriver/render_world_data.h"

namespace ZarnSDK::Graphics {

// Copying is disabled because the destructor deletes the vertex array name; two copies would
// delete it twice.
struct StageData {
    int viewport[4] = {0, 0, 0, 0};
    TargetHandle target;
    RenderWorldHandle world;
    std::shared_ptr<ICamera> camera;
    HLSLMaterialHandle material;
    bool clearColour = false;
    bool clearDepth = false;
    float background[4] = {0, 0, 0, 1};
    int visibilityGroup = 0;
    GLuint vertexArray = 0;

    StageData() = default;
    StageData(const StageData&) = delete;
    StageData& operator=(const StageData&) = delete;
    ~StageData() {
        if (vertexArray && DeviceIsCurrent())
            glDeleteVertexArrays(1, &vertexArray);
    }
};

// A repeated call gives this handle fresh defaults, while copies of the handle keep the earlier
// state. No device is needed yet.
bool CustomRenderStageHandle::Initialize(const MCHAR*) {
    pointer_ = std::make_shared<StageData>();
    return true;
}

void CustomRenderStageHandle::SetViewport(int x, int y, int width, int height) {
    if (pointer_) {
        pointer_->viewport[0] = x;
        pointer_->viewport[1] = y;
        pointer_->viewport[2] = width;
        pointer_->viewport[3] = height;
    }
}

void CustomRenderStageHandle::SetRenderTarget(const TargetHandle& target) {
    if (pointer_)
        pointer_->target = target;
}

void CustomRenderStageHandle::SetRenderWorld(const RenderWorldHandle& world) {
    if (pointer_)
        pointer_->world = world;
}

void CustomRenderStageHandle::SetCamera(std::shared_ptr<ICamera> camera) {
    if (pointer_)
        pointer_->camera = std::move(camera);
}

void CustomRenderStageHandle::SetOverrideMaterial(const HLSLMaterialHandle& material) {
    if (pointer_)
        pointer_->material = material;
}

void CustomRenderStageHandle::SetClearColorBuffer(bool clear) {
    if (pointer_)
        pointer_->clearColour = clear;
}

void CustomRenderStageHandle::SetClearDepth(bool clear) {
    if (pointer_)
        pointer_->clearDepth = clear;
}

void CustomRenderStageHandle::SetBackgroundColor(float r, float g, float b, float a) {
    if (pointer_) {
        pointer_->background[0] = r;
        pointer_->background[1] = g;
        pointer_->background[2] = b;
        pointer_->background[3] = a;
    }
}

void CustomRenderStageHandle::SetVisibilityGroup(int group) {
    if (pointer_)
        pointer_->visibilityGroup = group;
}

bool CustomRenderStageHandle::Run() {
    StageData* stage = pointer_.get();
    // The camera is not among the requirements; without one, world positions are taken as clip
    // space apart from the flip.
    if (!stage || !stage->target.IsValid() || !stage->world.IsValid() || !stage->material.IsValid() ||
        !GetIDisplayManager()->EnsureDevice())
        return false;
    RasterData* target = stage->target.GetPointer();
    if (!target->BindForDrawing(stage->clearDepth ||
                                stage->material.GetPointer()->effect.depthStencil.depthTest))
        return false;
    // Made on the first Run, since Initialize may come before there is a device, and then reused.
    if (!stage->vertexArray)
        glGenVertexArrays(1, &stage->vertexArray);
    glBindVertexArray(stage->vertexArray);
    // Targets keep their top row first: the viewport and clip space are turned over to match.
    const int* v = stage->viewport;
    glViewport(v[0], target->height - v[1] - v[3], v[2], v[3]);
    if (stage->clearColour || stage->clearDepth) {
        glClearColor(stage->background[0], stage->background[1], stage->background[2], stage->background[3]);
        // glClear obeys the depth mask, so a material that left depth writes off would otherwise
        // stop the depth clear.
        glDepthMask(GL_TRUE);
        glClear((stage->clearColour ? GL_COLOR_BUFFER_BIT : 0) |
                (stage->clearDepth ? GL_DEPTH_BUFFER_BIT : 0));
    }
    Matrix44 flip;
    flip.at(1, 1) = -1.0f;
    Matrix44 viewProjection = flip;
    if (stage->camera)
        viewProjection = flip * stage->camera->GetProjectionMatrix() * stage->camera->GetViewMatrix();
    const MaterialData& material = *stage->material.GetPointer();
    for (const auto& node : stage->world.GetPointer()->drawn) {
        for (const auto& item : node.items) {
            const RenderItemData& data = *item.GetPointer();
            // Both groups default to 0, so an item and a stage that never set one still match.
            if (data.visibilityGroup != stage->visibilityGroup ||
                data.geometry->GetPrimitiveType() != kPrimitiveTriangleList ||
                !data.geometry->GetIndexBuffer().IsValid())
                continue;
            material.Apply(viewProjection * node.world);
            // The vertex array remembers enabled attributes between items and runs. Without this,
            // an item lacking a stream would read the buffer of an earlier item.
            for (int location = 0; location < 3; ++location)
                glDisableVertexAttribArray(location);
            for (const auto& stream : data.geometry->GetStreams()) {
                // The semantic number serves directly as the shader attribute location; the limit
                // of 2 must agree with the disabling loop above.
                const int location = SemanticOfStreamCode(stream.elementCode);
                if (!stream.buffer.IsValid() || location < 0 || location > 2)
                    continue;
                glBindBuffer(GL_ARRAY_BUFFER, stream.buffer.GetPointer()->name);
                glEnableVertexAttribArray(location);
                glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, stream.buffer.GetStride(), nullptr);
            }
            // Never reads past the index buffer: 4 primitives ask for 12 indices, but a buffer of
            // 6 limits the draw to 6.
            const int indices =
                std::min(data.geometry->GetPrimitiveCount() * 3, data.geometry->GetIndexBuffer().GetCount());
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, data.geometry->GetIndexBuffer().GetPointer()->name);
            glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, nullptr);
        }
    }
    // Unbound first, because the index buffer binding is part of the vertex array's state.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    return glGetError() == GL_NO_ERROR;
}

} // namespace ZarnSDK::Graphics
