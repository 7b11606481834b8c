// The host-facing triangulation entry points and the engine's record types.

#include "geometry/geom_messages.h"
#include "geometry/triangulate_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

using TriangulationHelpers::AngleType;
using TriangulationHelpers::EdgesAtVertexType;
using TriangulationHelpers::LogicalType;

// The roots come to about 0.0141, 0.0999 and 0.00154. SetVersion chooses between the first two.
const float ComputeTriangulation::m_orthogonalTol = std::sqrt(0.000200033188f);
const float ComputeTriangulation::m_orthogonalTolLoose = std::sqrt(0.00997501612f);
const float ComputeTriangulation::m_orthogonalTolTight = std::sqrt(2.38418579e-06f);

ComputeTriangulation::ComputeTriangulation(ZarnSDK::TriangulationVersionType version) {
    SetVersion(version);
}

// Both branches assign all three tolerances, so an engine that is used again with another version
// carries nothing over. From version 1 on they are looser: the thickness tolerance, for example,
// is 50 times the older one.
void ComputeTriangulation::SetVersion(ZarnSDK::TriangulationVersionType version) {
    m_version = version;
    if (version >= 1) {
        m_tolNormalSpread = 0.0280168112f;
        m_tolOrthogonal = m_orthogonalTolLoose;
        m_tolThickness = 0.0596046448f;
    } else {
        m_tolNormalSpread = 0.00011920929f;
        m_tolOrthogonal = m_orthogonalTol;
        m_tolThickness = 0.0011920929f;
    }
}

ComputeTriangulation::~ComputeTriangulation() = default;

ComputeTriangulation::PolygonDefinition&
ComputeTriangulation::PolygonDefinition::operator=(PolygonDefinition&& other) {
    // Without this test a self-move would end in Clear and lose the polygon. Clear also gives the
    // source a definite state, plane index -1 and empty lists, which moving alone does not
    // promise.
    if (this != &other) {
        m_planeIndex = other.m_planeIndex;
        m_vertices = std::move(other.m_vertices);
        m_edges = std::move(other.m_edges);
        m_angleTypes = std::move(other.m_angleTypes);
        m_logicalTypes = std::move(other.m_logicalTypes);
        other.Clear();
    }
    return *this;
}

ComputeTriangulation::PolygonDefinition::~PolygonDefinition() = default;

void ComputeTriangulation::PolygonDefinition::Clear() {
    m_planeIndex = -1;
    m_vertices.clear();
    m_edges.clear();
    m_angleTypes.clear();
    m_logicalTypes.clear();
}

// Keeps the four lists at one length. Corners that are added start as convex and ordinary, those
// already there keep their types, and a negative n counts as zero instead of turning into a huge
// unsigned size.
void ComputeTriangulation::PolygonDefinition::Resize(int n) {
    const std::size_t size = n > 0 ? static_cast<std::size_t>(n) : 0;
    m_vertices.resize(size);
    m_edges.resize(size);
    m_angleTypes.resize(size, TriangulationHelpers::kConvex);
    m_logicalTypes.resize(size, TriangulationHelpers::kOrdinary);
}

// Removes count corners from start on, going round past the last one, and as many edges. Returns
// the new index of the first corner after the gap, or -1 if there was nothing to remove. With n =
// 6, start = 4 and count = 3, corners 4, 5 and 0 go, corners 1 to 3 move to the front and the
// result is 0.
int ComputeTriangulation::PolygonDefinition::RemoveVertices(int start, int count, EdgesAtVertexType type) {
    const int n = GetNumberOfVertices();
    if (count <= 0 || n == 0)
        return -1;
    // At most the whole polygon goes. Then d equals start, the second branch below copies no
    // corners, and the result is 0 on an empty polygon.
    count = std::min(count, n);
    start = TriangulationHelpers::Wrap(start, n);
    const int d = (start + count) % n;
    // Moves `len` entries of every corner list from `from` down to `to`.
    const auto moveCorners = [&](int from, int to, int len) {
        // The target lies before the source in both uses, so copying forwards is right even where
        // the two ranges overlap.
        std::copy_n(m_vertices.begin() + from, len, m_vertices.begin() + to);
        std::copy_n(m_angleTypes.begin() + from, len, m_angleTypes.begin() + to);
        std::copy_n(m_logicalTypes.begin() + from, len, m_logicalTypes.begin() + to);
    };
    int result;
    if (start < d) {
        moveCorners(d, start, n - d);
        result = start;
    } else {
        if (d != 0)
            moveCorners(d, 0, n - count);
        result = 0;
    }
    // The edges from e0 up to but not including e1 are dropped; type shifts that run against the
    // corners. With n = 6, start = 1 and count = 2, d is 3: a type of value 0 drops edges 0 and 1,
    // a value of 1 drops edges 1 and 2.
    const int e0 = (start - 1 + n + type) % n;
    const int e1 = (d + n + type - 1) % n;
    if (e0 < e1)
        std::copy(m_edges.begin() + e1, m_edges.end(), m_edges.begin() + e0);
    else if (e1 != 0)
        std::copy_n(m_edges.begin() + e1, n - count, m_edges.begin());
    Resize(n - count);
    return result;
}

