/*
 * Turns the host's flat arrays into per-polygon corner lists, and turns those lists back into
 * arrays or into the polygons the UV mesh is built on. The import checks sizes, ids and
 * coordinates first and fills the object only afterwards, so the filling helpers index without
 * tests of their own. The export functions work on the stored lists and guard against ids outside
 * the coordinate arrays where they look coordinates up.
 */
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/meshio/CMeshIO.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace NOMD {

namespace {

// Whole triples of finite numbers within the limit; else the words for the first that is not.
bool UsableCoords(const std::vector<double>& coords, const char* name, std::string& problem) {
    // The loop below reads three numbers at a time, so an incomplete last triple has to be refused
    // before it.
    if (coords.size() % 3 != 0) {
        problem =
            std::string(name) + " holds " + std::to_string(coords.size()) + " numbers, not whole triples";
        return false;
    }
    for (std::size_t i = 0; i < coords.size(); i += 3) {
        problem = CMeshIO::CoordinateProblem(name, i / 3, CVector3(coords[i], coords[i + 1], coords[i + 2]));
        if (!problem.empty())
            return false;
    }
    return true;
}

// Every id at least 0 and below n; else the words for the first that is not.
bool IDsBelow(const std::vector<int>& ids, std::size_t n, const char* name, std::string& problem) {
    // The sign is tested before the conversion to an unsigned type. With n = 0 any id is refused,
    // while an empty id list passes.
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] < 0 || std::size_t(ids[i]) >= n) {
            problem = std::string(name) + "[" + std::to_string(i) + "] is " + std::to_string(ids[i]) +
                      ", not an id below " + std::to_string(n);
            return false;
        }
    return true;
}

// Relies on a length already checked to be a multiple of three; a remainder would be dropped by
// the division.
std::vector<CVector3> Triples(const std::vector<double>& coords) {
    std::vector<CVector3> out(coords.size() / 3);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = CVector3(coords[3 * i], coords[3 * i + 1], coords[3 * i + 2]);
    return out;
}

// The next polygon's corners from a running offset into the id list.
void TakeCorners(CMeshIO::IDs& corners, const std::vector<int>& ids, std::size_t& offset, int n) {
    // The offset is left at the start of the next polygon, so calls must follow polygon order. The
    // caller has matched the corner total with the id count, which keeps the reads inside the
    // list.
    corners.Resize(unsigned(n), 0);
    for (int k = 0; k < n; ++k)
        corners[unsigned(k)] = unsigned(ids[offset++]);
}

} // namespace

int CMeshIO::SetFromArrays(const std::vector<int>& sizes, const std::vector<int>& xyzIDs,
                           const std::vector<double>& xyz, const std::vector<int>& uvwIDs,
                           const std::vector<double>& uvw, const std::vector<int>& unmapped) {
    // All of it is checked before anything changes.
    const std::size_t polyNB = sizes.size();
    std::string problem;
    // Refusing changes nothing but ReadProblem; the mesh data of the previous import stays.
    const auto refuse = [&](int code) {
        ReadProblem = problem;
        return code;
    };
    // Summed in 64 bits so that many large int sizes cannot wrap round to a matching count.
    // Negative sizes are refused before the cast, which would make them huge.
    std::uint64_t corners = 0;
    for (std::size_t p = 0; p < polyNB; ++p) {
        if (sizes[p] < 0) {
            problem = "PolySizes[" + std::to_string(p) + "] is " + std::to_string(sizes[p]);
            return refuse(kPolygonListError);
        }
        corners += std::uint64_t(sizes[p]);
    }
    if (polyNB == 0) {
        problem = "there is no polygon";
        return refuse(kPolygonListError);
    }
    if (corners != xyzIDs.size()) {
        problem = "the polygons have " + std::to_string(corners) + " corners, PolyXYZIDs " +
                  std::to_string(xyzIDs.size()) + " ids";
        return refuse(kPolygonListError);
    }
    if (!UsableCoords(xyz, "CoordsXYZ position", problem) ||
        !IDsBelow(xyzIDs, xyz.size() / 3, "PolyXYZIDs", problem))
        return refuse(kPolygonListError);
    // This must precede the marking below, which uses the ids as indexes. An id listed twice just
    // sets the same mark again.
    if (!IDsBelow(unmapped, polyNB, "UnmappedPolyIDs", problem))
        return refuse(kTextureListError);
    std::vector<char> isUnmapped(polyNB, 0);
    for (const int p : unmapped)
        isUnmapped[std::size_t(p)] = 1;
    // With sizes {4, 3, 3} and polygon 1 unmapped, the position list needs 10 ids but the texture
    // list only 7.
    std::uint64_t mappedCorners = 0;
    for (std::size_t p = 0; p < polyNB; ++p)
        if (!isUnmapped[p])
            mappedCorners += std::uint64_t(sizes[p]);
    if (mappedCorners != uvwIDs.size()) {
        problem = "the mapped polygons have " + std::to_string(mappedCorners) + " corners, PolyUVWIDs " +
                  std::to_string(uvwIDs.size()) + " ids";
        return refuse(kTextureListError);
    }
    if (!UsableCoords(uvw, "CoordsUVW texture coordinate", problem) ||
        !IDsBelow(uvwIDs, uvw.size() / 3, "PolyUVWIDs", problem))
        return refuse(kTextureListError);

    // No refusal follows from here on. Clear also empties ReadProblem, so a successful import
    // leaves no old message.
    Clear();
    PolyXYZIDs.resize(polyNB);
    PolyUVWIDs.resize(polyNB);
    // Two offsets are needed because unmapped polygons use up position ids but no texture ids.
    // Their texture polygon stays empty, which keeps polygon indexes equal in both lists.
    std::size_t xyzOffset = 0, uvwOffset = 0;
    for (std::size_t p = 0; p < polyNB; ++p) {
        TakeCorners(PolyXYZIDs[p], xyzIDs, xyzOffset, sizes[p]);
        if (!isUnmapped[p])
            TakeCorners(PolyUVWIDs[p], uvwIDs, uvwOffset, sizes[p]);
    }
    XYZCoords = Triples(xyz);
    UVWCoords = Triples(uvw);
    return 0;
}

