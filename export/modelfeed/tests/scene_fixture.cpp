/*
 * Builds records in memory and runs a producer over them, so that tests can look up the resulting
 * objects by id. The producer gets plain pointers to the file info and the options, so the
 * SceneRecords must outlive the BuiltModel made from it. BuiltModel calls BeginProcess when it is
 * made and EndProcess when it goes; in between, File starts from the root id and Part from the
 * file's first child.
 */
#include "export/modelfeed/tests/scene_fixture.h"

#include <stdexcept>

namespace modelfeed_test {

// Vertex 0 is the hub and triangles + 1 rim vertices follow. Two triangles give vertices 0 to 3
// and the faces (0, 1, 2) and (0, 2, 3).
FRW::ZarnMeshData FanMesh(const FRW::WString& name, std::uint32_t triangles) {
    FRW::ZarnMeshData mesh;
    mesh.name = name;
    mesh.faceCount = triangles;
    mesh.vertices.push_back(Point3(0, 0, 0));
    for (std::uint32_t i = 0; i <= triangles; ++i)
        mesh.vertices.push_back(Point3(float(i), 1, 0));
    mesh.normals.assign(mesh.vertices.size(), Point3(0, 0, 1));
    for (std::uint32_t t = 0; t < triangles; ++t)
        mesh.faceVertexIndices.insert(mesh.faceVertexIndices.end(), {0, t + 1, t + 2});
    // With one normal per vertex, the vertex indices serve as normal indices too; the copy has to
    // come after the loop that fills them.
    mesh.faceNormalIndices = mesh.faceVertexIndices;
    return mesh;
}

// The reference stays valid while more meshes are added, because the list holds shared pointers
// and the record itself does not move.
FRW::ZarnMeshData& SceneRecords::AddMesh(FRW::ZarnMeshData mesh) {
    return *meshes.emplace_back(std::make_shared<FRW::ZarnMeshData>(std::move(mesh)));
}

FRW::ZarnNodeData& SceneRecords::AddNode(const FRW::WString& name, const FRW::WString& key,
                                         std::vector<FRW::WString> materialNames) {
    auto& node = *nodes.emplace_back(std::make_shared<FRW::ZarnNodeData>());
    node.name = name;
    node.objectKey = key;
    node.materialNames = std::move(materialNames);
    return node;
}

FRW::ZarnMaterialData& SceneRecords::AddMaterial(const FRW::WString& name, const FRW::WString& label) {
    auto& material = *materials.emplace_back(std::make_shared<FRW::ZarnMaterialData>());
    material.name = name;
    material.descriptiveName = label;
    // Nothing given unless a test sets it.
    material.diffuseColor = material.ambientColor = material.specularColor = {-1, -1, -1, 0};
    material.selfIllumColor = {-1, -1, -1, -1};
    material.shininess = -1;
    material.transparency = -1;
    return material;
}

FRW::QVXTextureMapData& SceneRecords::AddTexture(const FRW::WString& name, const FRW::WString& imagePath) {
    auto& map = *textureMaps.emplace_back(std::make_shared<FRW::QVXTextureMapData>());
    map.name = name;
    map.imagePath = imagePath;
    return map;
}

std::unique_ptr<QVX::ModelFeed> SceneRecords::MakeProducer() {
    return std::make_unique<QVX::ModelFeed>(meshes, solidBodies, nodes, materials, textureMaps,
                                            fileInfo.get(), &options);
}

BuiltModel::BuiltModel(SceneRecords& records) : producer(records.MakeProducer()) {
    producer->BeginProcess({}, nullptr, nullptr, nullptr);
}

BuiltModel::~BuiltModel() {
    producer->EndProcess();
}

QVX::IObject* BuiltModel::Find(const std::string& id) const {
    return producer->Load(QVX::UTF8String(id));
}

QVX::IFile& BuiltModel::File() const {
    return Get<QVX::IFile>(producer->RootObjectId().Id().ToStdString());
}

QVX::IPart& BuiltModel::Part() const {
    return Get<QVX::IPart>(File().ChildId(0).Id().ToStdString());
}

} // namespace modelfeed_test
