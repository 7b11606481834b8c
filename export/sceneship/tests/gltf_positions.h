/*
 * Gives tests the exported geometry as plain lists of points. Both readers load the file with
 * TinyGLTF and share PrimitivePositions, which follows the accessor to its buffer view and on to
 * the raw floats. ExportedPositions picks meshes by name and ignores nodes, so its points stay in
 * the mesh's own space. ExportedWorldPositions walks the node trees and multiplies the transforms
 * on the way down, so a mesh used by two nodes appears twice.
 */
#pragma once
// The vertex positions an exported binary glTF file holds, read back with TinyGLTF: for the mesh of a
// name as stored, or for every node's mesh in world space.

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace sceneship_test {

// One primitive's positions, in order.
inline std::vector<std::array<float, 3>> PrimitivePositions(const tinygltf::Model& model,
                                                            const tinygltf::Primitive& primitive) {
    std::vector<std::array<float, 3>> points;
    // at() throws when the primitive has no POSITION. The values are taken to be float triples
    // held in a buffer view.
    const auto& accessor = model.accessors[size_t(primitive.attributes.at("POSITION"))];
    const auto& view = model.bufferViews[size_t(accessor.bufferView)];
    // Both offsets count in bytes and add up: a view at 100 with an accessor at 12 starts at byte
    // 112 of the buffer.
    const auto* data = reinterpret_cast<const float*>(model.buffers[size_t(view.buffer)].data.data() +
                                                      view.byteOffset + accessor.byteOffset);
    // Counted in floats. Positions interleaved with normals have a byteStride of 24, which gives
    // 6, so point 2 starts at float 12. A stride of 0 means tightly packed, hence 3.
    const size_t stride = view.byteStride ? view.byteStride / sizeof(float) : 3;
    for (size_t i = 0; i < accessor.count; ++i)
        points.push_back({data[i * stride], data[i * stride + 1], data[i * stride + 2]});
    return points;
}

// Every primitive's positions, in order; empty when the file does not read or has no such mesh.
inline std::vector<std::array<float, 3>> ExportedPositions(const std::filesystem::path& file,
                                                           const std::string& meshName) {
    tinygltf::TinyGLTF reader;
    tinygltf::Model model;
    std::string error, warning;
    std::vector<std::array<float, 3>> points;
    if (!reader.LoadBinaryFromFile(&model, &error, &warning, file.string()))
        return points;
    for (const auto& mesh : model.meshes) {
        // Names need not be unique in glTF, so every mesh of this name adds its points.
        if (mesh.name != meshName)
            continue;
        for (const auto& primitive : mesh.primitives) {
            const auto more = PrimitivePositions(model, primitive);
            points.insert(points.end(), more.begin(), more.end());
        }
    }
    return points;
}

namespace detail {

using Mat = std::array<double, 16>; // column-major, as glTF keeps it

// Returns a * b, which applies b to a point first and then a. Row r of column c is at c * 4 + r.
inline Mat Multiply(const Mat& a, const Mat& b) {
    // Zeroed because the loops add into it.
    Mat m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                m[size_t(c * 4 + r)] += a[size_t(k * 4 + r)] * b[size_t(c * 4 + k)];
    return m;
}

// A node has either a full matrix or separate translation, rotation and scale. TinyGLTF leaves
// absent ones as empty vectors, so the sizes tell which are there.
inline Mat Local(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        Mat m;
        std::copy(n.matrix.begin(), n.matrix.end(), m.begin());
        return m;
    }
    const bool t = n.translation.size() == 3, r = n.rotation.size() == 4, s = n.scale.size() == 3;
    const double tx = t ? n.translation[0] : 0, ty = t ? n.translation[1] : 0, tz = t ? n.translation[2] : 0;
    // The quaternion is stored as x, y, z, w; without one, w = 1 means no rotation.
    const double x = r ? n.rotation[0] : 0, y = r ? n.rotation[1] : 0, z = r ? n.rotation[2] : 0,
                 w = r ? n.rotation[3] : 1;
    const double sx = s ? n.scale[0] : 1, sy = s ? n.scale[1] : 1, sz = s ? n.scale[2] : 1;
    // Translation * rotation * scale, one column after another: each rotation column is multiplied
    // by its own axis scale. For a quarter turn about z, z * z and z * w are both 0.5, so the
    // first column is (0, 1, 0) times sx and x turns into y.
    return {(1 - 2 * (y * y + z * z)) * sx,
            2 * (x * y + z * w) * sx,
            2 * (x * z - y * w) * sx,
            0,
            2 * (x * y - z * w) * sy,
            (1 - 2 * (x * x + z * z)) * sy,
            2 * (y * z + x * w) * sy,
            0,
            2 * (x * z + y * w) * sz,
            2 * (y * z - x * w) * sz,
            (1 - 2 * (x * x + y * y)) * sz,
            0,
            tx,
            ty,
            tz,
            1};
}

inline void Collect(const tinygltf::Model& model, int node, const Mat& parent,
                    std::vector<std::array<double, 3>>& out) {
    const tinygltf::Node& n = model.nodes[size_t(node)];
    const Mat world = Multiply(parent, Local(n));
    // -1 means the node has no mesh. Its children are still visited, since it may only group and
    // place them.
    if (n.mesh >= 0) {
        for (const auto& primitive : model.meshes[size_t(n.mesh)].primitives) {
            for (const auto& p : PrimitivePositions(model, primitive)) {
                std::array<double, 3> q{};
                // The point counts as having w = 1, so the fourth column, the translation, is
                // added in full.
                for (size_t r = 0; r < 3; ++r)
                    q[r] = world[r] * p[0] + world[4 + r] * p[1] + world[8 + r] * p[2] + world[12 + r];
                out.push_back(q);
            }
        }
    }
    for (int child : n.children)
        Collect(model, child, world, out);
}

} // namespace detail

// Every vertex of every node's mesh in world space, node by node in file order; empty when the file
// does not read.
inline std::vector<std::array<double, 3>> ExportedWorldPositions(const std::filesystem::path& file) {
    tinygltf::TinyGLTF reader;
    tinygltf::Model model;
    std::string error, warning;
    std::vector<std::array<double, 3>> out;
    if (!reader.LoadBinaryFromFile(&model, &error, &warning, file.string()))
        return out;
    // Root nodes have no parent transform. All scenes are walked, not just the default one, and a
    // node outside every scene adds nothing.
    const detail::Mat identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const auto& scene : model.scenes)
        for (int node : scene.nodes)
            detail::Collect(model, node, identity, out);
    return out;
}

} // namespace sceneship_test
