/*
 * Keeps the records of one scene and lets the framework pull a model built from them. BeginProcess
 * makes the file object, whose loading fills the shared object collector with everything below it;
 * Load and Dispose then work on that collector by id, and EndProcess empties it. RootObjectId has
 * an answer only once BeginProcess has finished loading. The remaining accessors hand the options,
 * libraries and collectors to the objects while they are being built.
 */
#include "export/modelfeed/model_feed.h"

#include "export/modelfeed/file_answers.h"
#include "export/modelfeed/qvx_zarn_file.h"
#include "export/modelfeed/zarn_style.h"
#include "export/modelfeed/zarn_texture.h"
#include "platform/qvx/api/exceptions.h"

namespace QVX {

struct ModelFeed::Impl {
    Impl(ModelFeed& owner, const FRW::ZarnMeshList& meshes, const SolidBodyMap& solidBodies,
         const FRW::ZarnNodeList& nodes, const ZarnMaterialList& materials, const TextureMapList& textureMaps,
         const FRW::ZarnFileInfoData* fileInfo, ZarnProducerOptions* options)
        : solidBodies(solidBodies), meshes(meshes), nodes(nodes), options(options), fileInfo(fileInfo),
          styles(owner), textures(owner) {
        // The parameter hides the member of the same name, hence this->. Without caller options a
        // default set owned here takes their place, so Options() never returns null.
        if (!this->options) {
            ownOptions = std::make_unique<ZarnProducerOptions>();
            this->options = ownOptions.get();
        }
        // Null entries are left out, so a name found in either library leads to a real record.
        for (const auto& material : materials)
            if (material)
                materialsLib[material->name] = material;
        for (const auto& map : textureMaps)
            if (map)
                texturesLib[map->name] = map;
    }
    ~Impl() { processing = false; }

    bool processing = false;
    std::unique_ptr<RootId> rootId;
    const EventManager* events = nullptr;
    SolidBodyMap solidBodies;
    FRW::ZarnMeshList meshes;
    FRW::ZarnNodeList nodes;
    MaterialLibrary materialsLib;
    TextureLibrary texturesLib;
    // Goes before the records and bodies: body adapters point into the bodies.
    ObjectCollector objects;
    std::unique_ptr<ZarnProducerOptions> ownOptions;
    ZarnProducerOptions* options;
    std::unique_ptr<ZarnFileQueryResult> queryResult;
    const FRW::ZarnFileInfoData* fileInfo;
    ZarnStyleCollector styles;
    ZarnTextureCollector textures;
    ZarnUniverse universe;
};

ModelFeed::ModelFeed(const FRW::ZarnMeshList& meshes, const SolidBodyMap& solidBodies,
                     const FRW::ZarnNodeList& nodes, const ZarnMaterialList& materials,
                     const TextureMapList& textureMaps, const FRW::ZarnFileInfoData* fileInfo,
                     ZarnProducerOptions* options)
    : m_impl(std::make_unique<Impl>(*this, meshes, solidBodies, nodes, materials, textureMaps, fileInfo,
                                    options)) {}

ModelFeed::~ModelFeed() = default;

const FileQueryResult* ModelFeed::QueryFile() {
    // The answer is made once and kept, so repeated queries return the same pointer. The first
    // query also marks the producer as processing, which lets EndProcess clean up even if
    // BeginProcess never ran.
    if (!m_impl->queryResult) {
        m_impl->queryResult = std::make_unique<ZarnFileQueryResult>(m_impl->fileInfo);
        m_impl->processing = true;
    }
    return m_impl->queryResult.get();
}

RootId ModelFeed::RootObjectId() {
    if (!m_impl->rootId)
        throw GeneralException("Could not find the root object id.");
    return *m_impl->rootId;
}

const IUniverse* ModelFeed::LoadUniverse() {
    return &m_impl->universe;
}

IObject* ModelFeed::Load(const UTF8String& id) {
    return m_impl->objects.QueryObject(id);
}

void ModelFeed::Dispose(const UTF8String& id) {
    m_impl->objects.Dispose(id);
}

void ModelFeed::BeginProcess(const IdSet&, const FilterOptions*, const EventManager* events,
                             IParameterUtility*) {
    // Set before the load, so that objects built during LoadFile can already fetch the event
    // manager.
    m_impl->events = events;
    m_impl->processing = true;
    // Without file info the path is empty, which makes the file object build from the records.
    const UTF16String path = m_impl->fileInfo ? UTF16String(m_impl->fileInfo->fileName) : UTF16String();
    auto file = std::make_unique<QvxZarnFile>(path, m_impl->meshes, m_impl->solidBodies, m_impl->nodes, this);
    // If loading throws, no root id is set, but the processing flag stays on and EndProcess still
    // clears the objects already collected.
    file->LoadFile();
    m_impl->rootId = std::make_unique<RootId>(RootId::Create(*file));
    m_impl->objects.AddObject(std::move(file));
}

void ModelFeed::EndProcess() {
    // A call without a query or a begin, or a second call in a row, does nothing.
    if (!m_impl->processing)
        return;
    m_impl->objects.Destroy();
    m_impl->processing = false;
}

const FRW::ZarnFileInfoData* ModelFeed::FileProperties() const {
    return m_impl->fileInfo;
}

const EventManager* ModelFeed::GetEventManager() const {
    return m_impl->events;
}

const MaterialLibrary& ModelFeed::GetMaterialsLib() const {
    return m_impl->materialsLib;
}

const TextureLibrary& ModelFeed::GetTexturesLib() const {
    return m_impl->texturesLib;
}

ObjectCollector& ModelFeed::ObjCollector() {
    return m_impl->objects;
}

const ZarnProducerOptions* ModelFeed::Options() const {
    return m_impl->options;
}

ZarnStyleCollector& ModelFeed::StyleCollector() {
    return m_impl->styles;
}

ZarnTextureCollector& ModelFeed::TextureCollector() {
    return m_impl->textures;
}

void ModelFeed::SetUvOriginType(IUniverse::TextureUVOriginTypeEnum origin) {
    m_impl->universe.SetTextureUVOriginType(origin);
}

} // namespace QVX
