/*
 * Builds the object tree of one scene: a single part that holds either a geometric set for each
 * node record or the bodies read from a solid-modelling file. LoadFile chooses between the two
 * under the producer lock. New objects go into the producer's collector, which owns them, while
 * parents keep only child ids. Nodes that use a mesh with the same materials share one mesh
 * object, and a body named by several nodes is presented once.
 */
#include "export/modelfeed/qvx_zarn_file.h"

#include "export/modelfeed/body_object.h"
#include "export/modelfeed/file_answers.h"
#include "export/modelfeed/object_ids.h"
#include "export/modelfeed/producer_services.h"
#include "export/modelfeed/qvx_zarn_part.h"
#include "export/modelfeed/zarn_geometric_set.h"
#include "export/modelfeed/zarn_polygon_mesh.h"
#include "export/modelfeed/zarn_style.h"
#include "export/modelfeed/zarn_texture.h"
#include "platform/qvx/api/exceptions.h"
#include "platform/qvx/api/string_util.h"
#include "platform/solidkit/iw_brep.h"

#include <mutex>

namespace QVX {

IwContext* QvxZarnFile::s_pContext = nullptr;

void QvxZarnFile::CreateContextIfNeeded() {
    // Makes the test and the creation one step across threads. The lock is recursive, so
    // ProcessSolidModelFile can get here while already holding it.
    std::lock_guard lock(ProducerLock());
    if (!s_pContext) {
        // Lives for the process: bodies read into it stay valid until exit.
        s_pContext =
            std::make_unique<IwContext>(IwMemPool::CreateMemPool(0, 0, 0), 3000, 500, 500, 100).release();
    }
}

IwContext* QvxZarnFile::GetContext() {
    CreateContextIfNeeded();
    return s_pContext;
}

// The producer must not be null, since its file properties are read here. An empty path gets a
// stand-by label, but m_path itself stays empty and still selects records mode.
QvxZarnFile::QvxZarnFile(const UTF16String& path, const FRW::ZarnMeshList& meshes,
                         const SolidBodyMap& solidBodies, const FRW::ZarnNodeList& nodes, ModelFeed* producer)
    : m_producer(producer), m_id(NewObjectId()),
      m_label(path.IsEmpty() ? UTF16String(u"ZarnSceneExport") : path), m_path(path), m_meshes(meshes),
      m_nodes(nodes), m_fileProperties(std::make_unique<QvxZarnFileProperties>(producer->FileProperties())),
      m_solidBodies(solidBodies) {
    // Of meshes sharing a name the last one is kept.
    for (const auto& mesh : m_meshes)
        if (mesh)
            m_meshesByName[mesh->name] = mesh;
}

QvxZarnFile::~QvxZarnFile() = default;

IdSet QvxZarnFile::StyleSet() const {
    return m_producer->StyleCollector().Ids();
}

IdSet QvxZarnFile::TextureSet() const {
    return m_producer->TextureCollector().Ids();
}

const FileProperties* QvxZarnFile::FileProps() const {
    return m_fileProperties.get();
}

FileChildId QvxZarnFile::ChildId(unsigned int index) const {
    if (index >= m_children.size())
        throw GeneralException("Invalid index to child of QvxZarnFile.");
    return m_children[index];
}

void QvxZarnFile::LoadFile() {
    ProcessQvxZarnFile();
}

void QvxZarnFile::ProcessQvxZarnFile() {
    std::lock_guard lock(ProducerLock());
    // File mode needs a path and neither named meshes nor bodies. Nodes alone do not count, and a
    // mesh list of nulls counts as empty because the name map is tested.
    if (!m_meshesByName.empty() || !m_solidBodies.empty() || m_path.IsEmpty())
        ProcessRecords();
    else
        ProcessSolidModelFile();
}

QvxZarnPart& QvxZarnFile::AddPart() {
    // The cast holds because the collector returns the very object just handed over. It owns the
    // part from here on; the file keeps only the id.
    auto* part = static_cast<QvxZarnPart*>(
        m_producer->ObjCollector().AddObject(std::make_unique<QvxZarnPart>(m_path)));
    m_children.push_back(FileChildId::Create(*part));
    return *part;
}

void QvxZarnFile::AddBody(QvxZarnPart& part, IwObject* body, const FRW::WString& name) {
    // One adapter per body, however many nodes name it: its id is the body's own.
    if (!m_presentedBodies.insert(body).second)
        return;
    std::unique_ptr<IBrep> adapter = CreateBodyObject(body, m_producer->Options()->UnitType());
    // A body without an adapter ends the whole build. In file mode the quoted name is the file
    // path.
    if (!adapter)
        ThrowProducerError(UTF8String("Solid body \"" + NameText(name) + "\" cannot be translated."));
    part.AddChild(PartChildId::Create(*m_producer->ObjCollector().AddObject(std::move(adapter))));
}

void QvxZarnFile::ProcessRecords() {
    QvxZarnPart& part = AddPart();
    const UTF16String suffix = m_path.IsEmpty() ? UTF16String() : StringUtil::ExtractFileName(m_path);
    ObjectCollector& objects = m_producer->ObjCollector();
    // One list reused for all nodes; RetrieveNodeMaterials refills it each time.
    ZarnMaterialList materials;
    for (const auto& node : m_nodes) {
        if (!node)
            continue;
        // The set receives a bare pointer to the node record, which m_nodes keeps alive.
        auto* set = static_cast<ZarnGeometricSet*>(objects.AddObject(
            std::make_unique<ZarnGeometricSet>(NodeObjectId(node->name, suffix), node.get(), m_producer)));
        part.AddChild(PartChildId::Create(*set));
        RetrieveNodeMaterials(*node, materials);

        // A mesh wins over a body with the same key. A key that matches neither leaves the node's
        // geometric set without a mesh.
        if (const auto mesh = m_meshesByName.find(node->objectKey); mesh != m_meshesByName.end()) {
            set->AddChild(GeometricSetChildId(MeshFor(mesh->second, materials)));
        } else if (const auto body = m_solidBodies.find(node->objectKey); body != m_solidBodies.end()) {
            // The export placed the body in world space for this node, so it sits beside the
            // node's geometric set and the node's transform does not apply to it again.
            AddBody(part, body->second.get(), body->first);
        }
    }
}

UTF8String QvxZarnFile::MeshFor(const std::shared_ptr<FRW::ZarnMeshData>& mesh,
                                const ZarnMaterialList& materials) {
    // Names are taken after the library lookup, and their order counts. Mesh Chair used with Oak,
    // then Pine, then Oak again gives Mesh_Chair, Mesh2_Chair and Mesh_Chair.
    std::vector<FRW::WString> materialNames;
    for (const auto& material : materials)
        materialNames.push_back(material->name);
    auto& uses = m_meshUses[mesh->name];
    for (const auto& [names, id] : uses)
        if (names == materialNames)
            return id;
    UTF8String id = MeshObjectId(mesh->name, static_cast<unsigned int>(uses.size() + 1));
    m_producer->ObjCollector().AddObject(std::make_unique<ZarnPolygonMesh>(
        id, mesh, materials, m_producer->Options()->UnitType(), m_producer));
    // Noted only after the mesh was built and collected, so a failed build leaves no id behind for
    // later nodes.
    uses.emplace_back(std::move(materialNames), id);
    return id;
}

bool QvxZarnFile::RetrieveNodeMaterials(const FRW::ZarnNodeData& node, ZarnMaterialList& materials) const {
    // Comes before the early return, so that a node never inherits the materials of the one before
    // it.
    materials.clear();
    const MaterialLibrary& library = m_producer->GetMaterialsLib();
    if (library.empty())
        return false;
    // Names the library lacks are skipped; the others keep the node's order, duplicates included.
    for (const FRW::WString& name : node.materialNames)
        if (const auto it = library.find(name); it != library.end())
            materials.push_back(it->second);
    // True says only that the library has entries; the list may still be empty.
    return true;
}

void QvxZarnFile::ProcessSolidModelFile() {
    CreateContextIfNeeded();
    // Read directly because the caller already holds the producer lock.
    IwContext& context = *s_pContext;
    const std::u16string& path = m_path.ToStdString();
    // Compared in lower case, so .IWBREP is taken as well. Any other extension is read as a part
    // file, which may hold several bodies.
    if (StringUtil::ExtractExtension(m_path).ToLower() == UTF16String(u".iwbrep")) {
        auto body = std::make_shared<IwBrep>(context);
        body->ReadFromFile(context, path, 0, 1);
        m_fileBodies.push_back(std::move(body));
    } else {
        IwTA<std::unique_ptr<IwCurve>> curves;
        IwTA<std::unique_ptr<IwSurface>> surfaces;
        IwTA<long> numbers, instances;
        IwTA<std::unique_ptr<IwBrep>> bodies;
        IwBrepData::ReadPartFromFile(context, path, curves, surfaces, numbers, instances, bodies, 0);
        for (unsigned long i = 0; i < bodies.GetSize(); ++i)
            m_fileBodies.push_back(std::shared_ptr<IwBrep>(std::move(bodies[i])));
    }
    // Added after reading, so a read that throws leaves no empty part. By now m_fileBodies holds
    // every body the adapters will point into.
    QvxZarnPart& part = AddPart();
    for (const auto& body : m_fileBodies)
        AddBody(part, body.get(), m_path.ToStdString());
}

} // namespace QVX
