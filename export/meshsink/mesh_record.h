#pragma once
// What the writer keeps of one consumed polygon mesh: its vertex streams, ready for the buffer, and
// the buffer views and glTF meshes already made from them.

#include "export/meshsink/array_vertices.h"
#include "platform/qvx/api/utf_strings.h"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QVX {

// Single-precision vertex arrays and 32-bit triangle indices of one primitive.
struct PrimitiveStreams {
    std::vector<float> positions; // x, y, z per vertex
    std::vector<float> normals;   // x, y, z per vertex; empty when the mesh has none at all
    std::vector<float> texcoords; // u, v of every texture vertex set per vertex; empty without UVs
    // When set, the three arrays above are empty and their values are read here.
    std::shared_ptr<ArrayVertices> arrayVertices;
    std::vector<uint32_t> indices;
    // When set, `indices` is empty and they are read here.
    std::shared_ptr<const ArrayIndices> arrayIndices;
    // Bounds of the stored positions, per axis.
    std::array<double, 3> lowerBounds{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                                      std::numeric_limits<double>::max()};
    std::array<double, 3> upperBounds{-std::numeric_limits<double>::max(),
                                      -std::numeric_limits<double>::max(),
                                      -std::numeric_limits<double>::max()};
    UTF8String styleId; // the render style whose material the primitive gets

    std::size_t VertexCount() const {
        return arrayVertices ? arrayVertices->VertexCount() : positions.size() / 3;
    }
    // Texture coordinate floats per vertex: two per texture vertex set.
    std::size_t TexcoordsPerVertex() const {
        if (arrayVertices)
            return VertexCount() ? arrayVertices->TexcoordsPerVertex() : 0;
        return VertexCount() ? texcoords.size() / VertexCount() : 0;
    }
    std::size_t IndexCount() const { return arrayIndices ? arrayIndices->count : indices.size(); }
    // The values of arrayVertices and arrayIndices in the streams' own arrays, for what changes or
    // compares them.
    void Materialize() {
        if (arrayVertices) {
            arrayVertices->Fill(positions, normals, texcoords);
            arrayVertices.reset();
        }
        if (arrayIndices) {
            indices.resize(arrayIndices->count);
            arrayIndices->Copy(0, arrayIndices->count, indices.data());
            arrayIndices.reset();
        }
    }
};

// An image of a .glb waiting to be placed into the binary buffer next to a mesh's data.
struct EmbeddedImage {
    std::string name;                         // the glTF image's name; the images of a name are found by it
    std::shared_ptr<const std::string> bytes; // the encoded file, shared by every image of the name
    int32_t kind = -1;                        // 1 PNG, 0 JPEG family, -1 other
};

// Accessors of one primitive's data, kept for the records that share it.
struct PrimitiveAccessors {
    int position = -1;
    int normal = -1;
    std::vector<int> texcoords;
    int indices = -1;
};

struct MeshRecord {
    bool doubleSided = true;
    std::string name; // UTF-8
    // glTF mesh index -> the material list it was built with.
    std::map<int, std::vector<int>> meshByMaterials;
    // Column-major 4 x 4 values; empty for no transform or the identity.
    std::vector<double> transformValues;
    std::vector<PrimitiveStreams> groupStreams; // one per render-style group; empty without groups
    // The whole mesh as one primitive. A single group is the whole mesh, vertex for vertex: its
    // data is then kept once, in the group, and wholeStreams holds no vertices.
    PrimitiveStreams wholeStreams;
    const PrimitiveStreams& Whole() const {
        return groupStreams.size() == 1 ? groupStreams.front() : wholeStreams;
    }
    // Buffer views, made once and shared by every glTF mesh built from the record.
    int vertexView = -1;      // the group streams' vertex records, or the whole streams' without groups
    int groupIndexView = -1;  // the groups' indices one after another
    int wholeIndexView = -1;  // the whole streams' indices
    int wholeVertexView = -1; // the whole streams' own vertex records, for a grouped record built whole
    std::vector<EmbeddedImage> pendingImages;

    // An earlier record with the same vertex and index data, byte for byte, as an object shown with
    // other materials gives: this record then keeps no data of its own (its streams hold only their
    // style ids), and its glTF meshes use the other record's buffer views and accessors.
    std::shared_ptr<MeshRecord> sameGeometry;
    // The accessors first made over this record's data, by primitive (-1 the whole mesh, else the
    // group's index), for the records of the same geometry.
    std::map<std::ptrdiff_t, PrimitiveAccessors> sharedAccessors;
    // Whose data the record's glTF meshes show.
    const MeshRecord& Geometry() const { return sameGeometry ? *sameGeometry : *this; }
};

// Whether the two records hold the same vertex and index data, byte for byte, in the same groups;
// style ids do not count.
bool SameGeometry(const MeshRecord& a, const MeshRecord& b);
// Bytes that records of the same geometry share: the sizes and bounds of their streams and a
// sample of their values. Records of other geometry mostly differ in it.
std::string GeometryDigest(const MeshRecord& record);
// Makes `record` use `owner`'s data: its streams keep their style ids and nothing else.
void ShareGeometry(MeshRecord& record, const std::shared_ptr<MeshRecord>& owner);

} // namespace QVX
