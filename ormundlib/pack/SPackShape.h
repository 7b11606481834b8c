#pragma once
// What the final packer places: the outline of an island or an island group as loose UV segments,
// with the box around them and the cut of a vertical line through them.

#include "ormundlib/islands/SIslandOrGroup.h"
#include "ormundlib/math/CBox2D.h"
#include "ormundlib/math/CVector2.h"

#include <array>
#include <utility>
#include <vector>

namespace NOMD {

class CTransform2;

namespace NFinalPack {

struct SPackShape {
    using Segment = std::pair<CVector2, CVector2>;
    using Triangle = std::array<CVector2, 3>;

    CBox2D box; // not set until GetBox
    std::vector<Segment> segments;
    // The triangles of the islands outlined by their edges (fill-ins of closed holes left out): what
    // they cover is the room an island takes, even where it folds over itself and the inside of its
    // outline cannot be told by crossings.
    std::vector<Triangle> triangles;

    // Appends the outline of an island (its edges with a bit of the mask and its triangles, or its UV
    // box when it has no flat outline or is in box mode) or of a group (its box in box mode; else its
    // islands, only the first when stacked, then its child groups).
    void AddItem(const SIslandOrGroup& item, unsigned edgeMask);
    void AddBox(const CBox2D& b);
    // The box of the segments and the triangles.
    const CBox2D& GetBox();
    // The ascending y values where the vertical line at x crosses the segments; true when one of the
    // crossings fell on a segment end point.
    bool CrossSection(double x, std::vector<double>& ys);
    SPackShape Transformed(const CTransform2& t) const;
};

// The convex hull by gift wrapping, counter-clockwise from the first lowest point, without the start
// repeated; empty for fewer than three points. Of collinear candidates the later one in the list wins.
void ComputeConvexHull(const std::vector<CVector2>& points, std::vector<CVector2>& hull);
// The direction, modulo pi in [pi/2, 3 pi/2), of the hull edge across which the hull is narrowest;
// 0 for fewer than two points or a degenerate edge.
double ComputeMinWidthAngle(const std::vector<CVector2>& hull);

} // namespace NFinalPack
} // namespace NOMD
