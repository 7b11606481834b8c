/*
 * Validates face lists given as flat corner arrays with offsets, throwing at the first rule
 * broken. The checks run from the outside in: pointers and sizes, then the shape of the offsets,
 * then each corner's vertex, so that every step reads only what earlier ones have established. The
 * second entry point relies on offsets that have already been through the first.
 */
#include "meshtools/topocheck/input_checks.h"

#include "meshtools/topocheck/topology_steps.h"

#include <climits>

namespace ZarnSDK::topocheck {

namespace {

// Every corner's vertex in [0, vertexCount); `what` names the list in the message.
void CheckVertexIndices(geo::span<const int> corners, geo::span<const int> offsets, long long vertexCount,
                        const char* what) {
    // The offsets must be non-empty, ascending and within the corner list by now; an empty list
    // would wrap this subtraction around.
    const std::size_t faces = offsets.size() - 1;
    for (std::size_t f = 0; f < faces; ++f) {
        for (int k = offsets[f]; k < offsets[f + 1]; ++k) {
            const int v = corners[static_cast<std::size_t>(k)];
            if (v < 0 || v >= vertexCount)
                ThrowOutOfRange("%sface %zu, corner %d: vertex index %d lies outside [0, %lld)", what, f,
                                k - offsets[f], v, vertexCount);
        }
    }
}

} // namespace

// A mesh without faces passes with the single offset 0 and no corners, and equal neighbouring
// offsets pass as an empty face.
void CheckFaceLists(geo::span<const int> corners, geo::span<const int> offsets, std::uint64_t vertexCount) {
    if (!corners.data() && !corners.empty())
        ThrowOutOfRange("the corner list is null but counts %zu corners", corners.size());
    if (!offsets.data() && !offsets.empty())
        ThrowOutOfRange("the face offsets are null but count %zu entries", offsets.size());
    if (offsets.empty())
        ThrowOutOfRange("the face offsets are empty: they hold one entry more than there are faces");
    if (offsets.size() - 1 > static_cast<std::size_t>(INT_MAX))
        ThrowOutOfRange("%zu faces are more than 32-bit face indices can name", offsets.size() - 1);
    if (vertexCount > static_cast<std::uint64_t>(INT_MAX))
        ThrowOutOfRange("the vertex count %llu is more than 32-bit vertex indices can name",
                        static_cast<unsigned long long>(vertexCount));
    if (offsets[0] != 0)
        ThrowOutOfRange("face 0, corner 0: the face offsets start at %d, not at 0", offsets[0]);
    const std::size_t faces = offsets.size() - 1;
    for (std::size_t f = 0; f < faces; ++f) {
        if (offsets[f + 1] < offsets[f])
            ThrowOutOfRange("face %zu: its corners end at offset %d, before they start at offset %d", f,
                            offsets[f + 1], offsets[f]);
    }
    // Starting at 0 and never falling, the last offset cannot be negative, so the cast keeps its
    // value. Offsets 0, 3, 7 with 8 corners throw here, naming face 1.
    if (static_cast<std::size_t>(offsets[faces]) != corners.size())
        ThrowOutOfRange("face %zu: the face offsets end at %d, but the corner list holds %zu corners",
                        faces > 0 ? faces - 1 : 0, offsets[faces], corners.size());
    CheckVertexIndices(corners, offsets, static_cast<long long>(vertexCount), "");
}

// Physical faces bring no offsets of their own: they must have the input's corner count and are
// read through its offsets. A vertex count of 0 passes only if there are no corners.
void CheckPhysicalFaces(geo::span<const int> corners, int vertexCount, const std::vector<int>& inputOffsets) {
    if (!corners.data() && !corners.empty())
        ThrowOutOfRange("physical faces: the corner list is null but counts %zu corners", corners.size());
    if (vertexCount < 0)
        ThrowOutOfRange("physical faces: the vertex count %d is negative", vertexCount);
    if (corners.size() != static_cast<std::size_t>(inputOffsets.back()))
        ThrowOutOfRange("physical faces: the list holds %zu corners, but the faces have %d", corners.size(),
                        inputOffsets.back());
    CheckVertexIndices(corners, geo::span<const int>(inputOffsets.data(), inputOffsets.size()), vertexCount,
                       "physical faces: ");
}

} // namespace ZarnSDK::topocheck
