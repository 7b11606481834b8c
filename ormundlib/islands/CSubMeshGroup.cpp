/*
 * Keeps a tree of island groups and works out each group's boxes, surfaces, outline and depth. A
 * group stores island indices only and asks the mesh above it for the islands, so these operations
 * need it to hang below a mesh. Reading a measure runs its update function, which goes from the
 * node to its parent group and reads the member of the same name from the group's islands and
 * child groups, and so on down the tree. Edits pass indices and children up to the parent group.
 * An island listed twice in a tree adds to the surfaces twice and is transformed twice.
 */
#include "ormundlib/islands/CSubMeshGroup.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/transform/CTransform2.h"

#include <algorithm>
#include <memory>

namespace NOMD {

namespace {

// The pointer form of dynamic_cast gives null for a parent of another type, which is turned into a
// CEx here.
CSubMeshGroup& GroupOf(CVal* member) {
    CSubMeshGroup* group = dynamic_cast<CSubMeshGroup*>(&member->SetParent());
    if (!group)
        throw CEx("The owner of a group member is not a group.");
    return *group;
}

// The child groups, in table order.
template <class F>
void ForEachChild(const CVal& group, F f) {
    for (const CRef& child : group.GetTable("Children"))
        if (auto* g = dynamic_cast<CSubMeshGroup*>(child.GetPtr()))
            f(*g);
}

// Hands fromIsland the group's own islands, then its child groups. A child is not opened up here:
// reading its member runs this same function one level down. Indices for which the mesh returns no
// island are skipped.
template <class FromIsland>
void Aggregate(const CSubMeshGroup& group, FromIsland fromIsland, const char* member) {
    CMultiMeshUV& mesh = group.GetParentOfType<CMultiMeshUV>();
    for (const int i : group.GetInts("IslandIDs"))
        if (const CSubMesh* island = mesh.GetIsland(unsigned(i)))
            fromIsland(*island, member);
    ForEachChild(group, [&](const CSubMeshGroup& child) { fromIsland(child, member); });
}

void BoxOf(CVal* node, const char* member) {
    CBox3D box;
    Aggregate(
        GroupOf(node), [&](const CVal& from, const char* m) { box.Grow(from.GetBox3D(m)); }, member);
    node->SetBox3D() = box;
}

// A group without islands and children gives 0. Islands of 2.0 and 3.5 and a child group whose own
// sum is 1.5 give 7.0.
void SurfaceOf(CVal* node, const char* member) {
    double sum = 0;
    Aggregate(
        GroupOf(node), [&](const CVal& from, const char* m) { sum += from.GetDouble(m); }, member);
    node->SetDouble() = sum;
}

void UpdateBBoxUV(CVal* node) {
    BoxOf(node, "BBoxUV");
}
void UpdateBBox3D(CVal* node) {
    BoxOf(node, "BBox3D");
}
void UpdateSurfUV(CVal* node) {
    SurfaceOf(node, "SurfUV");
}
void UpdateSurf3D(CVal* node) {
    SurfaceOf(node, "Surf3D");
}

// The update functions find their group through the node's parent, so the parent has to be set
// before the first read.
CRef Aggregated(VALTYPES type, CVal::UpdateFunction f, CVal* group) {
    CRef r(type, alwaysUpdate);
    r->SetUpdateFunction(f);
    r->SetParent(group);
    return r;
}

} // namespace

CSubMeshGroup::CSubMeshGroup(CVal* owner) : CVal(VT_TABLE, none) {
    SetParent(owner);
    CRef children(VT_TABLE, none);
    children->SetParent(this);
    Add("Children", children);
    Add("IslandIDs", CRef(VT_INTS, none));
    Add("BBoxUV", Aggregated(VT_BOX3D, UpdateBBoxUV, this));
    Add("BBox3D", Aggregated(VT_BOX3D, UpdateBBox3D, this));
    Add("SurfUV", Aggregated(VT_DOUBLE, UpdateSurfUV, this));
    Add("Surf3D", Aggregated(VT_DOUBLE, UpdateSurf3D, this));
    CRef topoStable(VT_TABLE, none);
    topoStable->SetParent(this);
    Add("TopoStable", topoStable);
    // The dotted name leads through the TopoStable table, so that table has to be added first.
    Add("TopoStable.Selected", CRef(false, none));
}

CSubMeshGroup::CSubMeshGroup(const CSubMeshGroup& other) = default;

CSubMeshGroup::~CSubMeshGroup() = default;

CSubMeshGroup* CSubMeshGroup::Clone() const {
    return std::make_unique<CSubMeshGroup>(*this).release();
}

CMultiMeshUV& CSubMeshGroup::Mesh() const {
    return GetParentOfType<CMultiMeshUV>();
}

// GetParentOfType answers a missing ancestor with a CEx. For the root that is the ordinary case,
// so it becomes null.
CSubMeshGroup* CSubMeshGroup::GetParentGroup() const {
    try {
        return &GetParentOfType<CSubMeshGroup>();
    } catch (const CEx&) {
        return nullptr;
    }
}

// A direct child of the name wins over deeper ones. An entry of that name that is not a group ends
// the search with null, even with recursive.
CSubMeshGroup* CSubMeshGroup::GetChild(const std::string& name, bool recursive) const {
    const CTable& children = GetTable("Children");
    const std::size_t i = children.Find(name);
    if (i != CTable::npos)
        return dynamic_cast<CSubMeshGroup*>(children.GetAt(i).GetPtr());
    if (!recursive)
        return nullptr;
    CSubMeshGroup* found = nullptr;
    ForEachChild(*this, [&](CSubMeshGroup& child) {
        // ForEachChild cannot stop early, so the children after a hit are passed over here.
        if (found)
            return;
        child.UpdateIfNeeded();
        found = child.GetChild(name, true);
    });
    return found;
}

// With depth 2 the children get 1 and the grandchildren 0, and only the latter add themselves. -1
// is passed on unchanged, since counting it down would give -2, which selects nothing.
void CSubMeshGroup::GetGroupsAtDepth(std::vector<CSubMeshGroup*>& out, int depth) {
    if (depth == 0 || depth == -1)
        out.push_back(this);
    if (depth == -1 || depth > 0)
        ForEachChild(
            *this, [&](CSubMeshGroup& child) { child.GetGroupsAtDepth(out, depth == -1 ? -1 : depth - 1); });
}

// d is the depth given to this group itself: called with 0 on a group that has a child and a
// grandchild below it, the result is 2.
int CSubMeshGroup::GetMaxDepth(int d) const {
    int m = d;
    ForEachChild(*this, [&](const CSubMeshGroup& child) { m = std::max(m, child.GetMaxDepth(d + 1)); });
    return m;
}

void CSubMeshGroup::RemoveEmptyChildren(bool recursive) {
    CTable& children = SetTable("Children");
    for (std::size_t i = 0; i < children.Size();) {
        auto* child = dynamic_cast<CSubMeshGroup*>(children.GetAt(i).GetPtr());
        if (!child) {
            ++i;
            continue;
        }
        // The test comes before the descent, so a child that only becomes empty through the
        // recursive call below stays in the table. After a removal i is not advanced, because the
        // next entry has moved to that position.
        if (child->GetTable("Children").IsEmpty() && child->GetInts("IslandIDs").empty()) {
            children.RemoveAt(i);
            continue;
        }
        if (recursive)
            child->RemoveEmptyChildren(true);
        ++i;
    }
}

bool CSubMeshGroup::RemoveIsland(int islandIndex, bool toParent) {
    const std::vector<int>& ids = GetInts("IslandIDs");
    const auto it = std::find(ids.begin(), ids.end(), islandIndex);
    if (it != ids.end()) {
        // Kept as an offset because the iterator belongs to the list as read, while the erase
        // works on the list that SetInts returns.
        const std::ptrdiff_t at = it - ids.begin();
        if (toParent) {
            // Without a parent group the index stays listed, and the result is still true because
            // it was found.
            CSubMeshGroup* parent = GetParentGroup();
            if (!parent)
                return true;
            parent->SetInts("IslandIDs").push_back(islandIndex);
        }
        std::vector<int>& own = SetInts("IslandIDs");
        own.erase(own.begin() + at);
        return true;
    }
    bool removed = false;
    // The || skips the remaining calls after the first hit, so one call changes at most one
    // listing.
    ForEachChild(
        *this, [&](CSubMeshGroup& child) { removed = removed || child.RemoveIsland(islandIndex, toParent); });
    return removed;
}

// Going last first lets Dissolve pass the group's own list, which shrinks during the loop: with
// {4, 7, 9}, taking out 9 leaves 4 and 7 at positions 0 and 1. The parent therefore receives the
// indices in reverse order.
void CSubMeshGroup::RemoveIslands(const std::vector<int>& indices, bool toParent) {
    for (std::size_t i = indices.size(); i-- > 0;)
        RemoveIsland(indices[i], toParent);
}

void CSubMeshGroup::Dissolve() {
    CSubMeshGroup* parent = GetParentGroup();
    if (!parent)
        return;
    RemoveIslands(GetInts("IslandIDs"), true);
    CTable& children = SetTable("Children");
    CTable& target = parent->SetTable("Children");
    for (std::size_t i = 0; i < children.Size(); ++i) {
        const CRef child = children.GetAt(i);
        target.Add(children.GetNameAt(i), child);
        child->SetParent(parent);
    }
    // Emptied only after the loop, which reads the children by position.
    children.Clear();
}

// The outlines are joined into one list without separators, so the result does not tell where one
// island's points end.
void CSubMeshGroup::GetOutline(std::vector<CVector2>& out) const {
    out.clear();
    CMultiMeshUV& mesh = Mesh();
    std::vector<CVector2> part;
    for (const int i : GetInts("IslandIDs"))
        if (const CSubMesh* island = mesh.GetUpdatedIsland(unsigned(i))) {
            island->GetOutline(part);
            out.insert(out.end(), part.begin(), part.end());
        }
    ForEachChild(*this, [&](const CSubMeshGroup& child) {
        child.UpdateIfNeeded();
        child.GetOutline(part);
        out.insert(out.end(), part.begin(), part.end());
    });
}

// The boxes and surfaces need no notice of the move, since they are worked out again on each read.
void CSubMeshGroup::Transform(const CTransform2& t) {
    CMultiMeshUV& mesh = Mesh();
    for (const int i : GetInts("IslandIDs"))
        if (CSubMesh* island = mesh.GetIsland(unsigned(i)))
            island->Transform(t);
    ForEachChild(*this, [&](CSubMeshGroup& child) { child.Transform(t); });
}

bool CSubMeshGroup::IsTopoStableSelected(const CVal& group) {
    return group.GetBool("TopoStable.Selected");
}

} // namespace NOMD
