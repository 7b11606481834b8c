#pragma once
// Drawing the pivot state into a viewport's graphics window: the component under the cursor, the
// pivot's axes, the align mode's handles and the oriented box with its snap points; and the two solids
// the gizmo is made of.

#include "meshtools/anchorset/pivot_data.h"

#include <array>
#include <vector>

class GraphicsWindow;

namespace anchorset {

struct Icosphere {
    std::vector<Point3> points;
    std::vector<std::array<int, 3>> triangles;
};
// The unit sphere: an icosahedron split three times, 642 points and 1280 triangles, built once.
const Icosphere& UnitIcosphere();

// A square tube without end caps from a to b.
void DrawTube(GraphicsWindow* gw, const Point3& a, const Point3& b, float halfWidth, const Point3& colour);
void DrawSphere(GraphicsWindow* gw, const Point3& centre, float radius, const Point3& colour);
// The whole state, in hover style (not dragging) or drag style.
void DrawPivotData(GraphicsWindow* gw, PivotData& data, bool dragStyle);

} // namespace anchorset
