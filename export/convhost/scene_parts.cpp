#include "export/convhost/scene_parts.h"

namespace Convhost {

// The translation model producer and the glTF and IGES consumers are not linked into this build
// yet; until they are, every conversion ends without a consumer or, with one, as failed.

std::unique_ptr<QVX::IProducer> SceneParts::MakeProducer(const ProducerSettings&) {
    return nullptr;
}

std::unique_ptr<QVX::IConsumer> SceneParts::MakeGltfConsumer(const QVX::UTF16String&) {
    return nullptr;
}

std::unique_ptr<QVX::IConsumer> SceneParts::MakeIgesConsumer(const QVX::UTF16String&) {
    return nullptr;
}

} // namespace Convhost
