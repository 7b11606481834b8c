/*
 * Builds, copies, measures and notifies the mesh with islands. The constructor hangs the named
 * nodes in the value tree; island objects live in the "Islands" table, while the triangle lists
 * and element-to-island maps are plain vectors that must stay in step with it. Copy construction,
 * assignment and cloning all go through Copy, which moves tree and vectors together. When a vertex
 * moves, the change hooks find its island through those maps, then tell the registered property
 * sets. These are raw pointers with a back pointer in each set, so registration and destruction
 * must maintain both ends.
 */
#include "ormundlib/islands/CMultiMeshUV.h"

#include "ormundlib/islands/CDataMap.h"
#include "ormundlib/islands/CDataSelect.h"
#include "ormundlib/islands/CDataSym.h"
#include "ormundlib/islands/CSubMeshGroup.h"
#include "ormundlib/islands/CSubMeshPropSet.h"
#include "ormundlib/islands/CSymPlane.h"
#include "ormundlib/islands/MeshStatistics.h"
#include "ormundlib/transform/CTransform2.h"
#include "ormundlib/util/HeapBytes.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace NOMD {

// The cast needs the complete CMultiMeshUV type, which this file includes. Casting the parent's
// address instead of the reference gives null for a parent of another type where a reference cast
// would throw; MeshOf in CDataSym.cpp relies on that null.
const CMultiMeshUV* CVal::GetOwnerMesh() const {
    return dynamic_cast<const CMultiMeshUV*>(&GetParent());
}

CMultiMeshUV* CVal::GetOwnerMesh() {
    return dynamic_cast<CMultiMeshUV*>(&SetParent());
}

CDataSelect::CDataSelect() : CVal(VT_NONE, none) {}
CDataSelect::CDataSelect(const CDataSelect& other) = default;
CDataSelect::~CDataSelect() = default;
CDataSelect* CDataSelect::Clone() const {
    return std::make_unique<CDataSelect>(*this).release();
}

namespace {

// The first argument becomes the parent and only the rest reach T's constructor. That is why calls
// such as Owned<CDataSym>(this, this) name the mesh twice.
template <class T, class... Args>
CRef Owned(CVal* owner, Args&&... args) {
    CRef r(std::make_unique<T>(std::forward<Args>(args)...).release());
    r->SetParent(owner);
    return r;
}

// The limits are passed as minimum, then maximum, though stored in the other order: the density
// call gives default 1.0, MinValue 0.1 and MaxValue 4.0.
CRef DataMap(const char* primType, double defaultValue, double minValue, double maxValue,
             const char* scaleType) {
    CRef map(std::make_unique<CDataMap>(addDefault).release());
    map->SetString("PrimType") = primType;
    map->SetDouble("DefaultValue") = defaultValue;
    map->SetString("ScaleType") = scaleType;
    map->Add("MaxValue", CRef(maxValue, none));
    map->Add("MinValue", CRef(minValue, none));
    return map;
}

} // namespace

CMultiMeshUV::CMultiMeshUV(CVal* owner) {
    SetParent(owner);
    Add("Islands", Owned<CVal>(this, VT_TABLE, none));
    Add("DataSelect", Owned<CDataSelect>(this));
    Add("DataSym", Owned<CDataSym>(this, this));
    Add("SymPlane", Owned<CSymPlane>(this, false, 0.01));
    Add("RayTraceXYZ", Owned<CDataRayTrace>(this, this, true));
    Add("RayTraceUVW", Owned<CDataRayTrace>(this, this, false));
    Add("MaterialsNames", CRef(VT_STRINGS, none));
    Add("MaterialsPolyIDs", CRef(VT_INTS, none));
    Add("SmoothingGroupsPolyIDs", CRef(VT_INTS, none));
    Add("PolyGroups", CRef(VT_TABLE, none));
    // This table has to exist before the dotted paths below place their maps inside it.
    Add("Maps", CRef(VT_TABLE, none));
    Add("RootGroup", Owned<CSubMeshGroup>(this, this));
    AddQualityStatistics(*this);
    Add("Maps.Density", DataMap("Polygon", 1.0, 0.1, 4.0, "Log"));
    Add("Maps.Pin", DataMap("Vertex", 0.0, 0.0, 1.0, "Normalized"));
    Add("Maps.Protect", DataMap("Vertex", 0.0, -1.0, 1.0, "Normalized"));
    AddIslandStatistics(*this);
}

