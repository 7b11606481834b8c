#include "export/convhost/conversion_run.h"

#include "export/convhost/unit_mapping.h"
#include "platform/qvx/processor/log_dump_listener.h"
#include "platform/qvx/processor/translation_processor.h"

namespace Convhost {

QVX::UTF16String LogPathFor(const QVX::UTF16String& outputPath) {
    return outputPath + u".log";
}

ConversionResult RunConversion(const QVX::UTF16String& outputPath, const ConversionRequest& request,
                               ConversionParts& parts) {
    if (!request.hasMeshes && !request.hasSolidBodies)
        return ConversionResult::NothingToExport;

    // The records' lengths are in the host's unit, whatever the format.
    ProducerSettings settings;
    settings.uvOrigin = UvOriginForShippedFlag(request.uvOriginFlag);
    settings.unit = FrameworkUnitForShippedUnit(request.unitCode);
    if (request.formatCode == kFormatGltf)
        settings.wantYUpAxis = true;
    std::unique_ptr<QVX::IProducer> producer = parts.MakeProducer(settings);
    std::unique_ptr<QVX::IConsumer> consumer;
    if (request.formatCode == kFormatIges)
        consumer = parts.MakeIgesConsumer(outputPath);
    else if (request.formatCode == kFormatGltf)
        consumer = parts.MakeGltfConsumer(outputPath);
    if (!consumer)
        return ConversionResult::NoConsumer;
    if (!producer)
        return ConversionResult::Failed;

    ConversionResult result = ConversionResult::Failed;
    {
        QVX::LogDumpEventListener listener(LogPathFor(outputPath));
        QVX::ProcessorOptions options;
        options.SetWantPolygonMesh(request.hasMeshes);
        options.SetWantWorkPoint(false);
        options.SetWantWorkPlane(false);
        options.SetWantWorkAxis(false);
        options.SetWantSurface(request.hasSolidBodies);
        options.SetWantSolid(request.hasSolidBodies);
        options.SetWantPoint(false);

        QVX::TranslationProcessor processor(producer.get(), consumer.get(), &options);
        processor.AddTranslationEventListener(&listener);
        try {
            if (processor.Process())
                result = ConversionResult::Translated;
        } catch (const QVX::Exception&) {
            result = ConversionResult::Failed;
        }
    }
    // The consumer goes before the producer whose objects it may still point at.
    consumer.reset();
    producer.reset();
    return result;
}

} // namespace Convhost
