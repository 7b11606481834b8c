/*
 * Connects the framework's callbacks to GLTFConsumerImpl, which holds the state of the export.
 * Polygon meshes are converted as they arrive, while styles, assemblies, instances, parts and
 * geometric sets are recorded by object for later lookup. The file callback starts the walk that
 * draws on them, so what the walk needs must have been consumed before it. The options class keeps
 * its values behind a private struct of its own.
 */
#include "export/meshsink/gltf_consumer.h"

#include "export/meshsink/consumer_impl.h"

namespace QVX {

struct GLTFConsumerOptions::Private {
    // The settings exist from construction on, so TessellationSettings has something to return
    // even if the setter is never called.
    bool wantSolidTessellation = true;
    std::unique_ptr<EditableSolidTessellationSettings> tessellationSettings =
        std::make_unique<EditableSolidTessellationSettings>();
};

GLTFConsumerOptions::GLTFConsumerOptions() : m_private(std::make_unique<Private>()) {}
GLTFConsumerOptions::~GLTFConsumerOptions() = default;

void GLTFConsumerOptions::SetWantSolidTessellation(bool want) {
    m_private->wantSolidTessellation = want;
    // Turning tessellation off leaves the settings object in place, and turning it on again reuses
    // it, so pointers handed out earlier stay valid.
    if (want && !m_private->tessellationSettings)
        m_private->tessellationSettings = std::make_unique<EditableSolidTessellationSettings>();
}

bool GLTFConsumerOptions::WantSolidTessellation() const {
    return m_private->wantSolidTessellation;
}

const EditableSolidTessellationSettings* GLTFConsumerOptions::TessellationSettings() const {
    return m_private->tessellationSettings.get();
}

GLTFConsumer::GLTFConsumer(const UTF16String& path, const GLTFConsumerOptions* options)
    : m_impl(std::make_unique<GLTFConsumerImpl>(path, *options)) {}

// Defaulted here because unique_ptr can delete GLTFConsumerImpl only where its full definition is
// visible.
GLTFConsumer::~GLTFConsumer() = default;

void GLTFConsumer::BeginProcess(const EventManager* events, const IUniverse* universe, IParameterUtility*) {
    m_impl->BeginProcess(events, universe);
}

IsValueSpecifiedEnum GLTFConsumer::SupportedExtensions(IdSet& ids) const {
    ids.AddWithoutUniquenessCheck(MaterialXDocumentExtensionId);
    return kValueSpecified;
}

ConsumptionReturnTypeEnum GLTFConsumer::Consume(IPolygonMesh* mesh) {
    // The mesh is handed over at once, and the answer is the same whatever comes of it.
    m_impl->ConsumePolygonMesh(mesh);
    return kConsumptionDone;
}

ConsumptionReturnTypeEnum GLTFConsumer::Consume(IRenderStyle* style) {
    // A null style is answered as done and never reaches RecordObject.
    if (!style)
        return kConsumptionDone;
    m_impl->RecordObject(style, false);
    return kConsumptionRecorded;
}

ConsumptionReturnTypeEnum GLTFConsumer::Consume(IFile* file) {
    // When the walk answers false, the file counts as recorded, like an assembly or a part.
    return m_impl->WalkRootFile(file) ? kConsumptionDone : kConsumptionRecorded;
}

ConsumptionReturnTypeEnum GLTFConsumer::Consume(IAssembly* assembly) {
    m_impl->RecordObject(assembly, false);
    return kConsumptionRecorded;
}

ConsumptionReturnTypeEnum GLTFConsumer::Consume(IInstance* instance) {
    m_impl->RecordObject(instance, false);
    return kConsumptionRecorded;
}

ConsumptionReturnTypeEnum GLTFConsumer::Consume(IPart* part) {
    m_impl->RecordObject(part, false);
    return kConsumptionRecorded;
}

ConsumptionReturnTypeEnum GLTFConsumer::Consume(IGeometricSet* set) {
    // Geometric sets are the one kind recorded with true as the second argument.
    m_impl->RecordObject(set, true);
    return kConsumptionRecorded;
}

ModelingServiceSettings* GLTFConsumer::CustomizedServices() const {
    return &m_impl->services;
}

} // namespace QVX
