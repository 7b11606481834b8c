#pragma once
// Per-vertex float channels of a mesh (channel 0: the soft-selection weights), shared by the triangle
// and the polygon mesh: a channel that is supported holds one float per vertex.

#include "platform/win/wintypes.h"
#include "platform/ztrimesh/ztrimesh_export.h"

#include <cstddef>
#include <vector>

inline constexpr int VDATA_SELECT = 0;
inline constexpr int MAX_VERTDATA = 100;

class ZTRIMESH_EXPORT VertexDataChannels {
public:
    BOOL Supported(int chan) const;
    // Support gives the channel a float per vertex (0 for new ones); off frees it.
    void SetSupport(int chan, BOOL support, std::size_t numVerts);
    // The channel's floats sized to the vertices, or null when it is not supported.
    float* Floats(int chan, std::size_t numVerts);
    // The vertex count changed: every supported channel follows, emptied first unless kept.
    void Resize(std::size_t numVerts, bool keep);

private:
    std::vector<std::vector<float>> data_; // per channel; empty when not supported
    std::vector<bool> used_;
};