namespace {

// A run with its engine, kept by each thread from call to call so that a call reuses the lists the
// earlier ones grew.
template <bool Parallel>
struct KeptRun {
    // Must stay declared before run, which is initialised from it. The version given here is just
    // a starting value, since BuildFromCorners sets the caller's on each call.
    ComputeTriangulation engine{ZarnSDK::kTriangulationVersion1};
    shapecore::TriangulationRun<Parallel> run{engine};
    bool busy = false;
};

// Checks the sizes, runs the engine and copies its diagonals into diag as pairs of corner numbers.
// Returns false, with diag untouched, for bad sizes, null data or an empty result; a triangle also
// gives false, as it has no diagonals. Exceptions from the run pass through to the caller.
template <bool Parallel, class D>
bool BuildFromCorners(geo::span<D>& diag, const Point3* corners, std::size_t degree, bool buildForConvex,
                      ZarnSDK::TriangulationVersionType version) {
    // The upper limit keeps twice the corner count within an int, the type in which degree is
    // passed on and diagonals are held.
    if (degree <= 3 || degree > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2))
        return false;
    // Corner numbers of the 16-bit form must fit its elements.
    if (degree > std::size_t(std::numeric_limits<D>::max()) + 1)
        return false;
    // A polygon of n corners has n - 3 diagonals of two numbers each, so 5 corners need 4
    // elements. The test above keeps the subtraction from wrapping.
    const std::size_t needed = 2 * (degree - 3);
    if (!diag.data() || diag.size() < needed || !corners)
        return false;
    // The thread's kept run, unless a call on this thread is using it already: a task that a
    // parallel loop of that call hands to this thread may triangulate too.
    thread_local std::unique_ptr<KeptRun<Parallel>> kept;
    std::unique_ptr<KeptRun<Parallel>> own;
    if (!kept)
        kept = std::make_unique<KeptRun<Parallel>>();
    KeptRun<Parallel>* use = kept.get();
    if (use->busy) {
        // This temporary run costs fresh allocations, but leaves the lists of the call in progress
        // alone; it is freed on return.
        own = std::make_unique<KeptRun<Parallel>>();
        use = own.get();
    }
    use->busy = true;
    bool ok = false;
    try {
        // A kept engine still has the version of the call before, so it is set anew each time.
        use->run.SetVersion(version);
        use->run.ComputeDiagonals(corners, static_cast<int>(degree), buildForConvex);
        // Has to be copied out before the kept run is reset further down, because the list may
        // live in the engine.
        const std::vector<int>& result = shapecore::TriangulationRun<Parallel>::Diagonals(use->engine);
        ok = !result.empty();
        if (ok)
            for (std::size_t i = 0; i < needed; ++i)
                diag[i] = static_cast<D>(result[i]);
    } catch (...) {
        // An exception can leave the lists half built and busy still set, which would send each
        // later call on this thread to a temporary run. Dropping the kept run lets the next call
        // start afresh.
        if (use == kept.get())
            kept.reset();
        throw;
    }
    use->busy = false;
    // A large polygon's lists are given back rather than kept for the thread's life.
    if (use == kept.get() && degree > std::size_t(shapecore::TriangulationRun<Parallel>::kKeptCorners))
        kept.reset();
    return ok;
}

// Gathers the indexed points into a list of their own first. The diagonals therefore number
// positions in indices, not vertices: with indices 7, 2, 9, 4, the pair 0, 2 joins vertices 7 and
// 9. One index out of range fails the call before diag is written.
template <bool Parallel, class D>
bool BuildFromIndices(geo::span<D>& diag, const geo::span<const int>& indices,
                      const ZarnSDK::BufferProxy<const Point3>& vertices, bool buildForConvex,
                      ZarnSDK::TriangulationVersionType version) {
    if (indices.size() < 4 || !indices.data() || !vertices.data)
        return false;
    std::vector<Point3> corners(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const int v = indices[i];
        if (v < 0 || static_cast<std::uint64_t>(v) >= vertices.count)
            return false;
        corners[i] = vertices.Get(static_cast<std::size_t>(v));
    }
    return BuildFromCorners<Parallel>(diag, corners.data(), corners.size(), buildForConvex, version);
}

