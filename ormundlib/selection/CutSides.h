#pragma once
// The sides of an island as a cut sees them, the pieces the cut leaves, and shortest paths along the
// sides of a piece: what the disk completion and the cone cuts share. Fill-in polygons are holes,
// part of no piece. Island SubIDs.

#include "ormundlib/islands/CSubMesh.h"

#include <array>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

namespace NOMD {

class CTriUV;

inline constexpr double kFarAway = std::numeric_limits<double>::max();

enum class ESide : char {
    kNone,     // no real triangle of the island on it (inside a fill-in)
    kInterior, // between two polygons of the island: the cut may run along it
    kInside,   // inside one polygon (a diagonal of its triangulation)
    kBorder,   // a frontier, a hole's rim, a side shared with triangles outside the island
};

struct SCutSides {
    std::vector<ESide> kind;                    // per edge
    std::vector<std::array<unsigned, 2>> polys; // interior and inside sides: the polygons of their triangles
    std::vector<std::array<unsigned, 2>> tris;  // the same, their triangles (SubIDs)
    std::vector<char> cut;                      // interior sides of the cut
    std::vector<unsigned> piece;                // per polygon, kNoID for fill-ins
    unsigned pieceNB = 0;
};

// The root of x in a union-find forest, the path halved on the way.
unsigned FindRoot(std::vector<unsigned>& parent, unsigned x);

// A triangle of the island that is no fill-in, with its SubID and its polygon's SubID.
bool IsRealTri(const CSubMesh& island, const CTriUV& tri, unsigned& sub, unsigned& poly);

// The kinds of the sides, the cut's interior sides, and the pieces: polygons joined across the
// interior sides the cut leaves.
SCutSides MapCutSides(const CSubMesh& island, const CSubMesh::IDs& cuts);

// Per vertex, 2 pi less the angles of the pieces' triangles round it: positive at a cone, negative
// at a saddle.
std::vector<double> AngleDefects(const CSubMesh& island, const SCutSides& sides);

// Shortest 3D paths along the interior sides of one piece that are not cut, from sources added as
// they come: each new source only lowers the distances, so a tree grown path by path costs little
// more than one search. Reads the cut of the sides as it stands at each search.
class CSidePaths {
public:
    CSidePaths(const CSubMesh& island, const SCutSides& sides);

    // Forgets the distances of the last search.
    void Reset();
    void AddSource(unsigned vert);
    // Relaxes from the sources added since the last call; with stop, until the first vertex for which
    // it holds is settled, which is returned (kNoID when none is reached).
    unsigned Grow(unsigned piece, const std::vector<char>* stop = nullptr);

    // Among the vertices marked in among when given and one of them is reached.
    unsigned Farthest(const std::vector<char>* among = nullptr) const;
    double Distance(unsigned vert) const { return dist[vert]; }
    // The sides from the vertex back to a source, appended.
    void PathBack(unsigned vert, CSubMesh::IDs& out) const;
    unsigned End(unsigned side, unsigned which) const { return ends[side][which]; }
    double Length(unsigned side) const { return length[side]; }
    // The interior sides at the vertex.
    const unsigned* SidesBegin(unsigned vert) const { return adjacent.data() + start[vert]; }
    const unsigned* SidesEnd(unsigned vert) const { return adjacent.data() + start[vert + 1]; }

private:
    using Entry = std::pair<double, unsigned>;
    const SCutSides& sides;
    std::vector<std::array<unsigned, 2>> ends;
    std::vector<double> length;
    std::vector<unsigned> start, adjacent;
    std::vector<double> dist;
    std::vector<unsigned> via;
    std::vector<unsigned> reached;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
};

} // namespace NOMD
