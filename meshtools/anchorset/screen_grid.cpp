/*
 * Finds the mesh vertex, edge or face near the cursor by sorting the projected mesh into square
 * screen cells and testing only what lies in the cells around it. Build projects the vertices and
 * fills the cells for one camera and transform, and BuiltFor tells whether those still match. The
 * three Nearest searches gather candidates through Near, run an exact hit test in pixels and keep
 * the smallest depth. IntersectRay takes its faces from the same cells but meets them with a ray
 * in the mesh's own coordinates. Build has to come first: until then Near visits nothing.
 */
#include "meshtools/anchorset/screen_grid.h"

#include "meshtools/anchorset/snap_mesh.h"
#include "platform/zkernel/ray_triangle.h"
#include "platform/zkernel/window_hit.h"

#include <algorithm>
#include <cmath>

namespace anchorset {

namespace {

size_t U(int i) {
    return static_cast<size_t>(i);
}

// Starts inside out, so the first point added sets all four sides. Add changes x and y together,
// which is why Empty need only look at x.
struct Box2f {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void Add(const Point3& p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    bool Empty() const { return x0 > x1; }
};

bool SameCamera(const ZarnSDK::ViewportCamera& a, const ZarnSDK::ViewportCamera& b) {
    return a.width == b.width && a.height == b.height && a.eye == b.eye && a.target == b.target &&
           a.up == b.up && a.fov == b.fov && a.orthoWidth == b.orthoWidth;
}

bool SameMatrix(const Matrix3& a, const Matrix3& b) {
    for (int r = 0; r < 4; ++r) {
        if (!(a.GetRow(r) == b.GetRow(r)))
            return false;
    }
    return true;
}

} // namespace

// The limits are tested as floats before the cast, so a coordinate far off the window cannot
// overflow the int. With 8 pixel cells and 100 columns, -20 gives column 0 and 5000 gives column
// 99.
int ScreenGrid::CellX(float x) const {
    const float at = std::floor(x / cell_);
    return at <= 0.0f ? 0 : (at >= float(nx_ - 1) ? nx_ - 1 : int(at));
}

int ScreenGrid::CellY(float y) const {
    const float at = std::floor(y / cell_);
    return at <= 0.0f ? 0 : (at >= float(ny_ - 1) ? ny_ - 1 : int(at));
}

// A counting sort in two passes, with an item listed in each cell its bounds touch. The first pass
// counts, the running sum turns counts into offsets, the second writes the items. Counts of 2, 0
// and 3 give starts 0, 2, 2, 5, so the third cell owns items 2 to 4. Both passes must see the same
// bounds, or the second would write outside a cell's share.
template <typename Bounds>
void ScreenGrid::Bin(Cells& cells, int count, Bounds bounds) {
    // Cells clamp to the window's border: a range that overlaps another still does once both are clamped,
    // so what lies off the window is found from off the window too.
    cells.start.assign(U(nx_ * ny_) + 1, 0);
    auto cover = [&](int i, auto&& visit) {
        Box2f b;
        if (!bounds(i, b) || b.Empty())
            return;
        const int x0 = CellX(b.x0), x1 = CellX(b.x1), y0 = CellY(b.y0), y1 = CellY(b.y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                visit(y * nx_ + x);
    };
    // On a few cores for a large mesh: the order within a cell does not matter, as every search keeps the
    // nearest and the lowest index among equals.
    const int threads = CacheThreads(count);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int i = 0; i < count; ++i) {
        cover(i, [&](int cell) {
#pragma omp atomic
            // Counted one place up, so that after the running sum start holds each cell's first
            // item and the next entry its end.
            ++cells.start[U(cell) + 1];
        });
    }
    for (size_t k = 1; k < cells.start.size(); ++k)
        cells.start[k] += cells.start[k - 1];
    cells.items.resize(U(cells.start.back()));
    // A copy is advanced, as start itself must keep the offsets. The atomic capture below gives
    // every write a slot of its own.
    std::vector<int> fill(cells.start.begin(), cells.start.end() - 1);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int i = 0; i < count; ++i) {
        cover(i, [&](int cell) {
            int at = 0;
#pragma omp atomic capture
            at = fill[U(cell)]++;
            cells.items[U(at)] = i;
        });
    }
}

// Visits the items of all cells touched by the square of half side r around the cursor; a negative
// r counts as 0. An item that spans several cells is visited more than once, so a visitor must not
// mind repeats.
template <typename Visit>
void ScreenGrid::Near(const Cells& cells, IPoint2 c, float r, Visit visit) const {
    if (!built_ || cells.start.empty())
        return;
    const float reach = std::max(r, 0.0f);
    const int x0 = CellX(float(c.x) - reach), x1 = CellX(float(c.x) + reach);
    const int y0 = CellY(float(c.y) - reach), y1 = CellY(float(c.y) + reach);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const int cell = y * nx_ + x;
            for (int k = cells.start[U(cell)]; k < cells.start[U(cell) + 1]; ++k)
                visit(cells.items[U(k)]);
        }
    }
}

