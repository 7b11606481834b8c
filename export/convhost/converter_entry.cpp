/*
 * Receives the shipped scene, converts it and reduces the outcome to an exit code. ConverterMain
 * checks the argument count and stops every exception; Convert receives the scene, loading solid
 * bodies from their files through a callback, and passes the summary made by RequestFor to
 * RunConversion. Problems gathered in scene.problems on the way make the exit code -1 even when an
 * output file was written.
 */
#include "export/convhost/converter_entry.h"

#include "export/convhost/solid_body_files.h"

#include <cstdio>
#include <exception>

namespace Convhost {

ConversionRequest RequestFor(const FRW::ShippedScene& scene) {
    ConversionRequest request;
    for (const auto& mesh : scene.meshes) {
        if (!mesh)
            continue;
        // A face needs at least three indices, so a mesh with vertices but only two indices counts
        // as having no faces. Vertices are tested first: a mesh lacking both is reported as having
        // no vertices.
        const char* why = mesh->vertices.empty()               ? "has no vertices"
                          : mesh->faceVertexIndices.size() < 3 ? "has no faces"
                                                               : nullptr;
        if (why)
            request.emptyMeshes.emplace_back(QVX::UTF16String(mesh->name).ToUTF8Std(), why);
        else
            request.hasMeshes = true;
    }
    request.hasSolidBodies = !scene.solidBodies.empty();
    request.unitCode = scene.settings.unitCode;
    request.formatCode = scene.settings.formatCode;
    request.uvOriginFlag = scene.settings.uvOriginFlag;
    return request;
}

namespace {

int Convert(const std::vector<std::u16string>& args, const PartsFactory& makeParts,
            std::chrono::milliseconds openWait) {
    // Without a fourth argument the folder is empty, and then no body file is deleted after
    // loading.
    const std::u16string exportFolder = args.size() > 3 ? args[3] : std::u16string();
    FRW::ShippedScene scene(args[1]);
    FRW::ReceiveShippedScene(
        scene,
        [&](const FRW::ShippedSolidBody& body) {
            // A body that cannot be read does not stop the reception: the reason goes to standard
            // error at once and into scene.problems, which decides the exit code later.
            std::string problem;
            auto brep = LoadShippedBodyFile(body.path, exportFolder, problem);
            if (!brep) {
                EmitError(StandardErrorSink(), problem);
                scene.problems.push_back(problem);
            }
            return brep;
        },
        openWait);

    ConversionResult result;
    {
        const std::unique_ptr<ConversionParts> parts = makeParts(scene);
        result = RunConversion(QVX::UTF16String(args[2]), RequestFor(scene), *parts);
    }
    // What arrived is converted; a scene that did not arrive as it was shipped still fails.
    return result == ConversionResult::Translated && scene.problems.empty() ? 0 : -1;
}

} // namespace

int ConverterMain(const std::vector<std::u16string>& args, const PartsFactory& makeParts,
                  std::chrono::milliseconds openWait) {
    // The program's own name counts, so channel name and output path bring the total to three.
    if (args.size() < 3) {
        std::fputs("Invalid argument(s)...exit\n", stdout);
        std::fflush(stdout);
        return -1;
    }
    try {
        return Convert(args, makeParts, openWait);
    } catch (const QVX::Exception& error) {
        EmitError(StandardErrorSink(), "conversion failed: " + error.Message().ToStdString());
    } catch (const std::exception& error) {
        EmitError(StandardErrorSink(), std::string("conversion failed: ") + error.what());
    } catch (...) {
        EmitError(StandardErrorSink(), "conversion failed: unknown exception");
    }
    return -1;
}

} // namespace Convhost