// Orders each pair (smaller, larger), then sorts pairs by second value up and first value down.
template <class T>
void SortPairs(T* d, std::size_t count) {
    const std::size_t pairs = count / 2;
    std::vector<std::pair<T, T>> p(pairs);
    for (std::size_t i = 0; i < pairs; ++i)
        p[i] = std::minmax(d[2 * i], d[2 * i + 1]);
    std::sort(p.begin(), p.end(), [](const auto& x, const auto& y) {
        return x.second < y.second || (x.second == y.second && x.first > y.first);
    });
    for (std::size_t i = 0; i < pairs; ++i) {
        d[2 * i] = p[i].first;
        d[2 * i + 1] = p[i].second;
    }
}

[[noreturn]] void ThrowSize(const char* what) {
    throw std::invalid_argument(std::string("ZarnSDK::GetTriangles") + what);
}

// Turns the diagonals into triangles by cutting one corner per diagonal. With degree 5 or more it
// sorts diag itself, so a caller's own array comes back reordered. Below 3 corners, tri is filled
// with -1, the largest value for an unsigned type, and so is diag if inPlace is set. Wrong sizes
// or corner numbers throw before tri is written.
template <class T>
void Triangles(T degree, T* diag, std::size_t diagCount, bool inPlace, geo::span<T> tri) {
    if (degree <= T(2)) {
        std::fill(tri.begin(), tri.end(), static_cast<T>(-1));
        if (inPlace)
            std::fill(diag, diag + diagCount, static_cast<T>(-1));
        return;
    }
    // Exact sizes, without the wrap of the element type's arithmetic.
    const auto n = static_cast<unsigned __int128>(degree);
    if (static_cast<unsigned __int128>(diagCount) + 6 != 2 * n)
        ThrowSize(" : Diag is incorrectly sized. It must be (degree - 3) * 2.");
    if (static_cast<unsigned __int128>(tri.size()) + 6 != 3 * n)
        ThrowSize(" : Out_tri is incorrectly sized. It must be (degree - 2) * 3.");
    for (std::size_t i = 0; i < diagCount; ++i) {
        // These values index skip below, so each must be a corner number of the polygon.
        bool outside = diag[i] >= degree;
        if constexpr (std::is_signed_v<T>)
            outside = outside || diag[i] < 0;
        if (outside)
            ThrowSize(" : Diag holds a corner outside the polygon.");
    }
    if (degree == T(3)) {
        tri[0] = 0;
        tri[1] = 1;
        tri[2] = 2;
        return;
    }
    if (degree == T(4)) {
        // The single diagonal splits the quad whichever way round it is given: 1, 3 yields 1, 2, 3
        // and 3, 0, 1, where the remainder takes corner 4 back to 0.
        const T a = diag[0], b = diag[1];
        tri[0] = a;
        tri[1] = static_cast<T>((a + 1) % 4);
        tri[2] = b;
        tri[3] = b;
        tri[4] = static_cast<T>((b + 1) % 4);
        tri[5] = a;
        return;
    }
    SortPairs(diag, diagCount);
    const auto deg = static_cast<std::uint64_t>(degree);
    // skip[v] counts the corners already cut away right after v, so the next one still in place is
    // v + skip[v] + 1.
    std::vector<std::uint64_t> skip(deg, 0);
    std::size_t written = 0;
    for (std::size_t k = 0; k + 1 < diagCount; k += 2) {
        const auto a = static_cast<std::uint64_t>(diag[k]);
        const auto b = static_cast<std::uint64_t>(diag[k + 1]);
        // m is the corner to cut and c the one after it; c must be the diagonal's other end. In
        // the sorted hexagon, (0, 2) and (2, 4) each leave a skip of 1, so (0, 4) finds m = 2 and
        // c = 4.
        const std::uint64_t m = (a + skip[a] + 1) % deg;
        const std::uint64_t c = (m + skip[m] + 1) % deg;
        // A repeated or crossing diagonal ends up here. If (0, 2) comes twice, the second time m
        // is 2 and c is 3, so it is reported and yields no triangle.
        if (c != b) {
            shapecore::EmitMessage(L"GetTriangles: Error in diagonals.\n");
            continue;
        }
        tri[written++] = static_cast<T>(a);
        tri[written++] = static_cast<T>(m);
        tri[written++] = static_cast<T>(c);
        // Corner m goes, together with what was cut after it. For (0, 4) in the hexagon, skip[0]
        // grows from 1 to 3, making corner 4 the next after 0.
        skip[a] += skip[m] + 1;
    }
    // What remains is the triangle on the edge from the last corner to corner 0: 0, 4, 5 in the
    // hexagon. With at most three numbers per diagonal before it, these three still fit in tri.
    tri[written++] = 0;
    tri[written++] = static_cast<T>(skip[0] + 1);
    tri[written++] = static_cast<T>(deg - 1);
    // Skipped diagonals leave the count short; the end of tri then keeps whatever it held.
    if (written != tri.size())
        shapecore::EmitMessage(L"GetTriangles: Error in diagonals.\n");
}

