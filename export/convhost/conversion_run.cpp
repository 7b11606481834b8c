/*
 * Turns one request into an output file by running a translation between a producer and the
 * consumer picked by format code. A request with nothing to show, a failed staging, a missing
 * writer or a missing producer ends the run early with its own error line, before the log is
 * opened. After the translation the consumer and producer are destroyed, and an IGES file, staged
 * until then, is committed only if the translation succeeded.
 */
#include "export/convhost/conversion_run.h"

#include "export/convhost/unit_mapping.h"
#include "export/meshsink/output_files.h"
#include "platform/qvx/processor/log_dump_listener.h"
#include "platform/qvx/processor/translation_processor.h"

#include <filesystem>

namespace Convhost {

QVX::UTF16String LogPathFor(const QVX::UTF16String& outputPath) {
    return outputPath + u".log";
}

ConversionResult RunConversion(const QVX::UTF16String& outputPath, const ConversionRequest& request,
                               ConversionParts& parts, const MessageSink& messages) {
    // The error names just the first empty mesh. The warnings below, one for each empty mesh, are
    // sent only when there is something else to export.
    if (!request.hasMeshes && !request.hasSolidBodies) {
        EmitError(messages, request.emptyMeshes.empty()
                                ? "nothing to export: the scene shows no mesh and no solid body"
                                : "nothing to export: the scene's meshes show nothing (the mesh \"" +
                                      request.emptyMeshes.front().first + "\" " +
                                      request.emptyMeshes.front().second + ") and it shows no solid body");
        return ConversionResult::NothingToExport;
    }
    for (const auto& [name, why] : request.emptyMeshes)
        EmitWarning(messages, "the mesh \"" + name + "\" " + why + " and is left out");

    // The records' lengths are in the host's unit, whatever the format.
    ProducerSettings settings;
    settings.uvOrigin = UvOriginForShippedFlag(request.uvOriginFlag);
    settings.unit = FrameworkUnitForShippedUnit(request.unitCode);
    if (request.formatCode == kFormatGltf)
        settings.wantYUpAxis = true;
    std::unique_ptr<QVX::IProducer> producer = parts.MakeProducer(settings);
    std::unique_ptr<QVX::IConsumer> consumer;
    // Declared outside the IGES branch because Commit comes after the translation. For glTF
    // nothing is staged, and the empty `staged` path skips the commit.
    QVX::OutputFiles igesFile(outputPath.ToUTF8Std());
    std::filesystem::path staged;
    if (request.formatCode == kFormatIges) {
        std::string problem;
        staged = igesFile.Stage(outputPath.ToUTF8Std(), problem);
        if (staged.empty()) {
            EmitError(messages, problem);
            return ConversionResult::Failed;
        }
        consumer = parts.MakeIgesConsumer(QVX::UTF16String::FromUTF8(staged.string()));
    } else if (request.formatCode == kFormatGltf) {
        consumer = parts.MakeGltfConsumer(outputPath);
    }
    // Null for a format code that neither branch takes and also for a maker that returned null. It
    // is tested before the producer, so a run that lacks both reports NoConsumer.
    if (!consumer) {
        EmitError(messages, "no writer for the export format " + std::to_string(request.formatCode));
        return ConversionResult::NoConsumer;
    }
    if (!producer) {
        EmitError(messages, "no producer for the shipped scene");
        return ConversionResult::Failed;
    }

    ConversionResult result = ConversionResult::Failed;
    MessageForwarder forwarder(messages);
    {
        // The listener and the processor end with this block, while the producer, consumer and
        // forwarder handed over as raw pointers still exist.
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
        processor.AddTranslationEventListener(&forwarder);
        try {
            // A false return keeps the initial Failed. Only a QVX::Exception becomes a result
            // here; other exceptions pass to the caller.
            if (processor.Process())
                result = ConversionResult::Translated;
        } catch (const QVX::Exception& error) {
            EmitError(messages, error.Message().ToStdString());
            result = ConversionResult::Failed;
        }
    }
    // The consumer goes before the producer whose objects it may still point at.
    consumer.reset();
    producer.reset();
    // This general line is for a failure that no error event explained, so that the plug-in is
    // still told something.
    if (result != ConversionResult::Translated && !forwarder.ErrorsSent())
        EmitError(messages, "the translation failed");
    // The consumer is destroyed by now and can no longer be writing the staged file. A file that
    // was never written gets its own message, apart from a failed move, and either one turns the
    // success into Failed.
    if (result == ConversionResult::Translated && !staged.empty()) {
        std::error_code ec;
        std::string problem;
        if (!std::filesystem::exists(staged, ec)) {
            EmitError(messages, "the IGES writer wrote no file");
            result = ConversionResult::Failed;
        } else if (!igesFile.Commit(problem)) {
            EmitError(messages, problem);
            result = ConversionResult::Failed;
        }
    }
    return result;
}

} // namespace Convhost
