#pragma once
// Node matrices as glTF takes them: translation, rotation and scale only. What a placement holds
// beyond that (a shear, an axis scaled to nothing) is its remainder, which the geometry below the
// node takes into its own copy of the vertex data, so that every vertex stays where it was.

#include "export/meshsink/mesh_record.h"

#include <array>
#include <memory>
#include <vector>

namespace QVX {

// A linear map of 3D space, as a 3 x 3 matrix in rows.
struct LinearMap {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool IsIdentity() const { return m == LinearMap().m; }
    double operator()(int row, int column) const { return m[std::size_t(row * 3 + column)]; }
    double& operator()(int row, int column) { return m[std::size_t(row * 3 + column)]; }
};

struct NodePlacement {
    std::vector<double> matrix; // 16 column-major values of a TRS matrix; empty for the identity
    LinearMap remainder;        // for everything below the node, in the node's frame
};

// The node's placement: its own 16 column-major values (empty for none), followed by the remainder
// that the nodes above it left. A TRS matrix with no remainder to carry stays exactly as it is.
NodePlacement PlaceNode(const std::vector<double>& own, const LinearMap& inherited);

// Whether the 16 column-major values are a matrix of translation, rotation and scale alone.
bool IsTrsMatrix(const std::vector<double>& values);

// A copy of the record's vertex streams with the map applied to positions and normals, and without
// the buffer views and meshes made from the original.
std::shared_ptr<MeshRecord> BakeIntoCopy(const MeshRecord& record, const LinearMap& map);

} // namespace QVX
