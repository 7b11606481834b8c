// Construction: the caller's lists checked, copied and freed of repeated corners.

#include "meshtools/topocheck/parallel_loops.h"
#include "meshtools/topocheck/topology_steps.h"
#include "platform/zarnutil/exceptions.h"
#include "platform/zarnutil/wstr.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <numeric>

namespace ZarnSDK::topocheck {

// Formats like printf, cuts the text to 511 characters and always leaves by the exception, so
// callers need no return after it.
void ThrowOutOfRange(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw Util::OutOfRangeException(
        WStr::FromUTF8(std::string("RemediateNonManifoldGeometry: ") + text).data());
}

// The copy takes over the source and identity of the vertex it is made from, so a copy of a copy
// still names the first one's source. Both arrays grow together and stay parallel.
int AddVertexCopy(MeshState& s, int of) {
    if (s.sourceVertex.size() >= static_cast<std::size_t>(INT_MAX))
        ThrowOutOfRange("the repair needs more vertices than 32-bit indices can name");
    const int index = s.VertexCount();
    const int source = s.sourceVertex[of], identity = s.identity[of];
    s.sourceVertex.push_back(source);
    s.identity.push_back(identity);
    return index;
}

namespace {

void FillIdentity(std::vector<int>& map, int count) {
    map.resize(static_cast<std::size_t>(count));
    // Each range starts counting at its own begin, so the ranges can be filled in any order.
    ParallelFor(
        count, [&](const Range& r) { std::iota(map.begin() + r.begin(), map.begin() + r.end(), r.begin()); });
}

} // namespace

// Drops each corner equal to the one before it, cyclically. Face 5 5 7 8 keeps 5 7 8 with origins
// 0, 2, 3; in 5 7 8 5 the first 5 goes, as it follows the last. Equal corners that are not
// neighbours stay.
void CollapseDegenerateCorners(MeshState& s, geo::span<const int> input) {
    const int faces = static_cast<int>(s.inputOffsets.size()) - 1;
    s.offsets.resize(s.inputOffsets.size());
    s.corners.reserve(input.size());
    s.cornerOrigins.reserve(input.size());
    for (int f = 0; f < faces; ++f) {
        const std::size_t first = s.corners.size();
        s.offsets[f] = static_cast<int>(first);
        const int base = s.inputOffsets[f], n = s.inputOffsets[f + 1] - base;
        for (int j = 0; j < n; ++j) {
            const int v = input[base + j];
            if (v != input[base + (j + n - 1) % n]) {
                s.corners.push_back(v);
                s.cornerOrigins.push_back(j);
            }
        }
        // A face left with under three corners is rolled back to an empty range, not removed, so
        // face numbers still match the input.
        if (s.corners.size() - first < 3) {
            s.corners.resize(first);
            s.cornerOrigins.resize(first);
        }
    }
    s.offsets[faces] = static_cast<int>(s.corners.size());
    FillIdentity(s.sourceVertex, static_cast<int>(s.inputVertexCount));
}

// Reads another index list through the layout CollapseDegenerateCorners left in s, so that must
// run first and input must share its face offsets. Corners kept there may be equal neighbours
// here; each repeat gets a new vertex instead of being dropped, which keeps outCorners parallel to
// s.corners.
void PreprocessMeshTopology(const MeshState& s, std::vector<int>& outCorners, std::vector<int>& outSource,
                            geo::span<const int> input, int vertexCount) {
    FillIdentity(outSource, vertexCount);
    outCorners.resize(static_cast<std::size_t>(s.offsets.back()));
    const int faces = s.FaceCount();
    for (int f = 0; f < faces; ++f) {
        const int first = s.offsets[f], end = s.offsets[f + 1];
        if (first == end)
            continue;
        const int base = s.inputOffsets[f];
        // Starts from the face's last kept corner, so a repeat across the wrap-around is found
        // too.
        int previous = input[base + s.cornerOrigins[end - 1]];
        for (int k = first; k < end; ++k) {
            const int v = input[base + s.cornerOrigins[k]];
            if (v == previous) {
                if (outSource.size() >= static_cast<std::size_t>(INT_MAX))
                    ThrowOutOfRange(
                        "face %d: repeated corners need more vertices than 32-bit indices can name", f);
                // With 10 vertices, corners 4 4 6 become 4 10 6 and outSource[10] is 4.
                outCorners[k] = static_cast<int>(outSource.size());
                outSource.push_back(v);
            } else {
                outCorners[k] = v;
            }
            // Remembers the input index, not the new one, so in a run 4 4 4 the third corner is
            // also seen as a repeat.
            previous = v;
        }
    }
}

} // namespace ZarnSDK::topocheck
