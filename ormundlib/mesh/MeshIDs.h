#pragma once
// Element ids and the flag bits that the mesh model itself sets or tests. Ids are positions in the
// mesh's record arrays; kNoID marks no element.

#include <cstdint>

namespace NOMD {

inline constexpr unsigned kNoID = 0xFFFFFFFFu;

namespace MeshFlags {
inline constexpr unsigned kVisible = 0x1;
inline constexpr unsigned kSelected = 0x2;
inline constexpr unsigned kHighlighted = 0x4;

inline constexpr unsigned kVertInterior = 0x8; // the edges form a closed fan
inline constexpr unsigned kVertPinned = 0x40;
// Sides of the symmetry plane, set on the elements of symmetric islands: the normal side is the one
// the plane's normal points to.
inline constexpr unsigned kVertSymNormalSide = 0x80; // touches a normal-side triangle
inline constexpr unsigned kVertSymOtherSide = 0x100;
inline constexpr unsigned kVertMirrored = 0x200; // has a consistent mirror vertex
inline constexpr unsigned kVertTouched = 0x400;  // made or touched by a build or repair step
inline constexpr unsigned kVertRelinkFailed = 0x800;

inline constexpr unsigned kEdgeFrontier = 0x8; // fewer than two triangles
inline constexpr unsigned kEdgeOpening = 0x20; // exactly one triangle is a fill-in triangle
inline constexpr unsigned kEdgeFrontierLike = kEdgeFrontier | kEdgeOpening;
inline constexpr unsigned kEdgeDiagonal = 0x40; // made inside a polygon by its triangulation
inline constexpr unsigned kEdgeConstrainedH = 0x100;
inline constexpr unsigned kEdgeConstrainedV = 0x200;
inline constexpr unsigned kEdgeSymNormalSide = 0x2000;
inline constexpr unsigned kEdgeSymOtherSide = 0x4000;
inline constexpr unsigned kEdgeWeldMark = 0x10000;
inline constexpr unsigned kEdgeDefault = kVisible | kEdgeFrontier;

inline constexpr unsigned kTriFillIn = 0x8;
inline constexpr unsigned kTriSymNormalSide = 0x20; // centre strictly on the normal side
inline constexpr unsigned kTriSymOtherSide = 0x80;
inline constexpr unsigned kPolyFillIn = 0x1;
} // namespace MeshFlags

} // namespace NOMD
