#pragma once
// The producer over the records of one shipped scene: the framework pulls the model from it.

#include "export/modelfeed/modelfeed_export.h"
#include "export/modelfeed/producer_options.h"
#include "export/records/shipped_records.h"
#include "platform/qvx/api/object_collector.h"
#include "platform/qvx/api/producer.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class IwBrep;

namespace QVX {

class ZarnStyleCollector;
class ZarnTextureCollector;

using SolidBodyMap = std::unordered_map<FRW::WString, std::shared_ptr<IwBrep>>;
using ZarnMaterialList = std::vector<std::shared_ptr<FRW::ZarnMaterialData>>;
using TextureMapList = std::vector<std::shared_ptr<FRW::QVXTextureMapData>>;
// Records by name; of records sharing a name the later one is kept. Ordered by name, so that
// everything made from a library comes out in the same order for the same scene.
using MaterialLibrary = std::map<FRW::WString, std::shared_ptr<FRW::ZarnMaterialData>>;
using TextureLibrary = std::map<FRW::WString, std::shared_ptr<FRW::QVXTextureMapData>>;

class MODELFEED_API ModelFeed : public IProducer {
public:
    // The records and bodies are shared with the caller; the file info (may be null) and the
    // options are borrowed and must outlive the producer.
    ModelFeed(const FRW::ZarnMeshList& meshes, const SolidBodyMap& solidBodies,
              const FRW::ZarnNodeList& nodes, const ZarnMaterialList& materials,
              const TextureMapList& textureMaps, const FRW::ZarnFileInfoData* fileInfo,
              ZarnProducerOptions* options);
    ~ModelFeed() override;
    ModelFeed(const ModelFeed&) = delete;
    ModelFeed& operator=(const ModelFeed&) = delete;

    const FileQueryResult* QueryFile() override;
    RootId RootObjectId() override;
    const IUniverse* LoadUniverse() override;
    IObject* Load(const UTF8String& id) override;
    void Dispose(const UTF8String& id) override;
    // Builds the whole model; errors in the records leave as producer exceptions.
    void BeginProcess(const IdSet& wantedIds, const FilterOptions* filter, const EventManager* events,
                      IParameterUtility* parameters) override;
    void EndProcess() override;

    const FRW::ZarnFileInfoData* FileProperties() const;
    // Null before BeginProcess.
    const EventManager* GetEventManager() const;
    const MaterialLibrary& GetMaterialsLib() const;
    const TextureLibrary& GetTexturesLib() const;
    ObjectCollector& ObjCollector();
    const ZarnProducerOptions* Options() const;
    ZarnStyleCollector& StyleCollector();
    ZarnTextureCollector& TextureCollector();
    void SetUvOriginType(IUniverse::TextureUVOriginTypeEnum origin);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace QVX