// Splits the face into a fan from its first corner: a quad gives corners 0, 1, 2 and 0, 2, 3. A
// triangle with a corner that does not project is left out, as its pixel position means nothing.
template <typename Visit>
void ScreenGrid::Triangles(const SnapMesh& mesh, int face, Visit visit) const {
    const SnapFace f = mesh.f[U(face)];
    for (int k = 1; k + 1 < f.deg; ++k) {
        const int a = f.vtx[0], b = f.vtx[U(k)], d = f.vtx[U(k + 1)];
        if (projects_[U(a)] && projects_[U(b)] && projects_[U(d)]) {
            const Point3 tri[3] = {pixel_[U(a)], pixel_[U(b)], pixel_[U(d)]};
            visit(tri);
        }
    }
}

// The order matters: the cell size fixes the grid, the projection fills pixel_ and projects_, and
// only then can anything be binned or tested for being live.
void ScreenGrid::Build(const SnapMesh& mesh, const ZarnSDK::ViewportCamera& camera, const Matrix3& tm) {
    built_ = true;
    camera_ = camera;
    tm_ = tm;
    // About four faces a cell where the mesh fills the window, never under 4 pixels.
    const float area = float(std::max(camera.width, 1)) * float(std::max(camera.height, 1));
    const float elements = float(std::max(mesh.FNum(), 1));
    // For 1920 by 1080 and 100000 faces the root is about 9.1 pixels, which makes 211 by 119
    // cells. The last term holds the grid to about a million cells and takes over only above 16
    // million pixels, where 4 pixel cells would be too many.
    cell_ = std::max(std::clamp(std::sqrt(area * 4.0f / elements), 4.0f, 64.0f), std::sqrt(area / 1e6f));
    nx_ = std::max(1, int(std::ceil(float(camera.width) / cell_)));
    ny_ = std::max(1, int(std::ceil(float(camera.height) / cell_)));

    // The window's own projection, step by step, so that every pixel comes out the same.
    const Matrix3 toCamera = camera.WorldToCamera();
    pixel_.resize(U(mesh.VNum()));
    projects_.resize(U(mesh.VNum()));
    const int verts = mesh.VNum();
#pragma omp parallel for schedule(static) num_threads(CacheThreads(mesh.FNum()))
    for (int i = 0; i < verts; ++i) {
        const Point3 inCamera = (mesh.P(i) * tm) * toCamera;
        Point2 s;
        const bool ok = camera.CameraToScreen(inCamera, s);
        // The third coordinate is the distance in front of the camera, which looks down its
        // negative z axis, so a smaller value is nearer.
        pixel_[U(i)] = Point3(s.x, s.y, -inCamera.z);
        projects_[U(i)] = ok && std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(inCamera.z);
    }

    // Faces are binned by their corners that project, which also places their vertices and edges: only
    // vertices and edges no face covers go into cells of their own.
    std::vector<char> vertexCovered(U(mesh.VNum()), 0), edgeCovered(U(mesh.ENum()), 0);
    partlyBehind_.clear();
    for (int i = 0; i < mesh.FNum(); ++i) {
        const SnapFace f = mesh.f[U(i)];
        bool all = true;
        for (int k = 0; k < f.deg; ++k) {
            const int a = f.vtx[U(k)], b = f.vtx[U((k + 1) % f.deg)];
            all = all && projects_[U(a)];
            vertexCovered[U(a)] = 1;
            // Only an edge between these two corners lies inside the face's bounds.
            const int edge = f.edg[U(k)];
            const MNEdge& e = mesh.e[U(edge)];
            if ((e.v1 == a && e.v2 == b) || (e.v1 == b && e.v2 == a))
                edgeCovered[U(edge)] = 1;
        }
        // The bounds of such a face miss the corners that do not project, so its cells may not
        // cover all of it. IntersectRay tries these faces one by one instead.
        if (!all && mesh.f.live[U(i)])
            partlyBehind_.push_back(i);
    }
    // Dead faces are binned too and sorted out by the searches. A face with no projecting corner
    // leaves its box empty and gets no cell.
    Bin(faces_, mesh.FNum(), [&](int i, Box2f& b) {
        for (int v : mesh.f[U(i)].vtx) {
            if (projects_[U(v)])
                b.Add(pixel_[U(v)]);
        }
        return true;
    });

    looseVertices_.clear();
    for (int i = 0; i < mesh.VNum(); ++i) {
        if (!vertexCovered[U(i)] && LiveVertex(mesh, i))
            looseVertices_.push_back(i);
    }
    // The cells hold positions in looseVertices_, not vertex indices; the search has to map them
    // back. The loose edges below work the same way.
    Bin(looseVertexCells_, int(looseVertices_.size()), [&](int i, Box2f& b) {
        b.Add(pixel_[U(looseVertices_[U(i)])]);
        return true;
    });
    looseEdges_.clear();
    for (int i = 0; i < mesh.ENum(); ++i) {
        if (!edgeCovered[U(i)] && LiveEdge(mesh, i))
            looseEdges_.push_back(i);
    }
    Bin(looseEdgeCells_, int(looseEdges_.size()), [&](int i, Box2f& b) {
        const MNEdge& e = mesh.e[U(looseEdges_[U(i)])];
        b.Add(pixel_[U(e.v1)]);
        b.Add(pixel_[U(e.v2)]);
        return true;
    });
}

