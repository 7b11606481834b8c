// The STL reader: ASCII or binary, told apart by the size a binary file of its announced count has, so
// that a binary header starting with "solid" is read as binary. Corners of exactly equal positions are
// welded after reading, by one sort of all corners.

#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/meshio/MeshFileText.h"
#include "ormundlib/util/CEx.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace NOMD {

using namespace MeshFile;

namespace {

constexpr std::size_t kHeaderBytes = 84;
constexpr std::size_t kTriangleBytes = 50;

struct SCorner {
    CVector3 position;
    unsigned poly;
    unsigned corner;
};

// Lexicographic on (x, y, z); positions are finite.
bool Greater(const CVector3& a, const CVector3& b) {
    if (a.x != b.x)
        return a.x > b.x;
    if (a.y != b.y)
        return a.y > b.y;
    return a.z > b.z;
}

// The corner's position is finite and within the engine's limit (corner counted from 1).
void CheckFinite(const CVector3& p, std::size_t corner) {
    const std::string problem = CMeshIO::CoordinateProblem("STL vertex", corner, p);
    if (!problem.empty())
        throw CEx("A vertex has a coordinate the engine cannot use: " + problem + ".");
}

std::int32_t AnnouncedCount(const std::string& bytes) {
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
        n = n << 8 | static_cast<unsigned char>(bytes[80 + std::size_t(i)]);
    return std::int32_t(n);
}

// A binary file holds its header and exactly the triangles it announces (none for a count below 1).
bool IsBinary(const std::string& bytes) {
    if (bytes.size() < kHeaderBytes)
        return false;
    const std::int32_t n = AnnouncedCount(bytes);
    const std::uint64_t triangles = n < 1 ? 0 : std::uint64_t(n);
    return bytes.size() - kHeaderBytes == kTriangleBytes * triangles;
}

float LittleFloat(const char* p) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = u << 8 | static_cast<unsigned char>(p[i]);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

void ReadBinary(const std::string& bytes, std::vector<SCorner>& corners) {
    const std::int32_t announced = AnnouncedCount(bytes);
    const unsigned n = announced < 1 ? 0 : unsigned(announced);
    corners.reserve(3 * std::size_t(n));
    for (unsigned t = 0; t < n; ++t) {
        // The facet normal (12 bytes) is not used; the 2 attribute bytes are skipped.
        const char* p = bytes.data() + kHeaderBytes + kTriangleBytes * t + 12;
        for (unsigned c = 0; c < 3; ++c, p += 12) {
            const CVector3 v(LittleFloat(p), LittleFloat(p + 4), LittleFloat(p + 8));
            CheckFinite(v, corners.size() + 1);
            corners.push_back({v, t, c});
        }
    }
}

// The pieces of a line between runs of white space.
void Pieces(std::string_view line, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t i = 0;
    for (std::string_view piece; !(piece = NextToken(line, i)).empty();)
        out.push_back(piece);
}

// A coordinate as the standard conversion reads it: the number the piece starts with, 0 without.
double Coordinate(std::string_view piece) {
    const char* p = piece.data();
    double v = 0;
    if (!ScanDouble(p, p + piece.size(), v))
        return 0;
    return v;
}

void ReadAscii(const std::string& text, std::vector<SCorner>& corners, unsigned& triangles) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    const auto nextLine = [&](std::string_view& line) {
        if (at >= text.size())
            return false;
        line = NextLine(text, at);
        return true;
    };
    std::string_view line;
    // Blank lines before the first are passed over.
    while (pieces.empty() && nextLine(line))
        Pieces(line, pieces);
    if (pieces.empty() || pieces[0] != "solid")
        throw CEx("File should begin with solid [name].");
    unsigned cornerNB = 0;
    while (nextLine(line)) {
        Pieces(line, pieces);
        if (pieces.empty())
            continue;
        if (pieces.size() == 1) {
            if (pieces[0] == "endloop") {
                if (cornerNB != 3)
                    throw CEx("A triangle should have 3 vertices.");
                ++triangles;
                cornerNB = 0;
            }
            continue;
        }
        if (pieces[0] == "outer" && pieces[1] == "loop") {
            // The corners of an unfinished loop are dropped with it.
            corners.resize(corners.size() - cornerNB);
            cornerNB = 0;
        } else if (pieces[0] == "vertex") {
            if (pieces.size() != 4)
                throw CEx("A vertex should have 3 coordinates.");
            const CVector3 v(Coordinate(pieces[1]), Coordinate(pieces[2]), Coordinate(pieces[3]));
            CheckFinite(v, corners.size() + 1);
            if (cornerNB == 3)
                throw CEx("A triangle should have 3 vertices.");
            corners.push_back({v, triangles, cornerNB++});
        } else if (pieces[0] == "endsolid") {
            break;
        }
    }
    corners.resize(corners.size() - cornerNB);
}

} // namespace

int CMeshIO::ReadStlFile(const std::string& path) {
    std::string bytes;
    if (!ReadWhole(path, bytes)) {
        Clear();
        return kFileNotFound;
    }
    return ReadStlBytes(bytes);
}

int CMeshIO::ReadStlBytes(const std::string& bytes) {
    Clear();
    std::vector<SCorner> corners;
    unsigned triangles = 0;
    if (IsBinary(bytes)) {
        ReadBinary(bytes, corners);
        triangles = unsigned(corners.size() / 3);
    } else if (const std::size_t text = bytes.find_first_not_of(" \t\r\n");
               text != std::string::npos && bytes.compare(text, 5, "solid") == 0) {
        ReadAscii(bytes, corners, triangles);
    } else if (bytes.size() >= kHeaderBytes) {
        throw CEx("The binary STL file's size does not match its triangle count: it holds " +
                  std::to_string(bytes.size()) + " bytes, where " + std::to_string(AnnouncedCount(bytes)) +
                  " triangles take " +
                  std::to_string(kHeaderBytes +
                                 kTriangleBytes * std::uint64_t(std::max(AnnouncedCount(bytes), 0))) +
                  ".");
    } else {
        throw CEx("The STL file is too short for a binary header and does not begin with solid.");
    }

    PolyXYZIDs.resize(triangles);
    for (IDs& p : PolyXYZIDs)
        p.Resize(3, 0);
    std::sort(corners.begin(), corners.end(),
              [](const SCorner& a, const SCorner& b) { return Greater(a.position, b.position); });
    for (const SCorner& c : corners) {
        if (XYZCoords.empty() || !(XYZCoords.back() == c.position))
            XYZCoords.push_back(c.position);
        PolyXYZIDs[c.poly][c.corner] = unsigned(XYZCoords.size() - 1);
    }
    SetUVWFromXYZ();
    return 0;
}

} // namespace NOMD