// Works on a copy, as the sort needs an array it may write to and the caller's is const.
template <class T>
void TrianglesFromCopy(T degree, geo::span<const T> diag, geo::span<T> tri) {
    std::vector<T> copy(diag.begin(), diag.end());
    Triangles(degree, copy.data(), copy.size(), false, tri);
}

} // namespace

namespace ZarnSDK {

// The four forms from here on use the parallel run. The kept run is separate for each pairing of
// run kind and element type, so a thread that calls both the 16-bit and the int form holds two.
bool BuildDiagonals(geo::span<unsigned short>& diag, const geo::span<const Point3>& corners,
                    bool buildForConvex, TriangulationVersionType version) {
    return BuildFromCorners<true>(diag, corners.data(), corners.size(), buildForConvex, version);
}
bool BuildDiagonals(geo::span<int>& diag, const geo::span<const Point3>& corners, bool buildForConvex,
                    TriangulationVersionType version) {
    return BuildFromCorners<true>(diag, corners.data(), corners.size(), buildForConvex, version);
}
bool BuildDiagonals(geo::span<int>& diag, const geo::span<const int>& indices,
                    const BufferProxy<const Point3>& vertices, bool buildForConvex,
                    TriangulationVersionType version) {
    return BuildFromIndices<true>(diag, indices, vertices, buildForConvex, version);
}
bool BuildDiagonals(geo::span<unsigned short>& diag, const geo::span<const int>& indices,
                    const BufferProxy<const Point3>& vertices, bool buildForConvex,
                    TriangulationVersionType version) {
    return BuildFromIndices<true>(diag, indices, vertices, buildForConvex, version);
}

// The ST forms make the same checks and fill diag in the same layout, but use the run built with
// Parallel false.
bool BuildDiagonalsST(geo::span<unsigned short>& diag, const geo::span<const Point3>& corners,
                      bool buildForConvex, TriangulationVersionType version) {
    return BuildFromCorners<false>(diag, corners.data(), corners.size(), buildForConvex, version);
}
bool BuildDiagonalsST(geo::span<int>& diag, const geo::span<const Point3>& corners, bool buildForConvex,
                      TriangulationVersionType version) {
    return BuildFromCorners<false>(diag, corners.data(), corners.size(), buildForConvex, version);
}
bool BuildDiagonalsST(geo::span<int>& diag, const geo::span<const int>& indices,
                      const BufferProxy<const Point3>& vertices, bool buildForConvex,
                      TriangulationVersionType version) {
    return BuildFromIndices<false>(diag, indices, vertices, buildForConvex, version);
}
bool BuildDiagonalsST(geo::span<unsigned short>& diag, const geo::span<const int>& indices,
                      const BufferProxy<const Point3>& vertices, bool buildForConvex,
                      TriangulationVersionType version) {
    return BuildFromIndices<false>(diag, indices, vertices, buildForConvex, version);
}

// Whether the diagonals are const picks the form: this one leaves them as they are, the next may
// reorder or overwrite them.
void GetTriangles(unsigned short degree, geo::span<const unsigned short> diag,
                  geo::span<unsigned short> triangles) {
    TrianglesFromCopy(degree, diag, triangles);
}
void GetTriangles(unsigned short degree, geo::span<unsigned short> diag,
                  geo::span<unsigned short> triangles) {
    Triangles(degree, diag.data(), diag.size(), true, triangles);
}
void GetTriangles(int degree, geo::span<const int> diag, geo::span<int> triangles) {
    TrianglesFromCopy(degree, diag, triangles);
}
void GetTriangles(int degree, geo::span<int> diag, geo::span<int> triangles) {
    Triangles(degree, diag.data(), diag.size(), true, triangles);
}
void GetTriangles(std::size_t degree, geo::span<const std::size_t> diag, geo::span<std::size_t> triangles) {
    TrianglesFromCopy(degree, diag, triangles);
}
void GetTriangles(std::size_t degree, geo::span<std::size_t> diag, geo::span<std::size_t> triangles) {
    Triangles(degree, diag.data(), diag.size(), true, triangles);
}

// Gives the order GetTriangles works in; since that sorts for itself, calling this beforehand is
// not required.
void SortPolygonDiagonals(geo::span<int> diag) {
    SortPairs(diag.data(), diag.size());
}
void SortPolygonDiagonals(geo::span<std::size_t> diag) {
    SortPairs(diag.data(), diag.size());
}

} // namespace ZarnSDK
