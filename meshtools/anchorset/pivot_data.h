#pragma once
// The working state of every pivot operation: a world-space copy of the target's polygon mesh with its
// face and vertex normals (edge normals and centres are worked out when asked for), the two hits of a
// snapping gesture, the pivot frame being edited, the gizmo's axis handles and an oriented bounding box
// with its 26 snap points. Hit tests look at what the viewport shows at the cursor through a grid of
// the mesh in the window, built by the first hit test in a view; the frame rules turn one or two hits
// into a pivot frame.

#include "geometry/box3.h"
#include "geometry/ipoint2.h"
#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "meshtools/anchorset/screen_grid.h"
#include "meshtools/anchorset/snap_mesh.h"

#include <vector>

class INode;
class ViewExp;

namespace anchorset {

// What a hit found.
enum HitKind {
    kNothing = 0,
    kVertex = 1,
    kEdge = 2,
    kEdgeCentre = 3,
    kFace = 4,
    kFaceCentre = 5,
    kBoxPoint = 6,
    kXHandle = 7,
    kYHandle = 8,
    kZHandle = 9,
};

struct PivotHit {
    Point3 position;  // world space; the box frame's for box points
    Point3 normal;    // the component's normal; (0,0,1) for handles, zero for box points
    Point3 reference; // the vertex, edge centre, face centre, box point or axis tip hit
    IPoint2 screen;   // the cursor pixel
    int kind = kNothing;
    int vertex = 0, edge = 0, face = 0; // -1 where not applicable

    void Clear() { kind = vertex = edge = face = 0; }
};

class PivotData {
public:
    PivotData();

    void Reset();
    // Copies the node's evaluated polygon mesh into world space with its face and vertex normals; null
    // resets.
    void CacheNode(INode* node);
    // Fills the hover hit (hover) or the drag hit and then the pivot, from what the viewport shows at
    // the cursor within `hitSize` pixels.
    void HitTest(ViewExp* view, IPoint2 cursor, bool hover, bool withBox, int hitSize);
    // The frame of a gesture from the start hit to the target hit.
    Matrix3 FrameFromHits(const PivotHit& start, const PivotHit& target) const;
    // The frame of a single click on the hit.
    Matrix3 FrameFromHit(const PivotHit& hit) const;
    // Turns the frame's axis (kind 7 to 9) toward the direction, about the focused axis when one is set.
    static Matrix3 AlignAxis(const Matrix3& frame, const Point3& direction, int axisKind, bool fx, bool fy,
                             bool fz);
    // The box of the selection in the frame of the pivot.
    void UpdateBox();
    void ClearHits();

    bool PivotValid() const { return pivotValid_; }
    void SetPivotValid(bool valid) { pivotValid_ = valid; }
    const Matrix3& Pivot() const { return pivot_; }
    void SetPivot(const Matrix3& pivot) { pivot_ = pivot; }

    // --- What the modes and the drawing read and set ---
    float pixelSize = 1.0f;
    float viewUnit = 1.0f;
    std::vector<Point3> faceNormals, vertexNormals;
    Matrix3 objectTM;
    SnapMesh mesh;
    float gizmoSize = 60.0f;
    PivotHit hover, drag;
    Matrix3 startPivot;
    bool axisHandlesShown = false;
    Point3 xTip, yTip, zTip;
    bool xFocus = false, yFocus = false, zFocus = true;
    bool boxShown = false;
    Matrix3 boxFrame;
    Box3 box;
    Point3 boxColour{0.784f, 0.784f, 0.0f};
    Point3 boxPoints[26];
    Point3 hoverColour{0.0f, 0.75f, 0.0f}, dragColour{0.0f, 0.0f, 0.75f};
    Point3 xColour{1.0f, 0.0f, 0.0f}, yColour{0.0f, 1.0f, 0.0f}, zColour{0.0f, 0.0f, 1.0f};
    float boxDiagonal = -1.0f;

    // --- Helpers of the frame rules ---
    // The vector along the edge from its end away from v.
    Point3 EdgeDir(int v, int edge) const;
    // The face's edge at corner v nearer to p: edge i (corner i to i+1) or edge i-1.
    int NearEdge(int face, int v, const Point3& p) const;
    bool LiveVertex(int v) const;
    bool LiveEdge(int e) const;
    bool LiveFace(int f) const;
    // The mean of the face's corners, the middle of the edge and the mean of its faces' normals; zero
    // for elements that are not live.
    Point3 FaceCentre(int f) const { return LiveFace(f) ? mesh.Centre(f) : Point3(); }
    Point3 EdgeCentre(int e) const;
    Point3 EdgeNormal(int e) const;

private:
    // Visits the points the box gathers by the mesh's selection level.
    template <typename Visit>
    void GatherPoints(Visit visit) const;
    void SetBoxPoints();

    bool pivotValid_ = false;
    Matrix3 pivot_;
    std::vector<int> faceCount_; // kept so that caching again allocates nothing
    // Built by the first hit test in a view, kept while the mesh and the view stay.
    ScreenGrid grid_;
};

// A frame with Z along the normal and X from the direction; the identity rotation when they are parallel.
Matrix3 FrameFromDirections(const Point3& z0, const Point3& p, const Point3& translation);
// Rows made orthonormal and right-handed: a vanishing cross product gets a perpendicular of Z.
Matrix3 Orthonormal(const Matrix3& m);

} // namespace anchorset
