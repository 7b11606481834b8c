#include "export/convhost/scene_parts.h"

#include "export/meshsink/gltf_consumer.h"

namespace Convhost {

// The translation model producer and the IGES consumer are not linked into this build yet; until
// they are, every conversion ends without a consumer or, with one, as failed.

std::unique_ptr<QVX::IProducer> SceneParts::MakeProducer(const ProducerSettings&) {
    return nullptr;
}

std::unique_ptr<QVX::IConsumer> SceneParts::MakeGltfConsumer(const QVX::UTF16String& outputPath) {
    // The consumer takes what it needs from its options when it is made.
    const QVX::GLTFConsumerOptions options;
    return std::make_unique<QVX::GLTFConsumer>(outputPath, &options);
}

std::unique_ptr<QVX::IConsumer> SceneParts::MakeIgesConsumer(const QVX::UTF16String&) {
    return nullptr;
}

} // namespace Convhost
