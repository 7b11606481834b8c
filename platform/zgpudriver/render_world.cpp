/*
 * Holds the data behind the buffer, item, node, world and camera handles. Geometry goes into
 * render items, items onto nodes and nodes into a world, each link being a shared handle.
 * UpdateNodes then copies every node's matrix and item list into the drawn list, which is what a
 * stage reads. Call it after changing nodes, or the stage goes on drawing the earlier state.
 */
#include "platform/zgpudriver/render_world_data.h"

#include "platform/zgpudriver/display_manager.h"

namespace ZarnSDK::Graphics {

namespace {

// Returns null for bad arguments or no device. Both Initialize callers assign the result directly,
// so a failed call also drops the buffer the handle held before.
std::shared_ptr<BufferData> MakeBuffer(GLenum kind, int stride, int count, const void* bytes) {
    if (stride <= 0 || count <= 0 || !bytes || !GetIDisplayManager()->EnsureDevice())
        return nullptr;
    auto data = std::make_shared<BufferData>();
    data->stride = stride;
    data->count = count;
    glGenBuffers(1, &data->name);
    glBindBuffer(kind, data->name);
    // Widened before multiplying: 200,000,000 vertices of 12 bytes need 2,400,000,000 bytes, more
    // than an int holds.
    glBufferData(kind, static_cast<GLsizeiptr>(stride) * count, bytes, GL_STATIC_DRAW);
    glBindBuffer(kind, 0);
    return data;
}

} // namespace

BufferData::~BufferData() {
    if (name && DeviceIsCurrent())
        glDeleteBuffers(1, &name);
}

bool VertexBufferHandle::Initialize(int stride, int count, const void* data) {
    pointer_ = MakeBuffer(GL_ARRAY_BUFFER, stride, count, data);
    return pointer_ != nullptr;
}

int VertexBufferHandle::GetStride() const {
    return pointer_ ? pointer_->stride : 0;
}

int VertexBufferHandle::GetCount() const {
    return pointer_ ? pointer_->count : 0;
}

bool IndexBufferHandle::Initialize(int count, const unsigned short* indices) {
    pointer_ = MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, sizeof(unsigned short), count, indices);
    return pointer_ != nullptr;
}

int IndexBufferHandle::GetCount() const {
    return pointer_ ? pointer_->count : 0;
}

IRenderGeometry::~IRenderGeometry() = default;

// Refusing null here lets the stage use an item's geometry without checking it. A refused call
// leaves the handle's earlier item in place.
bool GeometryRenderItemHandle::Initialize(std::shared_ptr<IRenderGeometry> geometry) {
    if (!geometry)
        return false;
    pointer_ = std::make_shared<RenderItemData>();
    pointer_->geometry = std::move(geometry);
    return true;
}

void GeometryRenderItemHandle::SetVisibilityGroup(int group) {
    if (pointer_)
        pointer_->visibilityGroup = group;
}

bool RenderNodeHandle::Initialize() {
    pointer_ = std::make_shared<RenderNodeData>();
    return true;
}

void RenderNodeHandle::SetObjectBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
    if (pointer_)
        pointer_->box = {minX, minY, minZ, maxX, maxY, maxZ};
}

void RenderNodeHandle::SetWorldMatrix(const Matrix44& world) {
    if (pointer_)
        pointer_->world = world;
}

void RenderNodeHandle::AddRenderItem(const GeometryRenderItemHandle& item) {
    if (pointer_ && item.IsValid())
        pointer_->items.push_back(item);
}

bool RenderWorldHandle::Initialize() {
    pointer_ = std::make_shared<RenderWorldData>();
    return true;
}

// Duplicates are not filtered, so a node added twice is drawn twice.
void RenderWorldHandle::AddNode(const RenderNodeHandle& node) {
    if (pointer_ && node.IsValid())
        pointer_->nodes.push_back(node);
}

void RenderWorldHandle::UpdateNodes() {
    if (!pointer_)
        return;
    pointer_->drawn.clear();
    // The matrix is copied but the items are shared, so a later SetVisibilityGroup on an item
    // takes effect without another update.
    for (const auto& node : pointer_->nodes)
        pointer_->drawn.push_back({node.GetPointer()->world, node.GetPointer()->items});
}

std::shared_ptr<ICamera> ICamera::Create() {
    return std::make_shared<ICamera>();
}

} // namespace ZarnSDK::Graphics
