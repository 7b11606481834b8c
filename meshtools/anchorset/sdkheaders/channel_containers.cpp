/*
 * Ties each channel container to a mesh it does not own and releases the shared handles explicitly
 * from the highest slot down to slot 0.
 */
#include "meshtools/anchorset/sdkheaders/channel_containers.h"

namespace ZarnSDK {

MNChannelContainer::MNChannelContainer(MNMesh* m) : mesh(m) {}

MNChannelContainer::~MNChannelContainer() {
    for (int i = 3; i >= 0; --i)
        channels[i].reset();
}

MeshChannelContainer::MeshChannelContainer(Mesh* m) : mesh(m) {}

MeshChannelContainer::~MeshChannelContainer() {
    for (int i = 5; i >= 0; --i)
        channels[i].reset();
}

} // namespace ZarnSDK

VertexNormalsControl::VertexNormalsControl() : enabled(true) {}