// The base starts empty and Copy fills everything. The new mesh gets no property sets, because a
// set has a single registeredWith pointer and it still names the source.
CMultiMeshUV::CMultiMeshUV(const CMultiMeshUV& source) : CMeshUV() {
    Copy(source);
}

CMultiMeshUV::~CMultiMeshUV() {
    // Sets that outlive their mesh must not reach back into it.
    for (CSubMeshPropSet* set : propSets)
        set->registeredWith = nullptr;
}

CMultiMeshUV& CMultiMeshUV::operator=(const CMultiMeshUV& source) {
    Copy(source);
    return *this;
}

CMultiMeshUV* CMultiMeshUV::Clone() const {
    return std::make_unique<CMultiMeshUV>(*this).release();
}

void CMultiMeshUV::Copy(const CMultiMeshUV& source) {
    if (&source == this)
        return;
    // The qualified call is essential: CopyFrom is virtual and its override here calls Copy, so an
    // unqualified call would recurse without end.
    CMeshUV::CopyFrom(source);
    // These tables hold indices, not pointers, so they stay valid beside the copied islands and
    // records.
    islandTris = source.islandTris;
    vertIslandMap = source.vertIslandMap;
    triIslandMap = source.triIslandMap;
    edgeIslandMap = source.edgeIslandMap;
    polyIslandMap = source.polyIslandMap;
}

void CMultiMeshUV::CopyFrom(const CMeshUV& source) {
    // The type is tested before anything is written, so a refused source leaves this mesh
    // unchanged.
    const auto* mesh = dynamic_cast<const CMultiMeshUV*>(&source);
    if (!mesh)
        throw CEx("A mesh with islands can only be copied from another mesh with islands.");
    Copy(*mesh);
}

// What grows with the mesh, as the allocator holds it, so that the undo budget follows the real
// memory: the records with their lists, every island (its object, lists, handle and entry, and its
// members once made), the islands' triangle lists and the four maps. The members of the mesh itself,
// a few kilobytes whatever its size, are the fixed 56.
std::uint64_t CMultiMeshUV::GetMemSize() const {
    std::uint64_t size = 56 + GetRecordHeapBytes() + HeapBytesOf(islandTris) + HeapBytesOf(vertIslandMap) +
                         HeapBytesOf(triIslandMap) + HeapBytesOf(edgeIslandMap) + HeapBytesOf(polyIslandMap);
    // The outer vector's block holds only the inner vectors' headers; their own blocks are added
    // here.
    for (const std::vector<unsigned>& list : islandTris)
        size += HeapBytesOf(list);
    // Reads the entries as they stand, so measuring does not trigger a recomputation of the
    // islands.
    const CTable& islands = IslandsNode().GetTable();
    for (std::size_t i = 0; i < islands.Size(); ++i) {
        const auto* island = dynamic_cast<const CSubMesh*>(islands.GetAt(i).GetPtr());
        if (!island)
            continue;
        size += sizeof(CTable::SEntry) + HeapBlockBytes(sizeof(int)) + HeapBlockBytes(sizeof(CSubMesh)) +
                island->GetOwnedBytes();
        for (const CSubMesh::IDs* list :
             {&island->vertIDs, &island->edgeIDs, &island->polyIDs, &island->opening, &island->loopStarts})
            size += HeapBytesOf(*list);
    }
    return size;
}

int CMultiMeshUV::GetSizeInMem() const {
    return GetInt("SizeInMem");
}

// Islands ----------------------------------------------------------------------------------------------

CVal& CMultiMeshUV::IslandsNode() {
    return Set("Islands");
}

const CVal& CMultiMeshUV::IslandsNode() const {
    return Get("Islands");
}

unsigned CMultiMeshUV::GetIslandNB() const {
    return unsigned(IslandsNode().GetTable().Size());
}

CSubMesh* CMultiMeshUV::GetIsland(unsigned i) {
    return dynamic_cast<CSubMesh*>(IslandsNode().SetTable().SetAt(i).GetPtr());
}

