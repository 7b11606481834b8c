#pragma once
// Host SDK header classes that every plug-in module including them compiles in and exports under the
// host's names: the shared channel data of polygon and triangle meshes, and the vertex-normals control.

#include "platform/zarnutil/heap.h"
#include "platform/zarnutil/tab.h"

#include <memory>

class MNMesh;
class Mesh;
class VertexNormalsCallback;

#define ZARN_SDK_HEADER_EXPORT __attribute__((visibility("default")))

namespace ZarnSDK {

// One shared channel object; a handle shares its ownership with every other handle to it.
class ChannelData {
public:
    virtual ~ChannelData() = default;
};
using ChannelHandle = std::shared_ptr<ChannelData>;

class ZARN_SDK_HEADER_EXPORT MNChannelContainer {
public:
    explicit MNChannelContainer(MNMesh* mesh);
    // Releases the handles last first.
    ~MNChannelContainer();
    MNChannelContainer(const MNChannelContainer&) = delete;
    MNChannelContainer& operator=(const MNChannelContainer&) = delete;

    ChannelHandle channels[4];
    MNMesh* mesh; // not owned
};

class ZARN_SDK_HEADER_EXPORT MeshChannelContainer {
public:
    explicit MeshChannelContainer(Mesh* mesh);
    ~MeshChannelContainer();
    MeshChannelContainer(const MeshChannelContainer&) = delete;
    MeshChannelContainer& operator=(const MeshChannelContainer&) = delete;

    ChannelHandle channels[6];
    Mesh* mesh; // not owned
};

} // namespace ZarnSDK

class ZARN_SDK_HEADER_EXPORT VertexNormalsControl : public ZarnHeapOperators {
public:
    VertexNormalsControl();

    bool enabled;
    Tab<VertexNormalsCallback*> callbacks; // not owning the callbacks
};
