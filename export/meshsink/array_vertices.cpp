/*
 * Reads a mesh's vertices and indices out of the arrays they arrived in, singly, as interleaved
 * records or as full streams. Each vertex read maps the stream vertex to its array vertex through
 * ArrayVertex first. Interleave and Fill both go through Position and Normal, so the two routes
 * give the same numbers. Positions, normals and corners are read without a range check, so the
 * order and corner values must lie inside the arrays.
 */
#include "export/meshsink/array_vertices.h"

#include "platform/qvx/api/geometry_math.h"
#include "platform/qvx/api/string_util.h"

#include <cstring>

namespace QVX {

void ArrayVertices::Position(std::size_t i, float* xyz) const {
    std::memcpy(xyz, positions + 3 * std::size_t(ArrayVertex(i)), 12);
}

// As the intake converts a mesh normal: normalised in double precision, then rounded.
void ArrayVertices::Normal(std::size_t i, float* xyz) const {
    const float* n = normals + 3 * std::size_t(ArrayVertex(i));
    double x = n[0], y = n[1], z = n[2];
    MathUtil::Normalize(x, y, z);
    xyz[0] = NumericConverter::DoubleToFloat(x);
    xyz[1] = NumericConverter::DoubleToFloat(y);
    xyz[2] = NumericConverter::DoubleToFloat(z);
}

// Needs room for TexcoordsPerVertex() floats in `out`, one u, v pair per set.
void ArrayVertices::Texcoords(std::size_t i, float* out) const {
    const uint32_t v = ArrayVertex(i);
    for (std::size_t set = 0; set < uvs.size(); ++set, out += 2) {
        // Sets may be shorter than the position array: with a count of 10, vertex 12 gets (0, 0)
        // instead of a read past the end.
        if (v < uvCounts[set]) {
            std::memcpy(out, uvs[set] + 2 * std::size_t(v), 8);
        } else {
            out[0] = 0;
            out[1] = 0;
        }
    }
}

// The stride must be at least 24 + 8 bytes per set; anything beyond that in a record is left as it
// was.
void ArrayVertices::Interleave(std::size_t first, std::size_t count, std::size_t stride,
                               unsigned char* out) const {
    float values[3];
    for (std::size_t i = first; i < first + count; ++i, out += stride) {
        Position(i, values);
        std::memcpy(out, values, 12);
        Normal(i, values);
        std::memcpy(out + 12, values, 12);
        const uint32_t v = ArrayVertex(i);
        for (std::size_t set = 0; set < uvs.size(); ++set) {
            if (v < uvCounts[set])
                std::memcpy(out + 24 + 8 * set, uvs[set] + 2 * std::size_t(v), 8);
            else
                std::memset(out + 24 + 8 * set, 0, 8);
        }
    }
}

void ArrayVertices::Fill(std::vector<float>& positionValues, std::vector<float>& normalValues,
                         std::vector<float>& texcoordValues) const {
    positionValues.resize(3 * VertexCount());
    normalValues.resize(3 * VertexCount());
    texcoordValues.resize(TexcoordsPerVertex() * VertexCount());
    for (std::size_t i = 0; i < VertexCount(); ++i) {
        Position(i, positionValues.data() + 3 * i);
        Normal(i, normalValues.data() + 3 * i);
        if (!uvs.empty())
            Texcoords(i, texcoordValues.data() + TexcoordsPerVertex() * i);
    }
}

void ArrayIndices::Copy(std::size_t first, std::size_t n, uint32_t* out) const {
    // Without a map the corners already are the answer, so one block copy does.
    if (map.empty()) {
        std::memcpy(out, corners + first, n * sizeof(uint32_t));
        return;
    }
    // `first` counts corners, not triangles: if corners[first] is 7 and map[7] is 2, out[0]
    // becomes 2.
    for (std::size_t k = 0; k < n; ++k)
        out[k] = map[corners[first + k]];
}

} // namespace QVX
