#pragma once
// The gathering of one export: one walk of the host's scene tree that turns every node that qualifies
// into a node record, its geometry into a mesh record or a solid-body entry, and its materials into
// material records, grouping instances so that shared geometry ships once.

#include "export/records/shipped_records.h"
#include "export/sceneship/name_generators.h"
#include "platform/zkernel/impexp.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/object.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class IMultiMtl;
class INode;
class Mtl;

namespace sceneship {

struct ExportUsageRecord;

inline constexpr Class_ID kSolidBodyObjectClassId(0x584712F4, 0x13316A62);

struct GatherOptions {
    std::uint8_t selectedOnly = 0; // only the nodes selected when the gathering begins
    std::uint8_t forGltf = 0;      // material documents and double-sided flags; else classic values
    std::int32_t shellMaterialMode =
        0;                     // shell materials: 0 as they are, 1 the baked sub-material, 2 the original
    std::int32_t uvOrigin = 0; // FRW::UVOriginEnum of the mesh records
};

// A solid-body object and the node record of a node that shows it, one per such node in the order
// met: each node ships the body placed where it shows it.
struct GatheredSolidBody {
    RefHolder<Object> object;
    std::shared_ptr<FRW::ZarnNodeData> node;
};
using SolidBodyList = std::vector<GatheredSolidBody>;

class SceneEnumProc : public ITreeEnumProc {
public:
    // Walks the scene (when given) and fills the containers; with a usage record, also feeds it and
    // sets its counts.
    SceneEnumProc(IScene* scene, TimeValue time, SolidBodyList& solidBodies, FRW::ZarnNodeList& nodes,
                  FRW::ZarnMeshList& meshes, std::vector<FRW::ZarnMaterialData>& materials,
                  FRW::TextureLibrary& textureMaps, const GatherOptions& options, ExportUsageRecord* usage);

    // Always continues, so that the children of a skipped node are looked at too.
    int callback(INode* node) override;

private:
    // The instances of one object as the host lists them, asked once per object, grouped by material;
    // `usable` is false when the object's geometry cannot be shared (no group at all).
    struct InstanceGroups {
        bool usable = false;
        std::unordered_map<const Mtl*, std::vector<INode*>> byMaterial;
    };

    // The nodes that show the same object with the same material, when they are more than one; null
    // when the node is in no group.
    const std::vector<INode*>* CollectInstances(INode* node);
    void RegisterInstances(const std::vector<INode*>* group, INode* node,
                           const std::shared_ptr<FRW::ZarnNodeData>& record);
    bool ShowsSolidBody(INode* node) const;
    // Gives the record its geometry: a mesh record or a solid-body entry.
    void GatherGeometry(INode* node, const std::shared_ptr<FRW::ZarnNodeData>& record, const WStr& rawName);
    void GatherMaterials(INode* node, FRW::ZarnNodeData& record, FRW::ZarnMeshData* mesh);
    void GatherMultiMaterial(Mtl* multi, INode* node, FRW::ZarnNodeData& record, FRW::ZarnMeshData* mesh);
    // The node's wire-colour material record, made on first use.
    FRW::WString WireColorRecordName(INode* node, const FRW::ZarnNodeData& record);
    // The name of the material's record, made when the material is met first.
    FRW::WString MaterialRecordName(Mtl* material, FRW::ZarnMeshData* mesh);
    // Sets the mesh's double-sided flag from a glTF material; true when it asks for two sides.
    bool ApplyDoubleSided(Mtl* material, FRW::ZarnMeshData* mesh) const;
    // The shell material's sub-material that the options choose, or the material itself.
    Mtl* ChooseShellSubMaterial(Mtl* material) const;

    TimeValue time_;
    GatherOptions options_;
    SolidBodyList& solidBodies_;
    FRW::ZarnNodeList& nodes_;
    FRW::ZarnMeshList& meshes_;
    std::vector<FRW::ZarnMaterialData>& materials_;
    FRW::TextureLibrary& textureMaps_;
    ExportUsageRecord* usage_;
    UniqueNameGenerator nodeNames_;
    MaterialObjectNameGenerator objectNames_;
    std::unordered_map<const Mtl*, WStr> materialNames_;
    std::unordered_map<INode*, FRW::WString> wireColorNames_;
    std::unordered_map<INode*, std::shared_ptr<FRW::ZarnNodeData>> instanceOwners_;
    std::unordered_map<const Object*, InstanceGroups> instancesByObject_;              // by object reference
    std::unordered_map<FRW::WString, std::shared_ptr<FRW::ZarnMeshData>> meshesByKey_; // by object key
    std::unordered_set<INode*> selected_;
};

// Faces pick a multi-material's sub-material by the id its slot carries, as the host does (falling
// back to the id modulo the slot count when no slot has it); the converter takes a face's id as a
// position in the node's list, which holds one entry per slot. So each face group gets the position
// of the slot its id picks; groups that land on one slot merge.
void PointFacesAtSlots(const IMultiMtl& multi, FRW::ZarnMeshData& mesh);

// The object a node's geometry comes from: its object reference, through derived objects that hold no
// modifiers; null for a node without an object.
Object* EffectiveObjectRef(INode* node);

} // namespace sceneship
