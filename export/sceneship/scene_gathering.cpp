/*
 * Walks the scene and fills the caller's lists of nodes, meshes, solid bodies and materials. The
 * SceneEnumProc constructor does the whole job: EnumTree calls callback for the nodes, and
 * callback names a node, settles whether it shares an earlier node's mesh, gathers its geometry
 * and then its materials. That order matters, since the material step reads and changes the mesh
 * record the geometry step has filed. Maps keyed by host object, node and material pointers let
 * shared things be made once, so the order of the walk decides which node owns a shared mesh.
 */
#include "export/sceneship/scene_gathering.h"

#include "export/sceneship/materials/material_records.h"
#include "export/sceneship/mesh_records.h"
#include "export/sceneship/usage_record.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/mtl.h"
#include "platform/zsolidtools/brep_object.h"
#include "platform/ztrimesh/triobject.h"

#include <algorithm>
#include <map>

namespace sceneship {

namespace {

// EffectiveObjectRef stops at a derived object that carries modifiers; one of this class is
// refused here, so the nodes that show it each get geometry of their own.
bool UsableEffectiveObject(Object* object) {
    return object && object->ClassID() != DERIVOB_CLASS_ID;
}

// The glTF material's "doubleSided" parameter; 0 when it has none.
int DoubleSidedParameter(Mtl* material) {
    IParamBlock2* block = material->GetParamBlock(0);
    if (!block || !block->GetDesc())
        return 0;
    // The name gives a position in the descriptor, while GetInt wants the parameter's id, hence
    // the second step.
    const int index = block->GetDesc()->NameToIndex(u"doubleSided");
    return index < 0 ? 0 : block->GetInt(block->IndextoID(index), 0);
}

} // namespace

// Rewrites the groups from material ids to slot positions: if the material lists ids 5 and 7,
// faces of id 5 go to slot 0 and those of id 7 to slot 1. An id it does not list keeps its number
// and joins the faces of the slot with that number, if there are any. Run it once per mesh, since
// a second pass would take slots for ids.
void PointFacesAtSlots(const IMultiMtl& multi, FRW::ZarnMeshData& mesh) {
    std::map<std::uint16_t, std::vector<std::uint32_t>> bySlot;
    for (FRW::MaterialFaceGroup& group : mesh.materialFaceGroups) {
        const int slot = multi.SlotOfMaterialID(group.materialId);
        std::vector<std::uint32_t>& faces =
            bySlot[slot < 0 ? group.materialId : static_cast<std::uint16_t>(slot)];
        faces.insert(faces.end(), group.faces.begin(), group.faces.end());
    }
    mesh.materialFaceGroups.clear();
    for (auto& [slot, faces] : bySlot) {
        // Groups that fell on one slot were joined end to end, so sorting brings the face numbers
        // back into rising order.
        std::sort(faces.begin(), faces.end());
        mesh.materialFaceGroups.push_back({std::move(faces), slot});
    }
}

// Steps through derived objects without modifiers, which add nothing to the shape, so nodes that
// reach the same object underneath can be seen as instances of each other. Null for a null node or
// one without an object.
Object* EffectiveObjectRef(INode* node) {
    Object* object = node ? node->GetObjectRef() : nullptr;
    while (object && object->SuperClassID() == GEN_DERIVOB_CLASS_ID) {
        auto* derived = static_cast<IDerivedObject*>(object);
        if (derived->NumModifiers() != 0)
            break;
        object = derived->GetObjRef();
    }
    return object;
}

SceneEnumProc::SceneEnumProc(IScene* scene, TimeValue time, SolidBodyList& solidBodies,
                             FRW::ZarnNodeList& nodes, FRW::ZarnMeshList& meshes,
                             std::vector<FRW::ZarnMaterialData>& materials, FRW::TextureLibrary& textureMaps,
                             const GatherOptions& options, ExportUsageRecord* usage)
    : time_(time), options_(options), solidBodies_(solidBodies), nodes_(nodes), meshes_(meshes),
      materials_(materials), textureMaps_(textureMaps), usage_(usage) {
    // CollectInstances uses this set to keep unselected nodes out of the groups; callback skips
    // such nodes, so one of them could not supply the shared mesh.
    if (scene && options_.selectedOnly) {
        Interface* core = GetCOREInterface();
        for (int i = 0; i < core->GetSelNodeCount(); ++i)
            selected_.insert(core->GetSelNode(i));
    }
    // The walk calls back into this object, so the selection and the members have to be in place
    // by now.
    if (scene)
        scene->EnumTree(this, false, true);
    if (usage_) {
        usage_->nodeCount = static_cast<std::int32_t>(nodes_.size());
        usage_->meshCount = static_cast<std::int32_t>(meshes_.size());
        std::int64_t faces = 0;
        for (const auto& mesh : meshes_)
            faces += mesh->faceCount;
        usage_->totalFaceCount = static_cast<std::int32_t>(faces);
    }
}

int SceneEnumProc::callback(INode* node) {
    // A skipped node still returns TREE_CONTINUE, so it does not cut the walk short.
    if (!node || (options_.selectedOnly && !node->Selected()) || node->IsHidden(0, FALSE))
        return TREE_CONTINUE;
    std::shared_ptr<FRW::ZarnNodeData> record = FRW::MakeZarnNodeData();

    WStr rawName(node->GetName());
    // Changed in rawName itself, so the object key that GatherGeometry makes from it starts from
    // "_1" or "_2" as well.
    if (rawName == WStr(u"1") || rawName == WStr(u"2"))
        rawName = WStr(u"_") + rawName;
    record->name = nodeNames_.MakeUnique(rawName.isNull() ? WStr(u"Node") : rawName).str();
    // What the file shows as the node's name: its unique name.
    record->reservedName = record->name;

    // Comes before the geometry, as it sets the isInstance flag that decides whether this node
    // needs a mesh of its own.
    RegisterInstances(CollectInstances(node), node, record);
    record->transform = node->GetObjTMAfterWSM(time_, nullptr);
    record->visibility = node->IsHidden(0, FALSE) ? 2 : 1;

    // A body ships in world space for its node, so the instances of a body ship it too.
    if (!record->isInstance || ShowsSolidBody(node))
        GatherGeometry(node, record, rawName);
    // The node's own mesh record, an instance's the one it shares; none for other geometry.
    const auto mesh = meshesByKey_.find(record->objectKey);
    GatherMaterials(node, *record, mesh == meshesByKey_.end() ? nullptr : mesh->second.get());

    for (int i = 0; i < node->NumberOfChildren(); ++i)
        if (INode* child = node->GetChildNode(i))
            record->childNames.push_back(child->GetName());
    if (!node->IsRootNode() && node->GetParentNode())
        record->parentName = node->GetParentNode()->GetName();

    nodes_.push_back(record);
    if (usage_)
        AddNodeUsage(*usage_, node);
    return TREE_CONTINUE;
}

// Nodes are grouped by object and then by material, because the mesh record takes on traits of its
// material (slot numbers, double-sidedness) and so cannot serve two. If A and B show an object
// with one material and C shows it with another, A and B share a mesh and C gets its own. Null
// means that the object is not shared.
const std::vector<INode*>* SceneEnumProc::CollectInstances(INode* node) {
    Object* reference = node->GetObjectRef();
    if (!reference)
        return nullptr;
    // The host lists the same instances for every node that shows the object, so one question per
    // object does, and the groups by material are made once.
    auto [entry, added] = instancesByObject_.try_emplace(reference);
    InstanceGroups& groups = entry->second;
    // The early returns leave the entry in place and not usable, so later nodes with the same
    // object get null without asking the host again.
    if (added) {
        INodeTab instances;
        if (IInstanceMgr::GetInstanceMgr()->GetInstances(*node, instances) < 2)
            return nullptr;
        Object* effective = EffectiveObjectRef(node);
        if (!UsableEffectiveObject(effective) ||
            (effective->SuperClassID() == HELPER_CLASS_ID && !effective->CanConvertToType(triObjectClassID)))
            return nullptr;
        groups.usable = true;
        for (INode* instance : instances) {
            // The set is empty when the export is not limited to the selection, and then no
            // instance is filtered out.
            if (!selected_.empty() && !selected_.count(instance))
                continue;
            if (EffectiveObjectRef(instance) != effective)
                continue;
            groups.byMaterial[instance->GetMtl()].push_back(instance);
        }
    }
    if (!groups.usable)
        return nullptr;
    // Static because a pointer to it is returned. RegisterInstances finds no members in it and so
    // treats it like null.
    static const std::vector<INode*> kNone;
    const auto group = groups.byMaterial.find(node->GetMtl());
    return group == groups.byMaterial.end() ? &kNone : &group->second;
}

// The first node of a group to be visited becomes the owner and enters the other members under its
// record. When one of those comes up, it finds the owner, takes its object key and is marked as an
// instance. A group of one has nothing to share.
void SceneEnumProc::RegisterInstances(const std::vector<INode*>* group, INode* node,
                                      const std::shared_ptr<FRW::ZarnNodeData>& record) {
    if (group && group->size() == 1)
        return;
    if (const auto owner = instanceOwners_.find(node); owner != instanceOwners_.end()) {
        record->objectKey = owner->second->objectKey;
        record->isInstance = 1;
        return;
    }
    // Members are given the owner's record, not its key: the key is filled in only afterwards by
    // GatherGeometry, before the next node is visited.
    if (group)
        for (INode* member : *group)
            if (member != node)
                instanceOwners_.emplace(member, record);
}

void SceneEnumProc::GatherGeometry(INode* node, const std::shared_ptr<FRW::ZarnNodeData>& shared,
                                   const WStr& rawName) {
    FRW::ZarnNodeData& record = *shared;
    Object* object = node->EvalWorldState(time_).obj;
    if (!object)
        return;
    // Asked before the triangle conversion, so that a body ships as a body even if it could be
    // converted. The key and flag are set anew because callback sends instances here too, and they
    // would otherwise keep the owner's.
    if (BrepObject::IsBrepObjectSubclass(object, kSolidBodyObjectClassId)) {
        record.objectKey = objectNames_.ObjectName(rawName.isNull() ? WStr(u"BodyObject") : rawName).str();
        record.isInstance = 0;
        solidBodies_.push_back({object, shared});
        return;
    }
    if (!object->CanConvertToType(triObjectClassID))
        return;
    // The conversion may hand back the object itself. It is then cloned, because
    // MeshDataFromZarnMesh removes faces and specifies normals in place, which would change the
    // scene's own mesh.
    Object* converted = object->ConvertToType(time_, triObjectClassID);
    // A private copy in every case; it goes when `copy` lets go of it.
    RefHolder<Object> copy(converted == object ? CloneRefHierarchy(object) : converted);
    if (!copy || copy->ClassID() != triObjectClassID)
        return;
    record.objectKey = objectNames_.ObjectName(rawName.isNull() ? WStr(u"EditableMesh") : rawName).str();
    MeshDataFromZarnMesh(static_cast<TriObject*>(copy.get())->GetMesh(), record.objectKey, &meshes_,
                         static_cast<FRW::UVOriginEnum>(options_.uvOrigin));
    // MeshDataFromZarnMesh fails only for a null list, so the last record is the one just added.
    // Filing it by key lets instances find it through the key they took from their owner.
    meshesByKey_[record.objectKey] = meshes_.back();
}

bool SceneEnumProc::ShowsSolidBody(INode* node) const {
    return BrepObject::IsBrepObjectSubclass(node->EvalWorldState(time_).obj, kSolidBodyObjectClassId) != 0;
}

// Mode 0 keeps the shell itself, mode 1 takes sub-material 1 and other modes take sub-material 0.
// Null when there is no material or the slot is missing or empty.
Mtl* SceneEnumProc::ChooseShellSubMaterial(Mtl* material) const {
    if (!material || options_.shellMaterialMode == 0 || material->ClassID() != BAKE_SHELL_CLASS_ID)
        return material;
    const int slot = options_.shellMaterialMode == 1 ? 1 : 0;
    return slot < material->NumSubMtls() ? material->GetSubMtl(slot) : nullptr;
}

// A node without a material gets a wire colour record, while a shell whose chosen slot is empty
// gets none. The shell is resolved before the multi-material test, so a multi-material inside a
// shell is split into its slots too.
void SceneEnumProc::GatherMaterials(INode* node, FRW::ZarnNodeData& record, FRW::ZarnMeshData* mesh) {
    Mtl* hostMaterial = node->GetMtl();
    if (!hostMaterial) {
        record.materialNames.push_back(WireColorRecordName(node, record));
        return;
    }
    Mtl* material = ChooseShellSubMaterial(hostMaterial);
    if (!material)
        return; // the chosen shell slot is empty: no material at all
    if (material->ClassID() == MULTI_MATERIAL_CLASS_ID) {
        GatherMultiMaterial(material, node, record, mesh);
        // The node's own mesh record; an instance's was pointed at the slots by its first node.
        auto* slots = static_cast<IMultiMtl*>(material->GetInterface(I_MULTIMTL));
        if (slots && mesh && !record.isInstance)
            PointFacesAtSlots(*slots, *mesh);
        return;
    }
    record.materialNames.push_back(MaterialRecordName(material, mesh));
    ApplyDoubleSided(material, mesh);
}

// Slots holding Red, nothing and Blue give three names: Red's record, the node's wire colour and
// Blue's record. A shell whose chosen slot is empty counts as an empty slot here.
void SceneEnumProc::GatherMultiMaterial(Mtl* multi, INode* node, FRW::ZarnNodeData& record,
                                        FRW::ZarnMeshData* mesh) {
    // A face's material id picks the node's material at the id's position in the list: an empty
    // slot keeps its position with the node's wire colour, so that the slots after it stay in place.
    record.materialNames.clear();
    std::vector<Mtl*> subs;
    for (int i = 0; i < multi->NumSubMtls(); ++i) {
        Mtl* sub = ChooseShellSubMaterial(multi->GetSubMtl(i));
        if (!sub) {
            record.materialNames.push_back(WireColorRecordName(node, record));
            continue;
        }
        record.materialNames.push_back(MaterialRecordName(sub, mesh));
        subs.push_back(sub);
    }
    // Each call overwrites the mesh's flag, so the loop stops at the first double-sided material;
    // a single-sided one after it would set the flag back to 0. One double-sided slot thus makes
    // the whole mesh double-sided.
    for (Mtl* sub : subs)
        if (ApplyDoubleSided(sub, mesh))
            break;
}

// Made once per node, so several empty slots of one multi-material share a single record.
FRW::WString SceneEnumProc::WireColorRecordName(INode* node, const FRW::ZarnNodeData& record) {
    if (const auto made = wireColorNames_.find(node); made != wireColorNames_.end())
        return made->second;
    FRW::ZarnMaterialData wire;
    // Its own name in the shared pool, so that no material of the scene can take it.
    wire.name = objectNames_.MakeUnique(WStr(u"WireColor_") + WStr(record.name)).str();
    wire.descriptiveName = u"Wire Color Standard (" + record.name + u")";
    const Color color(static_cast<unsigned int>(node->GetWireColor()));
    wire.diffuseColor = {color.r, color.g, color.b, 0.0f};
    wireColorNames_.emplace(node, wire.name);
    materials_.push_back(wire);
    return wire.name;
}

// A material gets one record, built when the first node that shows it is gathered; later nodes get
// the stored name.
FRW::WString SceneEnumProc::MaterialRecordName(Mtl* material, FRW::ZarnMeshData* mesh) {
    if (const auto known = materialNames_.find(material); known != materialNames_.end())
        return known->second.str();
    MaterialRecordContext context;
    context.forGltf = options_.forGltf != 0;
    context.materialName = [this](const WStr& name, bool forDocument) {
        return objectNames_.MaterialName(name, forDocument);
    };
    // This function does not add to the map of known names itself; BuildMaterialRecord receives it
    // through the context, along with the name maker that draws on the shared pool.
    context.materialNames = &materialNames_;
    context.textureMaps = &textureMaps_;
    if (mesh)
        context.mapChannels.assign(mesh->mapChannels.begin(), mesh->mapChannels.end());
    FRW::ZarnMaterialData record;
    BuildMaterialRecord(context, material, record);
    materials_.push_back(record);
    return record.name;
}

// The result tells whether the material is double-sided, not whether the mesh was changed: a null
// mesh still gets a true answer, and for a material of another kind the mesh's flag is left as it
// was.
bool SceneEnumProc::ApplyDoubleSided(Mtl* material, FRW::ZarnMeshData* mesh) const {
    if (!options_.forGltf || !material || !material->GetInterface(I_SCRIPTEDPLUGIN) ||
        material->ClassID() != GLTF_MATERIAL_CLASS_ID)
        return false;
    const bool doubleSided = DoubleSidedParameter(material) != 0;
    if (mesh)
        mesh->doubleSided = doubleSided ? 1 : 0;
    return doubleSided;
}

} // namespace sceneship
