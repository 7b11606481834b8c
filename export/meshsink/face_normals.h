#pragma once
// Flat face normals for triangles whose own normals cannot serve, shared by value across a mesh.

#include "platform/qvx/api/geometry_math.h"

#include <cstdint>
#include <vector>

namespace QVX {

// Numbers the computed normals of one mesh 0, 1, 2, ... in order of first appearance, kept in
// `normals`; equal values share a number.
class ComputedNormalTable {
public:
    explicit ComputedNormalTable(std::vector<Normal>& normals) : m_normals(normals) {}
    // The number of `normal`, appended when no equal normal is present.
    uint32_t Intern(const Normal& normal);

private:
    void Grow();
    std::vector<Normal>& m_normals;
    std::vector<uint32_t> m_slots; // open addressing over m_normals; kEmpty marks a free slot
};

// The unit normal of triangle p0 p1 p2: (p1 - p0) x (p2 - p0) for orientation 0, the reverse for
// any other. A degenerate triangle, which has no direction, gets +Z.
Normal FaceNormal(const PolygonVertex& p0, const PolygonVertex& p1, const PolygonVertex& p2, int orientation);

// Whether a normal as the mesh gives it can serve a corner: finite and not zero.
bool IsUsableNormal(const Normal& normal);

} // namespace QVX
