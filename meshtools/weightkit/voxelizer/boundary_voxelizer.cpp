/*
 * Marks the grid cells that a mesh's surface touches, then those it encloses. The interior pass
 * relies on the boundary pass having run on the same mesh and grid: the set cells act as walls
 * between regions of clear cells. An uncancelled run judges each flood-filled region by a single
 * winding number, taken at one cell's centre, and sets all of its cells or none. Both passes
 * derive the cell size from the mesh's bounds and the grid's dimensions.
 */
#include "meshtools/weightkit/binding/sparse_voxels.h"
#include "meshtools/weightkit/binding/weight_lists.h"
#include "meshtools/weightkit/voxelizer/voxelizer.h"

#include <algorithm>
#include <cmath>

namespace ZarnSDK::shapecoreBind {

void voxelizeBoundary(IProgress* progress, const BindMesh& mesh, VoxelBitGrid& grid) {
    if (mesh.vertices.empty() || mesh.triangles.empty() || grid.size() == 0)
        return;
    const Collision::Point lo = mesh.bounds.lo;
    const std::uint32_t dims[3] = {grid.dimX, grid.dimY, grid.dimZ};
    const Collision::Point size = (mesh.bounds.hi - lo) / Collision::Point(dims[0], dims[1], dims[2]);
    const long n = static_cast<long>(mesh.triangles.size());
#pragma omp parallel for schedule(static) num_threads(bindThreads())
    for (long t = 0; t < n; ++t) {
        // An OpenMP loop cannot be left with break, so after a cancel the remaining triangles are
        // passed over one by one.
        if (progress->isCancelled())
            continue;
        const BindTriangle& tri = mesh.triangles[static_cast<size_t>(t)];
        const Collision::Triangle triangle(widen(mesh.vertices[tri.a].position),
                                           widen(mesh.vertices[tri.b].position),
                                           widen(mesh.vertices[tri.c].position));
        const Collision::AABB box = Collision::fromTriangle(triangle);
        std::uint32_t first[3], last[3];
        for (int a = 0; a < 3; ++a) {
            first[a] = cellOf(box.lo[a] - lo[a], size[a], dims[a]);
            last[a] = cellOf(box.hi[a] - lo[a], size[a], dims[a]);
        }
        for (std::uint32_t x = first[0]; x <= last[0]; ++x) {
            for (std::uint32_t y = first[1]; y <= last[1]; ++y) {
                for (std::uint32_t z = first[2]; z <= last[2]; ++z) {
                    const size_t cell = grid.index(x, y, z);
                    if (grid.test(cell))
                        continue;
                    const Collision::Point c0 = lo + Collision::Point(x, y, z) * size;
                    if (Collision::overlaps(triangle, Collision::AABB(c0, c0 + size)))
                        grid.set(cell);
                }
            }
        }
        progress->update(static_cast<std::uint32_t>(t));
    }
}

// Adds up the signed solid angles under which the triangles are seen from the point, in units of
// the full sphere: 1 inside a closed mesh wound counter-clockwise, 0 outside.
float windingNumber(const BindMesh& mesh, const float point[3]) {
    if (mesh.vertices.empty() || mesh.triangles.empty())
        return 0.0f;
    const Point3 p(point[0], point[1], point[2]);
    float sum = 0.0f;
    for (const auto& t : mesh.triangles) {
        const Point3 a = mesh.vertices[t.a].position - p;
        const Point3 b = mesh.vertices[t.b].position - p;
        const Point3 c = mesh.vertices[t.c].position - p;
        const float la = a.Length(), lb = b.Length(), lc = c.Length();
        const float det = a % (b ^ c);
        const float den = la * lb * lc + (a % b) * lc + (a % c) * lb + (b % c) * la;
        // atan2 gives half of the triangle's solid angle and keeps the right quadrant when den is
        // negative.
        sum += std::atan2(det, den);
    }
    // 0.07957747 is 1 / (4 pi). Inside a closed mesh the half angles add up to 2 pi, so 2 * 6.2832
    // * 0.0795775 gives 1.
    return 2.0f * sum * 0.07957747f;
}

void voxelizeInteriorOnProcessor(IProgress* progress, const BindMesh& mesh, VoxelBitGrid& grid) {
    if (mesh.vertices.empty() || mesh.triangles.empty() || grid.size() == 0)
        return;
    // Face-adjacent clear cells are joined by paths that no triangle crosses (the boundary pass set every
    // cell a triangle touches), so one winding number decides each region.
    const std::uint32_t dx = grid.dimX, dy = grid.dimY, dz = grid.dimZ;
    const Collision::Point lo = mesh.bounds.lo;
    const Collision::Point size = (mesh.bounds.hi - lo) / Collision::Point(dx, dy, dz);
    std::vector<std::uint8_t> seen(grid.size(), 0);
    std::vector<size_t> region, stack;
    for (size_t start = 0; start < grid.size(); ++start) {
        if (seen[start] || grid.test(start))
            continue;
        region.clear();
        stack.assign(1, start);
        // Marked when pushed, not when popped, so a cell enters the stack once only.
        seen[start] = 1;
        while (!stack.empty()) {
            const size_t cell = stack.back();
            stack.pop_back();
            region.push_back(cell);
            // Undoes x + dx * (y + dy * z): in an 8 x 8 x 8 grid, cell 156 gives x = 4, y = 3, z =
            // 2.
            const std::uint32_t x = cell % dx, y = (cell / dx) % dy,
                                z = static_cast<std::uint32_t>(cell / (size_t(dx) * dy));
            // The neighbour's index is computed even beyond the grid's edge, so ok must be tested
            // before next is used.
            const auto visit = [&](bool ok, size_t next) {
                if (ok && !seen[next] && !grid.test(next)) {
                    seen[next] = 1;
                    stack.push_back(next);
                }
            };
            visit(x > 0, cell - 1);
            visit(x + 1 < dx, cell + 1);
            visit(y > 0, cell - dx);
            visit(y + 1 < dy, cell + dx);
            visit(z > 0, cell - size_t(dx) * dy);
            visit(z + 1 < dz, cell + size_t(dx) * dy);
        }
        // After a cancel, regions are still traced but no longer filled.
        if (progress->isCancelled())
            continue;
        const size_t first = region.front();
        const Collision::Point centre =
            lo + (Collision::Point(first % dx, (first / dx) % dy, first / (size_t(dx) * dy)) + 0.5) * size;
        const float at[3] = {float(centre.x), float(centre.y), float(centre.z)};
        // For a simple closed mesh the value is close to 0 or 1, so one half splits them with room
        // for rounding. A mesh wound inside out gives -1 and stays hollow.
        if (windingNumber(mesh, at) > 0.5f) {
            for (const size_t cell : region)
                grid.set(cell);
        }
        progress->update(static_cast<std::uint32_t>(first));
    }
}

} // namespace ZarnSDK::shapecoreBind
