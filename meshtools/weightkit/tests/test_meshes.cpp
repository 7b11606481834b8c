/*
 * Supplies the tests with triangle meshes and joint chains. Meshes are read from OFF files or
 * built from filled lattice cells, where just the faces that no neighbouring cell covers become
 * triangles; boxes are blocks of such cells stretched to given bounds. A mesh can then be joined
 * to another, written out, or converted to the type the binding code takes, and a chain of joints
 * can be laid through it. The functions share no state, and equal input gives equal vertex
 * numbering, so tests may rely on indices.
 */
#include "meshtools/weightkit/tests/test_meshes.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <stdexcept>

namespace weightkit_test {

// Throws on malformed input instead of returning part of a mesh. A file that cannot be opened
// fails at the first read and is reported as not being an OFF file. Comment lines are not
// understood and make a read fail.
TriMesh ReadOff(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string magic;
    if (!(in >> magic) || magic != "OFF")
        throw std::runtime_error(file.string() + ": not an OFF file");
    // The edge count has to be present but is not used.
    size_t nv = 0, nf = 0, ne = 0;
    if (!(in >> nv >> nf >> ne))
        throw std::runtime_error(file.string() + ": no counts");
    TriMesh mesh;
    mesh.points.resize(nv);
    for (auto& p : mesh.points) {
        if (!(in >> p[0] >> p[1] >> p[2]))
            throw std::runtime_error(file.string() + ": truncated vertices");
    }
    for (size_t f = 0; f < nf; ++f) {
        size_t n = 0;
        if (!(in >> n) || n < 3)
            throw std::runtime_error(file.string() + ": bad face");
        std::vector<std::uint32_t> corners(n);
        for (auto& c : corners) {
            // Corners are checked here, so the triangles returned never index past the points.
            if (!(in >> c) || c >= nv)
                throw std::runtime_error(file.string() + ": bad corner");
        }
        // Splits a polygon into a fan around its first corner: 0 1 2 3 becomes 0 1 2 and 0 2 3.
        // That fits convex faces.
        for (size_t k = 1; k + 1 < n; ++k)
            mesh.triangles.push_back({corners[0], corners[k], corners[k + 1]});
        std::string rest;
        // Drops whatever follows the corners on the line, such as a face colour, which would
        // otherwise be read as the next face's corner count.
        std::getline(in, rest);
    }
    return mesh;
}

std::filesystem::path CgalMesh(const std::string& name) {
    return std::filesystem::path(CGAL_MESH_DIR) / name;
}

TriMesh Box(const std::array<float, 3>& lo, const std::array<float, 3>& hi) {
    return GridBox(lo, hi, 1);
}

TriMesh GridBox(const std::array<float, 3>& lo, const std::array<float, 3>& hi, int n) {
    std::vector<std::array<int, 3>> cells;
    // Built on whole lattice coordinates first, so that corners shared by cells are found by exact
    // integer comparison, and scaled afterwards.
    AddBlock(cells, {0, 0, 0}, {n, n, n});
    TriMesh mesh = CellMesh(cells, 1.0f);
    // Maps 0..n onto lo..hi on each axis: with n = 2 and bounds 0 and 1, lattice coordinate 1
    // becomes 0.5.
    for (auto& p : mesh.points)
        for (size_t a = 0; a < 3; ++a)
            p[a] = lo[a] + (hi[a] - lo[a]) * p[a] / float(n);
    return mesh;
}

// Indices of the second mesh move up by the size of the first: after 8 points, its triangle 0 1 2
// becomes 8 9 10. Points at the same place are not merged, so the two stay separate pieces.
TriMesh Join(const TriMesh& a, const TriMesh& b) {
    TriMesh out = a;
    const auto base = std::uint32_t(a.points.size());
    out.points.insert(out.points.end(), b.points.begin(), b.points.end());
    for (auto t : b.triangles)
        out.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    return out;
}

TriMesh CellMesh(const std::vector<std::array<int, 3>>& cells, float size) {
    // The set drops duplicate cells and fixes their order, so the numbering does not depend on how
    // the cells were listed.
    const std::set<std::array<int, 3>> filled(cells.begin(), cells.end());
    TriMesh mesh;
    std::map<std::array<int, 3>, std::uint32_t> index;
    // Returns the index of a lattice point, adding the point on first use. Cells that touch only
    // along an edge share its two points, so four triangles meet there.
    const auto vertex = [&](std::array<int, 3> g) {
        const auto [it, added] = index.emplace(g, std::uint32_t(mesh.points.size()));
        if (added)
            mesh.points.push_back({float(g[0]) * size, float(g[1]) * size, float(g[2]) * size});
        return it->second;
    };
    for (const auto& c : filled) {
        for (int axis = 0; axis < 3; ++axis) {
            // The cyclic choice makes u, v and axis a right-handed frame, on which the winding
            // below depends.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (int side = 0; side < 2; ++side) {
                auto next = c;
                next[size_t(axis)] += side ? 1 : -1;
                // A face between two filled cells lies inside the solid and is left out.
                if (filled.count(next))
                    continue;
                std::array<std::uint32_t, 4> q;
                // The corners run counterclockwise when seen from the positive end of the axis.
                const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
                for (int k = 0; k < 4; ++k) {
                    auto g = c;
                    g[size_t(axis)] += side;
                    g[size_t(u)] += du[k];
                    g[size_t(v)] += dv[k];
                    q[size_t(k)] = vertex(g);
                }
                // On the far side that order already faces outwards; on the near side it is
                // reversed, so all normals point out of the solid.
                if (side == 1) {
                    mesh.triangles.push_back({q[0], q[1], q[2]});
                    mesh.triangles.push_back({q[0], q[2], q[3]});
                } else {
                    mesh.triangles.push_back({q[0], q[2], q[1]});
                    mesh.triangles.push_back({q[0], q[3], q[2]});
                }
            }
        }
    }
    return mesh;
}

