#pragma once
// The scene file object at the root of the produced model, and the process-wide solid-modelling
// context that it and the converter's solid-body reception share.

#include "export/modelfeed/model_feed.h"
#include "export/modelfeed/modelfeed_export.h"
#include "platform/qvx/api/model.h"

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class IwContext;
class IwObject;

namespace QVX {

class QvxZarnFileProperties;
class QvxZarnPart;

class MODELFEED_API QvxZarnFile : public IFile {
public:
    // Draws a new id. The path is the scene's file name; empty in records mode as the converter
    // runs it.
    QvxZarnFile(const UTF16String& path, const FRW::ZarnMeshList& meshes, const SolidBodyMap& solidBodies,
                const FRW::ZarnNodeList& nodes, ModelFeed* producer);
    ~QvxZarnFile() override;
    QvxZarnFile(const QvxZarnFile&) = delete;
    QvxZarnFile& operator=(const QvxZarnFile&) = delete;

    IdSet StyleSet() const override;
    IdSet TextureSet() const override;
    const QVX::FileProperties* FileProps() const override;
    unsigned int ChildCount() const override { return static_cast<unsigned int>(m_children.size()); }
    FileChildId ChildId(unsigned int index) const override;
    bool IsRoot() const override { return true; }
    UTF8String Id() const override { return m_id; }
    UTF16String Label() const override { return m_label; }
    bool IsThreadSafe() const override { return true; }

    // Builds the whole model into the producer's object collector: from the records when there
    // are any (or no path), else from the solid-modelling file the path names.
    void LoadFile();

    // The process-wide context, made on first use and never destroyed.
    static IwContext* GetContext();

private:
    void ProcessQvxZarnFile();
    void ProcessRecords();
    void ProcessSolidModelFile();
    QvxZarnPart& AddPart();
    void AddBody(QvxZarnPart& part, IwObject* body, const FRW::WString& name);
    // The mesh of the record made for these node materials, made on first use.
    UTF8String MeshFor(const std::shared_ptr<FRW::ZarnMeshData>& mesh, const ZarnMaterialList& materials);
    bool RetrieveNodeMaterials(const FRW::ZarnNodeData& node, ZarnMaterialList& materials) const;

    static void CreateContextIfNeeded();
    static IwContext* s_pContext;

    ModelFeed* m_producer;
    UTF8String m_id;
    UTF16String m_label;
    UTF16String m_path;
    std::vector<FileChildId> m_children;
    FRW::ZarnMeshList m_meshes;
    FRW::ZarnNodeList m_nodes;
    std::unique_ptr<QvxZarnFileProperties> m_fileProperties;
    std::unordered_map<FRW::WString, std::shared_ptr<FRW::ZarnMeshData>> m_meshesByName;
    SolidBodyMap m_solidBodies;
    // Per mesh name, the material lists (by record name) it was built for and the mesh id of each.
    std::map<FRW::WString, std::vector<std::pair<std::vector<FRW::WString>, UTF8String>>> m_meshUses;
    std::set<const IwObject*> m_presentedBodies;
    // Bodies read in file mode; their adapters point into them.
    std::vector<std::shared_ptr<IwObject>> m_fileBodies;
};

} // namespace QVX
