/*
 * Keeps optional per-vertex float channels in two vectors indexed by channel, one for the values
 * and one for the on/off flags, which grow together.
 */
#include "platform/ztrimesh/vertex_data.h"

BOOL VertexDataChannels::Supported(int chan) const {
    return chan >= 0 && chan < static_cast<int>(used_.size()) && used_[static_cast<size_t>(chan)];
}

void VertexDataChannels::SetSupport(int chan, BOOL support, std::size_t numVerts) {
    if (chan < 0 || chan >= MAX_VERTDATA)
        return;
    const auto c = static_cast<size_t>(chan);
    // Setting channel 3 first grows both vectors to 4 and leaves 0 to 2 unsupported.
    if (data_.size() <= c) {
        data_.resize(c + 1);
        used_.resize(c + 1, false);
    }
    used_[c] = support != FALSE;
    if (support)
        data_[c].resize(numVerts, 0.0f);
    else
        data_[c].clear();
}

float* VertexDataChannels::Floats(int chan, std::size_t numVerts) {
    if (!Supported(chan))
        return nullptr;
    auto& data = data_[static_cast<size_t>(chan)];
    // Growing may move the storage, so a pointer from an earlier call must not be kept across a
    // change of vertex count.
    data.resize(numVerts, 0.0f);
    return data.data();
}

void VertexDataChannels::Resize(std::size_t numVerts, bool keep) {
    for (size_t c = 0; c < data_.size(); ++c) {
        if (!used_[c])
            continue;
        if (!keep)
            data_[c].clear();
        data_[c].resize(numVerts, 0.0f);
    }
}