// Splits texture ids that are used with several positions. With 8 texture coordinates, if id 5 is
// met first with position 2 and later with position 9, it stays 5 for position 2 and becomes 8 for
// position 9; every later corner pairing 5 with 9 gets 8 again. Texture ids never met with a
// position keep a default position.
bool CMeshIO::GetUVMeshPolygons(std::vector<CVector3>& positions, std::vector<IDs>& polygons) const {
    const std::size_t uvNB = UVWCoords.size();
    positions.assign(uvNB, CVector3());
    polygons.clear();
    const bool paired = PolyXYZIDs.size() == PolyUVWIDs.size();
    // The position each texture id was first met with, and the extra vertices of its other ones.
    std::vector<unsigned> owner(uvNB, kNoID);
    std::unordered_map<std::uint64_t, unsigned> extra;
    for (std::size_t p = 0; p < PolyUVWIDs.size(); ++p) {
        const IDs& uv = PolyUVWIDs[p];
        // Corners can only be paired by index when both lists have the same polygons and this
        // polygon has equal corner counts.
        if (!paired || PolyXYZIDs[p].size() != uv.size())
            continue;
        for (unsigned k = 0; k < uv.size(); ++k) {
            const unsigned t = uv[k], x = PolyXYZIDs[p][k];
            // A corner with an id outside either coordinate array is passed over and keeps its
            // texture id.
            if (t >= uvNB || x >= XYZCoords.size())
                continue;
            if (owner[t] == kNoID) {
                owner[t] = x;
                positions[t] = XYZCoords[x];
            } else if (owner[t] != x) {
                // The key holds the texture id in the upper 32 bits and the position id in the
                // lower, so distinct pairs cannot collide. The proposed id is the next free index
                // of positions, and the position is appended only if the pair is new, which keeps
                // ids and array in step.
                const auto [it, added] =
                    extra.try_emplace(std::uint64_t(t) << 32 | x, unsigned(positions.size()));
                if (added)
                    positions.push_back(XYZCoords[x]);
                // The texture polygons become the UV mesh's from here on.
                if (polygons.empty())
                    polygons = PolyUVWIDs;
                // Only the copy is changed; uv still refers to the stored polygons, so later
                // corners are compared by their original texture ids.
                polygons[p][k] = it->second;
            }
        }
    }
    return !polygons.empty();
}

void CMeshIO::GetUVWArrays(std::vector<int>& sizes, std::vector<int>& ids,
                           std::vector<double>& coords) const {
    sizes.resize(PolyUVWIDs.size());
    std::size_t corners = 0;
    for (std::size_t p = 0; p < PolyUVWIDs.size(); ++p) {
        sizes[p] = int(PolyUVWIDs[p].size());
        corners += PolyUVWIDs[p].size();
    }
    ids.resize(corners);
    std::size_t c = 0;
    for (const IDs& polygon : PolyUVWIDs)
        for (unsigned k = 0; k < polygon.size(); ++k)
            ids[c++] = int(polygon[k]);
    coords.resize(3 * UVWCoords.size());
    for (std::size_t i = 0; i < UVWCoords.size(); ++i) {
        coords[3 * i] = UVWCoords[i].x;
        coords[3 * i + 1] = UVWCoords[i].y;
        coords[3 * i + 2] = UVWCoords[i].z;
    }
}

// Checks run while writing, so a failure inside the loop leaves out partly filled, whereas
// differing polygon counts leave it untouched. Imported ids that no corner uses stay at zero, and
// where several corners share one, the last corner visited decides its value.
int CMeshIO::GetUVWByImportedIDs(std::vector<double>& out, const std::vector<IDs>& imported,
                                 std::size_t n) const {
    if (imported.size() != PolyUVWIDs.size())
        return kTextureListError;
    out.assign(3 * n, 0.0);
    for (std::size_t p = 0; p < imported.size(); ++p) {
        if (imported[p].size() != PolyUVWIDs[p].size())
            return kPolygonListError;
        for (unsigned k = 0; k < imported[p].size(); ++k) {
            const unsigned c = imported[p][k];
            if (c >= n)
                return kTextureCoordsError;
            const unsigned v = PolyUVWIDs[p][k];
            // Tested separately from the imported id, since v indexes this object's own
            // coordinates and n says nothing about their number.
            if (v >= UVWCoords.size())
                return kTextureListError;
            out[3 * std::size_t(c)] = UVWCoords[v].x;
            out[3 * std::size_t(c) + 1] = UVWCoords[v].y;
            out[3 * std::size_t(c) + 2] = UVWCoords[v].z;
        }
    }
    return 0;
}

} // namespace NOMD
