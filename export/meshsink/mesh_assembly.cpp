// glTF meshes from mesh records: the materials of an occurrence, reuse of a mesh built with the
// same materials, and the vertex and index data, written once per record into the one buffer. A
// record that shares another's geometry builds its meshes over that record's views and accessors.

#include "export/meshsink/consumer_impl.h"
#include "platform/qvx/api/string_util.h"

namespace QVX {

namespace {

struct PrimitiveDesc {
    int indicesAccessor = -1;
    int positionAccessor = -1;
    int normalAccessor = -1;
    std::vector<int> texcoordAccessors;
    int material = -1;
};

// Bytes of one interleaved vertex record of the record's streams.
std::size_t VertexStride(const MeshRecord& record) {
    for (const auto& group : record.groupStreams)
        if (group.VertexCount() > 0)
            return BinaryBuffer::VertexStride(group);
    return BinaryBuffer::VertexStride(record.Whole());
}

int AddBufferView(tinygltf::Model& model, std::size_t byteLength, int target, std::size_t byteOffset,
                  std::size_t byteStride) {
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteLength = byteLength;
    view.byteOffset = byteOffset;
    view.byteStride = byteStride;
    view.target = target;
    model.bufferViews.push_back(std::move(view));
    return NumericConverter::SizeToInt(model.bufferViews.size() - 1);
}

using RecordPtr = std::shared_ptr<MeshRecord>;

// The record whose data the record's glTF meshes show.
const RecordPtr& GeometryOf(const RecordPtr& record) {
    return record->sameGeometry ? record->sameGeometry : record;
}

// The streams as a buffer block, which keeps their record alive.
std::shared_ptr<const PrimitiveStreams> Share(const RecordPtr& record, const PrimitiveStreams& streams) {
    return {record, &streams};
}

// Appends the blocks that `append` puts at the end of the buffer as one new buffer view.
template <typename Append>
int AddBlockView(GltfDocument& document, int target, std::size_t stride, Append append) {
    const std::size_t base = document.buffer.Size();
    append(document.buffer);
    return AddBufferView(document.model, document.buffer.Size() - base, target, base, stride);
}

// The group streams' vertex records one group after another, or the whole streams' without groups.
int VertexView(GltfDocument& document, const RecordPtr& record) {
    if (record->vertexView == -1) {
        record->vertexView =
            AddBlockView(document, TINYGLTF_TARGET_ARRAY_BUFFER, VertexStride(*record), [&](BinaryBuffer& b) {
                if (record->groupStreams.empty())
                    b.AppendVertexRecords(Share(record, record->wholeStreams));
                for (const auto& group : record->groupStreams)
                    b.AppendVertexRecords(Share(record, group));
            });
    }
    return record->vertexView;
}

// A grouped record's whole streams number their vertices apart from the groups': built as one
// primitive, such a record needs their vertex records too.
int WholeVertexView(GltfDocument& document, const RecordPtr& record) {
    if (record->groupStreams.size() < 2)
        return VertexView(document, record);
    if (record->wholeVertexView == -1)
        record->wholeVertexView =
            AddBlockView(document, TINYGLTF_TARGET_ARRAY_BUFFER, VertexStride(*record), [&](BinaryBuffer& b) {
                b.AppendVertexRecords(Share(record, record->wholeStreams));
            });
    return record->wholeVertexView;
}

int WholeIndexView(GltfDocument& document, const RecordPtr& record) {
    if (record->wholeIndexView == -1)
        record->wholeIndexView =
            AddBlockView(document, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER, 0,
                         [&](BinaryBuffer& b) { b.AppendIndices(Share(record, record->Whole())); });
    return record->wholeIndexView;
}

int GroupIndexView(GltfDocument& document, const RecordPtr& record) {
    if (record->groupStreams.size() == 1)
        return WholeIndexView(document, record);
    if (record->groupIndexView == -1)
        record->groupIndexView =
            AddBlockView(document, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER, 0, [&](BinaryBuffer& b) {
                for (const auto& group : record->groupStreams)
                    b.AppendIndices(Share(record, group));
            });
    return record->groupIndexView;
}

// The texture coordinate accessors of every texture vertex set.
void AddTexcoordAccessors(GltfDocument& document, int view, const PrimitiveStreams& s, std::size_t offset,
                          PrimitiveDesc& desc) {
    for (std::size_t set = 0; 2 * set < s.TexcoordsPerVertex(); ++set)
        desc.texcoordAccessors.push_back(AddAccessor(document.model, TINYGLTF_COMPONENT_TYPE_FLOAT, view,
                                                     TINYGLTF_TYPE_VEC2, s.VertexCount(),
                                                     offset + 24 + 8 * set));
}

void AddAttributeAccessors(GltfDocument& document, int view, const PrimitiveStreams& s, std::size_t offset,
                           PrimitiveDesc& desc) {
    tinygltf::Model& model = document.model;
    const std::size_t count = s.VertexCount();
    desc.positionAccessor = AddAccessor(model, TINYGLTF_COMPONENT_TYPE_FLOAT, view, TINYGLTF_TYPE_VEC3, count,
                                        {s.lowerBounds.begin(), s.lowerBounds.end()},
                                        {s.upperBounds.begin(), s.upperBounds.end()}, offset);
    desc.normalAccessor =
        AddAccessor(model, TINYGLTF_COMPONENT_TYPE_FLOAT, view, TINYGLTF_TYPE_VEC3, count, offset + 12);
    // The coordinates stay in the vertex records either way; only textured materials read them.
    if (MaterialUsesTextures(model, desc.material))
        AddTexcoordAccessors(document, view, s, offset, desc);
}

tinygltf::Primitive MakePrimitive(const PrimitiveDesc& desc) {
    tinygltf::Primitive primitive;
    primitive.attributes["POSITION"] = desc.positionAccessor;
    primitive.attributes["NORMAL"] = desc.normalAccessor;
    for (std::size_t set = 0; set < desc.texcoordAccessors.size(); ++set)
        primitive.attributes["TEXCOORD_" + std::to_string(set)] = desc.texcoordAccessors[set];
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.indices = desc.indicesAccessor;
    primitive.material = desc.material;
    return primitive;
}

// The attribute and index accessors of one primitive over the geometry's data, made by `make`. A
// record that shares another's geometry takes those made first over it, and texture coordinate
// accessors too once a textured material needs them; the first ones made are kept for that.
template <typename Make>
void PrimitiveAccessorsFor(GltfDocument& document, const RecordPtr& record, std::ptrdiff_t primitive,
                           int view, const PrimitiveStreams& streams, std::size_t offset, PrimitiveDesc& desc,
                           Make make) {
    MeshRecord& geometry = *GeometryOf(record);
    const bool textured = MaterialUsesTextures(document.model, desc.material);
    const auto kept = geometry.sharedAccessors.find(primitive);
    if (record->sameGeometry && kept != geometry.sharedAccessors.end()) {
        PrimitiveAccessors& shared = kept->second;
        if (textured && shared.texcoords.empty()) {
            AddTexcoordAccessors(document, view, streams, offset, desc);
            shared.texcoords = desc.texcoordAccessors;
        }
        desc.positionAccessor = shared.position;
        desc.normalAccessor = shared.normal;
        desc.texcoordAccessors = textured ? shared.texcoords : std::vector<int>();
        desc.indicesAccessor = shared.indices;
        return;
    }
    make(desc);
    if (kept == geometry.sharedAccessors.end())
        geometry.sharedAccessors.emplace(primitive,
                                         PrimitiveAccessors{desc.positionAccessor, desc.normalAccessor,
                                                            desc.texcoordAccessors, desc.indicesAccessor});
}

// The whole mesh as one primitive.
std::vector<PrimitiveDesc> WriteWholePrimitive(GltfDocument& document, const RecordPtr& record,
                                               int material) {
    const RecordPtr& geometry = GeometryOf(record);
    const PrimitiveStreams& whole = geometry->Whole();
    PrimitiveDesc desc;
    desc.material = material;
    const int vertexView = WholeVertexView(document, geometry);
    PrimitiveAccessorsFor(document, record, -1, vertexView, whole, 0, desc, [&](PrimitiveDesc& d) {
        AddAttributeAccessors(document, vertexView, whole, 0, d);
        d.indicesAccessor =
            AddAccessor(document.model, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                        WholeIndexView(document, geometry), TINYGLTF_TYPE_SCALAR, whole.IndexCount(), 0);
    });
    return {desc};
}

// One primitive per style group that has triangles, material i for group i.
std::vector<PrimitiveDesc> WriteGroupedPrimitives(GltfDocument& document, const RecordPtr& record,
                                                  const std::vector<int>& materials) {
    const RecordPtr& geometry = GeometryOf(record);
    const int vertexView = VertexView(document, geometry);
    const int indexView = GroupIndexView(document, geometry);
    const std::size_t stride = VertexStride(*geometry);
    std::vector<PrimitiveDesc> descs;
    std::size_t vertexOffset = 0, indexOffset = 0;
    for (std::size_t i = 0; i < geometry->groupStreams.size(); ++i) {
        const PrimitiveStreams& group = geometry->groupStreams[i];
        if (group.IndexCount() > 0) {
            PrimitiveDesc desc;
            desc.material = materials[i];
            PrimitiveAccessorsFor(document, record, std::ptrdiff_t(i), vertexView, group, vertexOffset, desc,
                                  [&](PrimitiveDesc& d) {
                                      AddAttributeAccessors(document, vertexView, group, vertexOffset, d);
                                      d.indicesAccessor = AddAccessor(
                                          document.model, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, indexView,
                                          TINYGLTF_TYPE_SCALAR, group.IndexCount(), indexOffset);
                                  });
            descs.push_back(std::move(desc));
        }
        vertexOffset += group.VertexCount() * stride;
        indexOffset += group.IndexCount() * 4;
    }
    return descs;
}

} // namespace

void EmbedPendingImages(GltfDocument& document, std::vector<EmbeddedImage>& pending) {
    for (EmbeddedImage& image : pending) {
        if (!image.bytes || image.bytes->empty())
            continue; // nothing to place; the writer leaves such images out
        auto [placed, added] = document.embeddedImageViews.try_emplace(image.name, -1);
        if (added) {
            const std::size_t size = image.bytes->size();
            const std::size_t offset = document.buffer.AppendBytes(image.bytes, size - size % 4 + 4);
            placed->second = AddBufferView(document.model, size, 0, offset, 0);
        }
        for (auto& gltfImage : document.model.images)
            if (gltfImage.name == image.name)
                gltfImage.bufferView = placed->second;
    }
    pending.clear();
}

int GLTFConsumerImpl::BuildGltfMesh(const UTF8String& meshId, const IdSet& occurrencePath,
                                    const LinearMap& remainder) {
    const auto found = document.meshRecords.find(meshId);
    // A record without triangles makes no mesh, and converts no material that nothing would show.
    if (found == document.meshRecords.end() || !found->second ||
        found->second->Geometry().Whole().IndexCount() == 0)
        return -1;
    // The buffer keeps a baked copy alive while it refers to it.
    const RecordPtr shared = remainder.IsIdentity() ? found->second : BakeIntoCopy(*found->second, remainder);
    MeshRecord& record = *shared;

    const NetStylesInfo info = NetAttributeUtil::ComputeNetStyles(topContainer, occurrencePath,
                                                                  occurrenceStyleOverrides, objectsById);
    const UTF8String firstNetStyle = info.styles.IsEmpty() ? UTF8String() : info.styles[0];
    auto material = [&](const UTF8String& style) {
        return MaterialForStyle(style, record.doubleSided, record);
    };
    enum class Build { Whole, Grouped } build = Build::Whole;
    std::vector<int> materials;
    if (NetAttributeUtil::NetStylesPriorityHigherThanBodyLevel(info)) {
        materials = {material(firstNetStyle)};
    } else if (!record.groupStreams.empty()) {
        build = Build::Grouped;
        for (const auto& group : record.groupStreams)
            materials.push_back(material(group.styleId));
    } else {
        const UTF8String& own = record.wholeStreams.styleId;
        materials = {material(own.IsEmpty() ? firstNetStyle : own)};
    }
    if (const int existing = FindMeshForMaterials(materials, &record); existing != -1)
        return existing;

    const std::vector<PrimitiveDesc> descs = build == Build::Whole
                                                 ? WriteWholePrimitive(document, shared, materials.front())
                                                 : WriteGroupedPrimitives(document, shared, materials);
    EmbedPendingImages(document, record.pendingImages);
    tinygltf::Mesh mesh;
    mesh.name = record.name;
    for (const auto& desc : descs)
        mesh.primitives.push_back(MakePrimitive(desc));
    document.model.meshes.push_back(std::move(mesh));
    const int index = NumericConverter::SizeToInt(document.model.meshes.size() - 1);
    record.meshByMaterials[index] = materials;
    return index;
}

int GLTFConsumerImpl::MaterialForStyle(const UTF8String& styleId, bool doubleSided, MeshRecord& record) {
    const int index = MaterialIndexForStyle(styleId, record);
    if (index >= 0 && std::size_t(index) < document.model.materials.size())
        document.model.materials[std::size_t(index)].doubleSided = doubleSided;
    return index;
}

} // namespace QVX
