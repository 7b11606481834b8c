/*
 * Checks a mesh record and raises a producer error at the first thing that does not hold;
 * returning normally is the only sign of success. Counts and coordinates come first, then indices,
 * face count and material groups, and texture channels last. The order matters, because the
 * shortcut for shared index lists relies on the vertex indices having been checked, and the
 * channel lists may be indexed together only once their lengths agree.
 */
#include "export/modelfeed/mesh_record_checks.h"

#include "export/modelfeed/object_ids.h"
#include "export/modelfeed/producer_services.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace QVX {

namespace {

class MeshChecker {
public:
    explicit MeshChecker(const FRW::ZarnMeshData& mesh) : m_mesh(mesh) {}

    void Run() {
        // Whole triangles only: 8 indices give 2 triangles, and the last two entries are not
        // looked at. Rounding down also keeps 3 * triangles within the vertex index list.
        const std::size_t triangles = m_mesh.faceVertexIndices.size() / 3;
        FitsCount(m_mesh.vertices.size(), "vertices");
        FitsCount(m_mesh.normals.size(), "normals");
        FitsCount(triangles, "triangles");
        for (std::size_t i = 0; i < m_mesh.vertices.size(); ++i)
            Finite(m_mesh.vertices[i], "vertex", i);
        for (std::size_t i = 0; i < m_mesh.normals.size(); ++i)
            Finite(m_mesh.normals[i], "normal", i);

        Indices(m_mesh.faceVertexIndices, triangles, m_mesh.vertices.size(), "vertex", "the mesh");
        // Normal indices are checked only when there is one for each vertex index. That equality
        // also keeps Indices from reading past the end of the list; a list of another size is
        // passed over without an error.
        if (m_mesh.faceNormalIndices.size() == m_mesh.faceVertexIndices.size() &&
            !AlreadyChecked(m_mesh.faceNormalIndices, m_mesh.normals.size()))
            Indices(m_mesh.faceNormalIndices, triangles, m_mesh.normals.size(), "normal", "the mesh");

        // A face may span several triangles, so fewer faces than triangles is fine. With 12
        // triangles, 6 or 12 faces pass and 13 fail.
        if (m_mesh.faceCount > triangles)
            Fail("the face count " + std::to_string(m_mesh.faceCount) + " exceeds its " +
                 std::to_string(triangles) + " triangles");
        for (std::size_t g = 0; g < m_mesh.materialFaceGroups.size(); ++g)
            for (std::uint32_t face : m_mesh.materialFaceGroups[g].faces)
                if (face >= m_mesh.faceCount)
                    Fail("material group " + std::to_string(g) + " names face " + std::to_string(face) +
                         ", but the face count is " + std::to_string(m_mesh.faceCount));

        // Channel reads all three lists at the same position, so their lengths have to match
        // before the loop below.
        const std::size_t channels = m_mesh.mapChannels.size();
        if (m_mesh.mapVertices.size() != channels || m_mesh.mapFaceIndices.size() != channels)
            Fail(std::to_string(channels) + " map channels come with " +
                 std::to_string(m_mesh.mapVertices.size()) + " texture vertex lists and " +
                 std::to_string(m_mesh.mapFaceIndices.size()) + " texture index lists");
        for (std::size_t c = 0; c < channels; ++c)
            Channel(c, triangles);
    }

private:
    // An empty channel is left out of the mesh, so only channels with texture vertices are read.
    void Channel(std::size_t c, std::size_t triangles) {
        const auto& uvs = m_mesh.mapVertices[c];
        if (uvs.empty())
            return;
        const std::string channel = "map channel " + std::to_string(m_mesh.mapChannels[c]);
        FitsCount(uvs.size(), (channel + " texture vertices").c_str());
        for (std::size_t i = 0; i < uvs.size(); ++i)
            if (!std::isfinite(uvs[i].u) || !std::isfinite(uvs[i].v))
                Fail("texture vertex " + std::to_string(i) + " of " + channel + " is not finite");
        const auto& indices = m_mesh.mapFaceIndices[c];
        // Must come before Indices, which reads 3 * triangles entries without testing the length.
        // For 2 triangles, 5 indices fail, while 6 or more pass and the surplus is not read.
        if (indices.size() < 3 * triangles)
            Fail(channel + " has " + std::to_string(indices.size()) + " texture indices for " +
                 std::to_string(triangles) + " triangles");
        if (!AlreadyChecked(indices, uvs.size()))
            Indices(indices, triangles, uvs.size(), "texture vertex", channel);
    }

    // Whether `indices` are the vertex indices themselves, checked already against a count no
    // larger than `count`.
    bool AlreadyChecked(const FRW::IndexList& indices, std::size_t count) const {
        // Say the mesh has 100 vertices. A shared list was already found to stay below 100, so 120
        // texture vertices need no second pass, but with 80 an index of 90 would be out of range
        // and the list has to be checked again.
        return indices.SharesItemsWith(m_mesh.faceVertexIndices) && count >= m_mesh.vertices.size();
    }

    // Each triangle's three entries must name one of `count` elements of `owner`.
    void Indices(std::span<const std::uint32_t> indices, std::size_t triangles, std::size_t count,
                 const std::string& what, const std::string& owner) {
        // Dividing the position by 3 names the triangle: entry 7 belongs to triangle 2, counting
        // from 0.
        for (std::size_t i = 0; i < 3 * triangles; ++i)
            if (indices[i] >= count)
                Fail("triangle " + std::to_string(i / 3) + " names " + what + " " +
                     std::to_string(indices[i]) + ", but " + owner + " has " + std::to_string(count));
    }

    void Finite(const Point3& p, const char* what, std::size_t index) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            Fail(std::string(what) + " " + std::to_string(index) + " is not finite");
    }

    // Counts are handed to the framework as 32-bit numbers.
    void FitsCount(std::size_t count, const char* what) {
        // The limit itself is allowed: 4294967295 passes and one more fails.
        if (count > std::numeric_limits<std::uint32_t>::max())
            Fail("it has more " + std::string(what) + " than a mesh can hold");
    }

    // Does not return, so the checks that follow a failed one can take its condition as met.
    [[noreturn]] void Fail(const std::string& why) {
        ThrowProducerError(UTF8String("Mesh \"" + NameText(m_mesh.name) + "\": " + why + "."));
    }

    // Borrowed, not copied; the checker lives only for the one call in CheckMeshRecord.
    const FRW::ZarnMeshData& m_mesh;
};

} // namespace

void CheckMeshRecord(const FRW::ZarnMeshData& mesh) {
    MeshChecker(mesh).Run();
}

} // namespace QVX
