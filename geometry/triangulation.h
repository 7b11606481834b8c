#pragma once
// Polygon triangulation for the host: the diagonal builders, the diagonal-to-triangle walk, the engine
// that splits non-planar and non-convex faces, and the corner tests it rests on. Diagonals and
// triangles are always given in corner numbers 0 .. n-1 of the polygon.

#include "geometry/dpoint3.h"
#include "geometry/geo_span.h"
#include "geometry/point3.h"
#include "geometry/shapecore_export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZarnSDK {

// Values of 0 or below behave as version 0, values of 1 or above as version 1.
enum TriangulationVersionType : std::int32_t {
    kTriangulationVersion0 = 0,
    kTriangulationVersion1 = 1,
};

} // namespace ZarnSDK

namespace TriangulationHelpers {

enum AngleType : std::int32_t { kConvex = 0, kFlat = 1, kReflex = 2 };
// kFoldBack: the boundary folds back at the corner and its turn was found by walking both sides.
enum LogicalType : std::int32_t { kOrdinary = 0, kFoldBack = 1 };
// Which run of edges RemoveVertices drops with the corners: those entering them or those leaving them.
enum EdgesAtVertexType : std::int32_t { kEdgesEntering = 0, kEdgesLeaving = 1 };

SHAPECORE_EXPORT AngleType ComputePolygonCornerAngleType(LogicalType& logicalType, int corner,
                                                         const std::vector<int>& edges,
                                                         const std::vector<Point3>& edgeVectors,
                                                         const std::vector<float>& edgeLengths,
                                                         const Point3& normal, float parallelTol,
                                                         float lengthTol);
// Fan normal about the first corner, unit length; n must be at least 2.
SHAPECORE_EXPORT void ComputePolygonNormal(Point3& normal, const int* indices, const Point3* points, int n);
// Whether v lies in the sector from a counter-clockwise to b about normal; metric receives the
// larger of v.a and v.b.
SHAPECORE_EXPORT bool IsVectorBetween(float& metric, const Point3& v, const Point3& a, const Point3& b,
                                      const Point3& normal, float tolerance, LogicalType type,
                                      bool defaultResult);

} // namespace TriangulationHelpers

namespace shapecore {
template <bool Parallel>
class TriangulationRun;
}

class SHAPECORE_EXPORT ComputeTriangulation {
public:
    // One planar sub-polygon of a run; the four lists always have the same length.
    struct SHAPECORE_EXPORT PolygonDefinition {
        std::int64_t m_planeIndex = -1;
        std::vector<int> m_vertices;
        std::vector<int> m_edges;
        std::vector<TriangulationHelpers::AngleType> m_angleTypes;
        std::vector<TriangulationHelpers::LogicalType> m_logicalTypes;

        PolygonDefinition() = default;
        PolygonDefinition(const PolygonDefinition&) = default;
        // Copies: the source keeps its contents.
        PolygonDefinition(PolygonDefinition&& other) : PolygonDefinition(other) {}
        PolygonDefinition& operator=(const PolygonDefinition&) = default;
        // Takes the contents and then clears the source.
        PolygonDefinition& operator=(PolygonDefinition&& other);
        virtual ~PolygonDefinition();

        void Clear();
        int GetNumberOfVertices() const { return static_cast<int>(m_vertices.size()); }
        void Resize(int n);
        // Drops `count` corners from `start` on (cyclically) with their run of edges and returns the
        // new position of the corner that followed them, or -1 when count is not positive.
        int RemoveVertices(int start, int count, TriangulationHelpers::EdgesAtVertexType type);
    };

    explicit ComputeTriangulation(ZarnSDK::TriangulationVersionType version);
    virtual ~ComputeTriangulation();

    int GetNumberOfDiagonals() const { return static_cast<int>(m_diagonals.size() / 2); }
    // No bounds check.
    const int* GetPolygonVerticesOnDiagonal(int i) const { return m_diagonals.data() + 2 * i; }
    void SetUseFirstValidClosestToNormalDiagonal(bool useFirst) {
        m_useFirstValidClosestToNormalDiagonal = useFirst;
    }

private:
    template <bool Parallel>
    friend class shapecore::TriangulationRun;

    void SetVersion(ZarnSDK::TriangulationVersionType version);

    static const float m_orthogonalTol;
    static const float m_orthogonalTolLoose;
    static const float m_orthogonalTolTight;

    float m_tolNormalSpread;
    float m_tolOrthogonal;
    float m_tolThickness;
    int m_numVertices = -1;
    int m_version;
    std::vector<int> m_diagonals;
    float m_boxDiagonal = -3.40282347e+38f;
    float m_minEdgeLength = -3.40282347e+38f;
    const Point3* m_points = nullptr;
    std::vector<int> m_pointToCorner;
    std::vector<Point3> m_planarPoints;
    std::vector<Point3> m_edgeDirections;
    std::vector<Point3> m_edgeInwardNormals;
    std::vector<float> m_edgeLengths;
    std::vector<Point3> m_planeNormals;
    bool m_useFirstValidClosestToNormalDiagonal = false;
};