// The upper bound is exclusive: 0 0 0 to 2 2 2 adds eight cells. Cells are appended, and blocks
// may overlap because CellMesh drops duplicates.
void AddBlock(std::vector<std::array<int, 3>>& cells, std::array<int, 3> lo, std::array<int, 3> hi) {
    for (int x = lo[0]; x < hi[0]; ++x)
        for (int y = lo[1]; y < hi[1]; ++y)
            for (int z = lo[2]; z < hi[2]; ++z)
                cells.push_back({x, y, z});
}

void WriteOff(const TriMesh& mesh, const std::filesystem::path& file) {
    std::ofstream out(file);
    // Nine significant digits are enough to read every float back unchanged.
    out.precision(9);
    out << "OFF\n" << mesh.points.size() << ' ' << mesh.triangles.size() << " 0\n";
    for (const auto& p : mesh.points)
        out << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    for (const auto& t : mesh.triangles)
        out << "3 " << t[0] << ' ' << t[1] << ' ' << t[2] << '\n';
}

ZarnSDK::shapecoreBind::BindMesh ToBindMesh(const TriMesh& mesh) {
    ZarnSDK::shapecoreBind::BindMesh out;
    for (const auto& p : mesh.points)
        out.addVertex(p[0], p[1], p[2]);
    for (const auto& t : mesh.triangles)
        out.addTriangle(t[0], t[1], t[2]);
    return out;
}

// Sorts the points along the axis, cuts them into slabs of nearly equal count and puts a joint at
// the mean of each, every joint being the child of the one before.
ZarnSDK::shapecoreBind::BindSkeleton SlabChain(const TriMesh& mesh, int joints, int axis) {
    std::vector<size_t> order(mesh.points.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return mesh.points[a][size_t(axis)] < mesh.points[b][size_t(axis)];
    });
    ZarnSDK::shapecoreBind::BindSkeleton skeleton;
    std::string parent;
    for (int j = 0; j < joints; ++j) {
        std::array<double, 3> c{};
        // Bounds computed this way leave no gap or overlap: 10 points and 3 joints give 0..3, 3..6
        // and 6..10. With more joints than points some slabs are empty, and their joints stay at
        // the origin.
        const size_t from = order.size() * size_t(j) / size_t(joints),
                     to = order.size() * size_t(j + 1) / size_t(joints);
        for (size_t i = from; i < to; ++i)
            for (size_t a = 0; a < 3; ++a)
                c[a] += mesh.points[order[i]][a] / double(to - from);
        const auto m = JointAt(c[0], c[1], c[2]);
        const std::string name = "joint" + std::to_string(j);
        skeleton.addJoint(name, m.data(), parent);
        parent = name;
    }
    return skeleton;
}

// Row by row, with the translation in the last column, at entries 3, 7 and 11.
std::array<double, 16> JointAt(double x, double y, double z) {
    return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

} // namespace weightkit_test
