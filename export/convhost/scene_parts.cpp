#include "export/convhost/scene_parts.h"

#include "export/convhost/iges_writer_module.h"
#include "export/meshsink/gltf_consumer.h"
#include "export/modelfeed/model_feed.h"

namespace Convhost {

namespace {

// What the producer borrows for the run: a copy of the file info and its options.
struct ProducerInputs {
    explicit ProducerInputs(const FRW::ZarnFileInfoData& info) : fileInfo(info) {}
    FRW::ZarnFileInfoData fileInfo;
    QVX::ZarnProducerOptions options;
};

// The producer over the scene, owning what it borrows; the inputs go after the producer.
class SceneProducer : private ProducerInputs, public QVX::ModelFeed {
public:
    SceneProducer(const FRW::ShippedScene& scene, const ProducerSettings& settings)
        : ProducerInputs(scene.fileInfo), ModelFeed(scene.meshes, scene.solidBodies, scene.nodes,
                                                    scene.materials, scene.textureMaps, &fileInfo, &options) {
        options.SetUnitType(settings.unit);
        options.SetWantYUpAxis(settings.wantYUpAxis);
        SetUvOriginType(settings.uvOrigin);
    }
};

} // namespace

std::unique_ptr<QVX::IProducer> SceneParts::MakeProducer(const ProducerSettings& settings) {
    return std::make_unique<SceneProducer>(m_scene, settings);
}

std::unique_ptr<QVX::IConsumer> SceneParts::MakeGltfConsumer(const QVX::UTF16String& outputPath) {
    // The consumer takes what it needs from its options when it is made.
    const QVX::GLTFConsumerOptions options;
    return std::make_unique<QVX::GLTFConsumer>(outputPath, &options);
}

std::unique_ptr<QVX::IConsumer> SceneParts::MakeIgesConsumer(const QVX::UTF16String& outputPath) {
    // The exchange libraries under the IGES writer are loaded only for an IGES export.
    return LoadIgesConsumer(outputPath);
}

} // namespace Convhost
