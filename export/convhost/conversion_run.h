#pragma once
// One conversion: picks the consumer by format code and runs the translation between the
// producer over the received scene and that consumer, logging beside the output.

#include "export/convhost/messages.h"
#include "export/records/block_types.h"
#include "platform/qvx/api/consumer.h"
#include "platform/qvx/api/producer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Convhost {

enum class ConversionResult : int32_t {
    Translated = 0,      // the translation ran and succeeded
    NothingToExport = 1, // no solid body and no mesh with something to show arrived
    NoConsumer = 2,      // the format code is neither 6 nor 12
    Failed = 3,          // the translation failed
};

using FRW::kFormatGltf;
using FRW::kFormatIges;

// What the run needs to know of the received scene.
struct ConversionRequest {
    bool hasMeshes = false; // a mesh with vertices and faces
    bool hasSolidBodies = false;
    // The meshes that show nothing, with why: "has no vertices" or "has no faces".
    std::vector<std::pair<std::string, std::string>> emptyMeshes;
    int32_t unitCode = 0;
    int32_t formatCode = 0;
    int32_t uvOriginFlag = 0;
};

// What the producer is told to declare.
struct ProducerSettings {
    QVX::UnitTypeEnum unit = QVX::kInch;
    bool wantYUpAxis = true;
    QVX::IUniverse::TextureUVOriginTypeEnum uvOrigin = QVX::IUniverse::kUVOriginLowerLeft;
};

// Makes the producer and the consumers of a run; each keeps whatever options it was made with.
class ConversionParts {
public:
    virtual ~ConversionParts() = default;
    // Null when this build has no producer: the run then fails.
    virtual std::unique_ptr<QVX::IProducer> MakeProducer(const ProducerSettings& settings) = 0;
    // Null when this build has no such consumer.
    virtual std::unique_ptr<QVX::IConsumer> MakeGltfConsumer(const QVX::UTF16String& outputPath) = 0;
    virtual std::unique_ptr<QVX::IConsumer> MakeIgesConsumer(const QVX::UTF16String& outputPath) = 0;
};

// The output path with ".log" appended, its own extension kept.
QVX::UTF16String LogPathFor(const QVX::UTF16String& outputPath);

// Runs the translation and says why it failed, and what the file had to do without, through
// `messages`. The IGES file is written beside the output and moved into place when it is complete
// (the glTF writer does so itself for all its files). Exceptions from making the producer or a
// consumer pass to the caller.
ConversionResult RunConversion(const QVX::UTF16String& outputPath, const ConversionRequest& request,
                               ConversionParts& parts, const MessageSink& messages = StandardErrorSink());

} // namespace Convhost