namespace ZarnSDK {

// Diagonals of one polygon by the engine: BuildDiagonals spreads its loops over the TBB pool,
// BuildDiagonalsST stays on the calling thread; both give the same diagonals. False when nothing was
// written: degree 3 or less, a diag span too small for (degree - 3) pairs, corner numbers that do not
// fit the 16-bit form, or a planar strictly convex polygon while buildForConvex is false.
SHAPECORE_EXPORT bool BuildDiagonals(geo::span<unsigned short>& diag, const geo::span<const Point3>& corners,
                                     bool buildForConvex, TriangulationVersionType version);
SHAPECORE_EXPORT bool BuildDiagonals(geo::span<int>& diag, const geo::span<const Point3>& corners,
                                     bool buildForConvex, TriangulationVersionType version);
SHAPECORE_EXPORT bool BuildDiagonals(geo::span<int>& diag, const geo::span<const int>& indices,
                                     const BufferProxy<const Point3>& vertices, bool buildForConvex,
                                     TriangulationVersionType version);
bool BuildDiagonals(geo::span<unsigned short>& diag, const geo::span<const int>& indices,
                    const BufferProxy<const Point3>& vertices, bool buildForConvex,
                    TriangulationVersionType version);

SHAPECORE_EXPORT bool BuildDiagonalsST(geo::span<unsigned short>& diag,
                                       const geo::span<const Point3>& corners, bool buildForConvex,
                                       TriangulationVersionType version);
SHAPECORE_EXPORT bool BuildDiagonalsST(geo::span<int>& diag, const geo::span<const Point3>& corners,
                                       bool buildForConvex, TriangulationVersionType version);
SHAPECORE_EXPORT bool BuildDiagonalsST(geo::span<int>& diag, const geo::span<const int>& indices,
                                       const BufferProxy<const Point3>& vertices, bool buildForConvex,
                                       TriangulationVersionType version);
bool BuildDiagonalsST(geo::span<unsigned short>& diag, const geo::span<const int>& indices,
                      const BufferProxy<const Point3>& vertices, bool buildForConvex,
                      TriangulationVersionType version);

// Ear clipping, or the convex builder when every corner is strictly convex. diag needs room for
// 2 * (degree - 3) values. A null index view means corner i is vertex i.
SHAPECORE_EXPORT void FindDiagonals(const BufferProxy<const int>& indices,
                                    const BufferProxy<const Point3>& vertices, int* diag);
SHAPECORE_EXPORT void FindDiagonals(const BufferProxy<const int>& indices,
                                    const BufferProxy<const DPoint3>& vertices, int* diag);
// Diagonals of a convex polygon, sorted as SortPolygonDiagonals sorts from degree 5 on.
SHAPECORE_EXPORT void BestConvexDiagonals(const BufferProxy<const int>& indices,
                                          const BufferProxy<const Point3>& vertices, int* diag);
SHAPECORE_EXPORT void BestConvexDiagonals(const BufferProxy<const int>& indices,
                                          const BufferProxy<const DPoint3>& vertices, int* diag);

// Triangles (3 * (degree - 2) values) from diagonals (2 * (degree - 3) values). Throws
// std::invalid_argument for wrongly sized spans and for diagonal ends outside the polygon. The
// overloads with a mutable diag span order and sort it in place.
SHAPECORE_EXPORT void GetTriangles(unsigned short degree, geo::span<const unsigned short> diag,
                                   geo::span<unsigned short> triangles);
SHAPECORE_EXPORT void GetTriangles(unsigned short degree, geo::span<unsigned short> diag,
                                   geo::span<unsigned short> triangles);
SHAPECORE_EXPORT void GetTriangles(int degree, geo::span<const int> diag, geo::span<int> triangles);
SHAPECORE_EXPORT void GetTriangles(int degree, geo::span<int> diag, geo::span<int> triangles);
SHAPECORE_EXPORT void GetTriangles(std::size_t degree, geo::span<const std::size_t> diag,
                                   geo::span<std::size_t> triangles);
SHAPECORE_EXPORT void GetTriangles(std::size_t degree, geo::span<std::size_t> diag,
                                   geo::span<std::size_t> triangles);

// Puts every pair in (smaller, larger) order and sorts the pairs by second value ascending, first
// value descending; an odd last element is left alone.
SHAPECORE_EXPORT void SortPolygonDiagonals(geo::span<int> diag);
SHAPECORE_EXPORT void SortPolygonDiagonals(geo::span<std::size_t> diag);

} // namespace ZarnSDK