// Live here also means projected, so a vertex that passes has a usable pixel position.
bool ScreenGrid::LiveVertex(const SnapMesh& mesh, int v) const {
    return v >= 0 && v < mesh.VNum() && !mesh.v[U(v)].GetFlag(MN_DEAD) && projects_[U(v)];
}

// Only the end vertices are range checked; the edge index itself must be valid.
bool ScreenGrid::LiveEdge(const SnapMesh& mesh, int edge) const {
    const MNEdge& e = mesh.e[U(edge)];
    return !e.GetFlag(MN_DEAD) && LiveVertex(mesh, e.v1) && LiveVertex(mesh, e.v2);
}

// Camera and transform are compared exactly. The mesh is not part of the test, so a changed mesh
// needs a new Build whatever this returns.
bool ScreenGrid::BuiltFor(const ZarnSDK::ViewportCamera& camera, const Matrix3& tm) const {
    return built_ && SameCamera(camera, camera_) && SameMatrix(tm, tm_);
}

namespace {

// Keeps the nearest by depth, the lowest index among equals.
void Keep(ScreenGrid::Found& best, int index, float depth) {
    // A negative index means nothing has been found yet, so the first hit is taken at any depth.
    if (best.index < 0 || depth < best.depth || (depth == best.depth && index < best.index))
        best = {index, depth};
}

} // namespace

// Joins a source of candidates to a hit test. The same index may come in repeatedly: with equal
// depth and index Keep changes nothing.
template <typename Candidates, typename Hits>
ScreenGrid::Found ScreenGrid::Nearest(IPoint2 c, Candidates candidates, Hits hits) const {
    Found best;
    const float px = float(c.x), py = float(c.y);
    candidates([&](int i) {
        float depth = 0.0f;
        if (hits(i, px, py, depth))
            Keep(best, i, depth);
    });
    return best;
}

