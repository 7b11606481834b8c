#pragma once
// Where a snapping mesh's live vertices, edges and faces fall in a viewport's window, binned once into
// cells of a few pixels, so that a hover looks only at what lies near the cursor instead of drawing the
// whole mesh. Its answers are those of drawing every element in the graphics window's hit-test mode:
// the nearest element by depth, the lowest index among equals.

#include "geometry/ipoint2.h"
#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "geometry/ray.h"
#include "platform/zkernel/viewports.h"

#include <vector>

namespace anchorset {

class SnapMesh;

class ScreenGrid {
public:
    struct Found {
        int index = -1;
        float depth = 0.0f;
    };

    // The mesh's elements as the camera shows them through tm. Elements a snap never takes (dead, or
    // with a dead corner) are never found.
    void Build(const SnapMesh& mesh, const ZarnSDK::ViewportCamera& camera, const Matrix3& tm);
    bool BuiltFor(const ZarnSDK::ViewportCamera& camera, const Matrix3& tm) const;
    void Clear() { *this = ScreenGrid(); }

    // Within r pixels of the cursor; faces under it or within r of a side of their triangles.
    Found NearestVertex(const SnapMesh& mesh, IPoint2 c, float r) const;
    Found NearestEdge(const SnapMesh& mesh, IPoint2 c, float r) const;
    Found NearestFace(const SnapMesh& mesh, IPoint2 c, float r) const;
    // Where the ray through the cursor pixel (in the mesh's space) first meets a live face: its
    // parameter, the lowest face among equals. False when it meets none.
    bool IntersectRay(const SnapMesh& mesh, IPoint2 c, const Ray& ray, float& at) const;

private:
    // One kind of element: the elements of each cell, cell by cell.
    struct Cells {
        std::vector<int> start, items;
    };
    template <typename Bounds>
    void Bin(Cells& cells, int count, Bounds bounds);
    template <typename Visit>
    void Near(const Cells& cells, IPoint2 c, float r, Visit visit) const;
    // The nearest of the candidates that `hits` finds at the cursor.
    template <typename Candidates, typename Hits>
    Found Nearest(IPoint2 c, Candidates candidates, Hits hits) const;
    // Live, and seen by the camera.
    bool LiveVertex(const SnapMesh& mesh, int v) const;
    bool LiveEdge(const SnapMesh& mesh, int edge) const;
    int CellX(float x) const;
    int CellY(float y) const;
    // The face's fan triangles whose corners all project.
    template <typename Visit>
    void Triangles(const SnapMesh& mesh, int face, Visit visit) const;

    bool built_ = false;
    ZarnSDK::ViewportCamera camera_;
    Matrix3 tm_;
    float cell_ = 8.0f;
    int nx_ = 0, ny_ = 0;
    std::vector<Point3> pixel_;  // each vertex's window pixel and depth
    std::vector<char> projects_; // whether it lies in front of the eye with finite coordinates
    // Faces with any corner there is (their vertices and edges with them), and the vertices and edges
    // that no face covers.
    Cells faces_, looseVertexCells_, looseEdgeCells_;
    std::vector<int> looseVertices_, looseEdges_;
    std::vector<int> partlyBehind_; // live faces with a corner that does not project: every ray tries them
};

} // namespace anchorset