// Although const, this may recompute the entry, and it returns a writable island.
CSubMesh* CMultiMeshUV::GetUpdatedIsland(unsigned i) const {
    const CRef& entry = IslandsNode().GetTable().GetAt(i);
    entry->UpdateIfNeeded();
    return dynamic_cast<CSubMesh*>(entry.GetPtr());
}

bool CMultiMeshUV::HasSelectedIsland() const {
    for (unsigned i = 0; i < GetIslandNB(); ++i) {
        const CSubMesh* island = GetUpdatedIsland(i);
        if (island && island->HasFlags(CSubMesh::kSelected | CSubMesh::kShown))
            return true;
    }
    return false;
}

bool CMultiMeshUV::GetIslandIndices(std::vector<unsigned>& out, bool selectedOnly, bool shownOnly,
                                    bool fallBackToAll) const {
    out.clear();
    const bool any = HasSelectedIsland();
    // Take island 0 shown, 1 shown and selected, 2 selected but hidden. Asking for selected and
    // shown gives {1}. If only 2 is selected, no island is both, so with fallBackToAll the
    // selection test is dropped and the result is {0, 1}.
    const bool selectionTest = selectedOnly && !(fallBackToAll && !any);
    for (unsigned i = 0; i < GetIslandNB(); ++i) {
        const CSubMesh* island = GetUpdatedIsland(i);
        if (!island)
            continue;
        if ((!selectionTest || island->HasFlags(CSubMesh::kSelected)) &&
            (!shownOnly || island->HasFlags(CSubMesh::kShown)))
            out.push_back(i);
    }
    // Tells whether a shown selected island exists, not whether out has entries: after a fallback
    // it is false while out may be filled.
    return any;
}

// Hidden and unselected islands are transformed too.
void CMultiMeshUV::TransformIslands(const CTransform& t) {
    for (unsigned i = 0; i < GetIslandNB(); ++i)
        if (CSubMesh* island = GetIsland(i))
            island->Transform(t);
}

// Change notifications ------------------------------------------------------------------------------------

void CMultiMeshUV::OnVertXYZChanged(unsigned vertID) {
    // A vertex made after the last rebuild has no entry and no island to tell.
    if (vertID < vertIslandMap.size())
        if (CSubMesh* island = GetIsland(vertIslandMap[vertID].island))
            island->Invalidate3DCoords();
    // Sets may overlap, so the search does not stop at the first one holding the vertex.
    for (CSubMeshPropSet* set : propSets)
        if (set->GetVertSubID(vertID) != kNoID)
            set->Invalidate3DCoords();
}

// Only the UV invalidation is called; "DataSym" depends on the islands' "3DCoords", not on their
// UVs.
void CMultiMeshUV::OnVertUVWChanged(unsigned vertID) {
    if (vertID < vertIslandMap.size())
        if (CSubMesh* island = GetIsland(vertIslandMap[vertID].island))
            island->InvalidateUVCoords();
    for (CSubMeshPropSet* set : propSets)
        if (set->GetVertSubID(vertID) != kNoID)
            set->InvalidateUVCoords();
}

// Needs no vertex lookup: one call per island and per set replaces a notification for each vertex.
void CMultiMeshUV::OnUVsChanged() {
    for (unsigned i = 0; i < GetIslandNB(); ++i)
        if (CSubMesh* island = GetIsland(i))
            island->InvalidateUVCoords();
    for (CSubMeshPropSet* set : propSets)
        set->InvalidateUVCoords();
}

// The mesh does not own the set. Registering twice lists it twice, and each entry needs its own
// unregistering.
void CMultiMeshUV::RegisterPropSet(CSubMeshPropSet* set) {
    propSets.push_back(set);
    set->registeredWith = this;
}

void CMultiMeshUV::UnregisterPropSet(CSubMeshPropSet* set) {
    const auto it = std::find(propSets.begin(), propSets.end(), set);
    if (it != propSets.end())
        propSets.erase(it);
    // With a set listed twice, the first call erases one entry and keeps the back pointer, since
    // the mesh still notifies the set; the second clears it. A set now registered with another
    // mesh keeps that pointer.
    if (set->registeredWith == this && std::find(propSets.begin(), propSets.end(), set) == propSets.end())
        set->registeredWith = nullptr;
}

} // namespace NOMD