// A face's cells also cover its projecting corners, so going through the faces nearby reaches
// their vertices; the loose cells add those that no face uses.
ScreenGrid::Found ScreenGrid::NearestVertex(const SnapMesh& mesh, IPoint2 c, float r) const {
    auto candidates = [&](auto&& visit) {
        Near(faces_, c, r, [&](int face) {
            for (int v : mesh.f[U(face)].vtx)
                visit(v);
        });
        Near(looseVertexCells_, c, r, [&](int i) { visit(looseVertices_[U(i)]); });
    };
    return Nearest(c, candidates, [&](int v, float px, float py, float& depth) {
        return LiveVertex(mesh, v) && ZarnSDK::MarkerHits(pixel_[U(v)], px, py, r, depth);
    });
}

// Edges come from the faces nearby, and from the loose cells where no face has the edge between
// two neighbouring corners. An edge shared by two faces is simply tested twice.
ScreenGrid::Found ScreenGrid::NearestEdge(const SnapMesh& mesh, IPoint2 c, float r) const {
    auto candidates = [&](auto&& visit) {
        Near(faces_, c, r, [&](int face) {
            for (int edge : mesh.f[U(face)].edg)
                visit(edge);
        });
        Near(looseEdgeCells_, c, r, [&](int i) { visit(looseEdges_[U(i)]); });
    };
    return Nearest(c, candidates, [&](int i, float px, float py, float& depth) {
        const MNEdge& e = mesh.e[U(i)];
        return LiveEdge(mesh, i) && ZarnSDK::SegmentHits(pixel_[U(e.v1)], pixel_[U(e.v2)], px, py, r, depth);
    });
}

ScreenGrid::Found ScreenGrid::NearestFace(const SnapMesh& mesh, IPoint2 c, float r) const {
    auto candidates = [&](auto&& visit) { Near(faces_, c, r, visit); };
    // A face is as near as the nearest of its triangles that the cursor finds.
    return Nearest(c, candidates, [&](int i, float px, float py, float& depth) {
        if (!mesh.f.live[U(i)])
            return false;
        bool hit = false;
        depth = 1e30f;
        Triangles(mesh, i, [&](const Point3* tri) {
            float at = 0.0f;
            if (ZarnSDK::TriangleHits(tri, px, py, r, at)) {
                hit = true;
                depth = std::fmin(depth, at);
            }
        });
        return hit;
    });
}

// The ray must be in the mesh's own space, as it is tested against untransformed points. The
// result goes to at only on a hit; without one it is left untouched and false comes back. Equal
// distances go to the lower face index, so the order of the cells does not show.
bool ScreenGrid::IntersectRay(const SnapMesh& mesh, IPoint2 c, const Ray& ray, float& at) const {
    int bestFace = -1;
    auto tryFace = [&](int i) {
        const SnapFace f = mesh.f[U(i)];
        const Point3& a = mesh.P(f.vtx[0]);
        for (int k = 1; k + 1 < f.deg; ++k) {
            float u = 0.0f;
            if (ZarnSDK::RayHitsTriangle(ray, a, mesh.P(f.vtx[U(k)]), mesh.P(f.vtx[U(k + 1)]), u) &&
                (bestFace < 0 || u < at || (u == at && i < bestFace))) {
                bestFace = i;
                at = u;
            }
        }
    };
    // A face the ray meets in front of the eye covers the cursor's pixel; a pixel's margin takes up
    // rounding at its border.
    Near(faces_, c, 1.0f, [&](int i) {
        if (mesh.f.live[U(i)])
            tryFace(i);
    });
    // Build lists only live faces here, so no test is needed. A face already tried through the
    // cells gives the same distance again and changes nothing.
    for (int i : partlyBehind_)
        tryFace(i);
    return bestFace >= 0;
}

} // namespace anchorset
