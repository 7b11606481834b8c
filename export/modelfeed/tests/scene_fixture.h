#pragma once
// Shipped records built in code, and the producer over them.

#include "export/modelfeed/model_feed.h"
#include "export/modelfeed/producer_options.h"
#include "platform/qvx/api/model.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace modelfeed_test {

// A mesh of `triangles` triangles over a fan of vertices, with one normal per vertex and faceCount set.
FRW::ZarnMeshData FanMesh(const FRW::WString& name, std::uint32_t triangles);

struct SceneRecords {
    FRW::ZarnMeshList meshes;
    QVX::SolidBodyMap solidBodies;
    FRW::ZarnNodeList nodes;
    QVX::ZarnMaterialList materials;
    QVX::TextureMapList textureMaps;
    std::unique_ptr<FRW::ZarnFileInfoData> fileInfo;
    QVX::ZarnProducerOptions options;

    FRW::ZarnMeshData& AddMesh(FRW::ZarnMeshData mesh);
    FRW::ZarnNodeData& AddNode(const FRW::WString& name, const FRW::WString& key,
                               std::vector<FRW::WString> materialNames = {});
    FRW::ZarnMaterialData& AddMaterial(const FRW::WString& name, const FRW::WString& label = u"");
    FRW::QVXTextureMapData& AddTexture(const FRW::WString& name, const FRW::WString& imagePath = u"");

    std::unique_ptr<QVX::ModelFeed> MakeProducer();
};

// A producer that has built its model, with typed access to what it made.
struct BuiltModel {
    explicit BuiltModel(SceneRecords& records);
    ~BuiltModel();

    QVX::IObject* Find(const std::string& id) const;
    template <typename T>
    T& Get(const std::string& id) const {
        auto* object = dynamic_cast<T*>(Find(id));
        if (!object)
            throw std::runtime_error("no object " + id + " of the asked kind");
        return *object;
    }
    QVX::IFile& File() const;
    QVX::IPart& Part() const;

    std::unique_ptr<QVX::ModelFeed> producer;
};

} // namespace modelfeed_test
