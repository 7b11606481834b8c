/*
 * Declares the consumer that the translation framework drives and the options it is built from.
 * The framework calls BeginProcess, then one Consume overload per object, chosen by the object's
 * interface type. Kinds with no place in the output are answered as done without a look, and the
 * others go to the implementation object. The output is written during the root file's Consume,
 * which is why EndProcess has nothing to do.
 */
#pragma once
// The translation framework's consumer that writes GL transmission format 2.0: .gltf with a .bin
// side file, or .glb.

#include "export/meshsink/meshsink_export.h"
#include "platform/qvx/api/consumer.h"

#include <memory>

namespace QVX {

// Only declared here, so that users of this header do not pull in the implementation's own
// headers; the unique_ptr below needs no more than the name.
class GLTFConsumerImpl;

class MESHSINK_API GLTFConsumerOptions : public BaseOptions {
public:
    GLTFConsumerOptions();
    // Defined in the source file, where Private is complete; an inline default would not compile
    // in code that sees only this header.
    ~GLTFConsumerOptions() override;
    // The private state has a single owner. Deleting the copy operations also keeps the compiler
    // from adding move operations, so an options object stays where it was made.
    GLTFConsumerOptions(const GLTFConsumerOptions&) = delete;
    GLTFConsumerOptions& operator=(const GLTFConsumerOptions&) = delete;

    void SetWantSolidTessellation(bool want);
    bool WantSolidTessellation() const;
    // How solid bodies are tessellated; never null.
    const EditableSolidTessellationSettings* TessellationSettings() const;

private:
    struct Private;
    std::unique_ptr<Private> m_private;
};

class MESHSINK_API GLTFConsumer : public IConsumer {
public:
    // Writes `path`, whose extension must be ".gltf" or ".glb" in any case; otherwise throws
    // FileException (error code 9). `options` must not be null.
    GLTFConsumer(const UTF16String& path, const GLTFConsumerOptions* options);
    ~GLTFConsumer() override;
    GLTFConsumer(const GLTFConsumer&) = delete;
    GLTFConsumer& operator=(const GLTFConsumer&) = delete;

    // The return type is written with its namespace because inside the class the plain name means
    // this method.
    QVX::TranslationEventListener* TranslationEventListener() override { return nullptr; }
    void BeginProcess(const EventManager* events, const IUniverse* universe, IParameterUtility*) override;
    IsValueSpecifiedEnum SupportedExtensions(IdSet& ids) const override;
    const ExtensionDataContent* WorkdataForAnalytics() override { return nullptr; }
    void EndProcess() override {}
    void WorkflowId(const UTF8String&) override {}
    void Consume(const UTF8String&, const EntityAttributes&) override {}
    ConsumptionReturnTypeEnum Consume(const SnapshotStream&) override { return kConsumptionDone; }

// Expands to one override that ignores its argument and answers done. A kind that gets a handler
// of its own must leave the list below, or the class would declare the same overload twice.
#define MESHSINK_IGNORED_KIND(Kind)                                                                          \
    ConsumptionReturnTypeEnum Consume(Kind*) override {                                                      \
        return kConsumptionDone;                                                                             \
    }
    MESHSINK_IGNORED_KIND(ILight)
    MESHSINK_IGNORED_KIND(IMaterial)
    MESHSINK_IGNORED_KIND(IConfig)
    MESHSINK_IGNORED_KIND(IGenericObject)
    MESHSINK_IGNORED_KIND(ICoordSys)
    MESHSINK_IGNORED_KIND(IView)
    MESHSINK_IGNORED_KIND(ICamera)
    MESHSINK_IGNORED_KIND(IAnimation)
    MESHSINK_IGNORED_KIND(IAssemblyFeatureOverride)
    MESHSINK_IGNORED_KIND(IAnnotationCalloutElement)
    MESHSINK_IGNORED_KIND(IAnnotationCallout)
    MESHSINK_IGNORED_KIND(IExtensionGeometry)
    MESHSINK_IGNORED_KIND(IPointCloud)
    MESHSINK_IGNORED_KIND(ILod)
    MESHSINK_IGNORED_KIND(IWorkPlane)
    MESHSINK_IGNORED_KIND(IWorkAxis)
    MESHSINK_IGNORED_KIND(IWorkPoint)
    MESHSINK_IGNORED_KIND(ISketch)
    MESHSINK_IGNORED_KIND(ICurve)
    MESHSINK_IGNORED_KIND(IPoint)
    MESHSINK_IGNORED_KIND(IGroup)
    MESHSINK_IGNORED_KIND(ILayer)
    MESHSINK_IGNORED_KIND(IMaterialTexture)
#undef MESHSINK_IGNORED_KIND
    ConsumptionReturnTypeEnum Consume(IPolygonMesh* mesh) override;
    ConsumptionReturnTypeEnum Consume(IRenderStyle* style) override;
    // The root file builds the node tree and writes the file; throws FileException when the file
    // cannot be written.
    ConsumptionReturnTypeEnum Consume(IFile* file) override;
    ConsumptionReturnTypeEnum Consume(IAssembly* assembly) override;
    ConsumptionReturnTypeEnum Consume(IInstance* instance) override;
    ConsumptionReturnTypeEnum Consume(IPart* part) override;
    ConsumptionReturnTypeEnum Consume(IGeometricSet* set) override;
    // Not one of the ignored kinds: a solid body is answered as recorded, though nothing is stored
    // here.
    ConsumptionReturnTypeEnum Consume(IBrep*) override {
        return kConsumptionRecorded;
    }

    void EndContainerObjectConsume(const UTF8String&) const override {}
    // Points into the implementation object, so the result must not be used after the consumer is
    // gone. The method is const, yet the caller may change the settings through it.
    ModelingServiceSettings* CustomizedServices() const override;
    // Reports that there is no earlier snapshot and leaves the argument untouched, as the
    // occurrence path query below does with its collection.
    IsValueSpecifiedEnum PreviousSnapshot(SnapshotStream&) override {
        return kValueNotSpecified;
    }
    void Delete(const UTF8String&, const DeleteContext&) override {}
    IsValueSpecifiedEnum ExcludedOccurrencePathCollection(OccurrencePathCollection&) override {
        return kValueNotSpecified;
    }

private:
    std::unique_ptr<GLTFConsumerImpl> m_impl;
};

} // namespace QVX
