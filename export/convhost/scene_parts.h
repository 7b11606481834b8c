#pragma once
// The producer over a received scene and the consumers this build links.

#include "export/convhost/conversion_run.h"
#include "export/records/shipped_scene.h"

namespace Convhost {

class SceneParts : public ConversionParts {
public:
    // The scene must outlive the parts and everything they make.
    explicit SceneParts(const FRW::ShippedScene& scene) : m_scene(scene) {}

    std::unique_ptr<QVX::IProducer> MakeProducer(const ProducerSettings& settings) override;
    std::unique_ptr<QVX::IConsumer> MakeGltfConsumer(const QVX::UTF16String& outputPath) override;
    std::unique_ptr<QVX::IConsumer> MakeIgesConsumer(const QVX::UTF16String& outputPath) override;

private:
    const FRW::ShippedScene& m_scene;
};

} // namespace Convhost
