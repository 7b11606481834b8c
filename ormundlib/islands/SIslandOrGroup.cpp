/*
 * Lets packing code treat a single island and a whole island group alike. The constructor settles
 * once which of the two the node is; methods that differ between them branch on that flag and
 * static_cast the node, so flag and pointer must stay in step. For a group, several queries return
 * a fixed value without looking inside it. CollectChildren walks down a group to list the units
 * below it, and the two free functions apply one operation to such a list.
 */
#include "ormundlib/islands/SIslandOrGroup.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMeshGroup.h"
#include "ormundlib/islands/NDataSym.h"
#include "ormundlib/kernels/PointSetMatch2D.h"
#include "ormundlib/transform/CTransform2.h"

namespace NOMD {

namespace {

CSubMesh& Island(CVal* item) {
    return static_cast<CSubMesh&>(*item);
}

CSubMeshGroup& Group(CVal* item) {
    return static_cast<CSubMeshGroup&>(*item);
}

} // namespace

SIslandOrGroup::SIslandOrGroup(CVal* node) : item(node) {
    isGroup = dynamic_cast<CSubMeshGroup*>(node) != nullptr;
    // dynamic_cast of a null pointer yields null, so a null node also ends here and raises.
    if (!isGroup && !dynamic_cast<CSubMesh*>(node))
        throw CEx("Must be a CSubMeshGroup or a CSubMesh");
}

void SIslandOrGroup::Transform(const CTransform2& t) const {
    if (isGroup)
        Group(item).Transform(t);
    else
        Island(item).Transform(t);
}

void SIslandOrGroup::GetOutline(std::vector<CVector2>& out) const {
    if (isGroup)
        Group(item).GetOutline(out);
    else
        Island(item).GetOutline(out);
}

bool SIslandOrGroup::HasConstrainedEdge() const {
    return isGroup || Island(item).HasConstrainedEdge();
}

int SIslandOrGroup::GetSymType() const {
    return isGroup ? 0 : NDataSym::GetIslandSymType(Island(item));
}

double SIslandOrGroup::GetUVAreaMeasure() const {
    return item->GetBox3D("BBoxUV").GetBoxXY().GetArea() + item->GetDouble("SurfUV");
}

double SIslandOrGroup::GetFirstEdgeAngle() const {
    if (isGroup || Island(item).GetEdgeNB() == 0)
        return 0;
    const CEdgeUV& e = Island(item).GetEdge(0);
    return (e.GetVert(0).UVW - e.GetVert(1).UVW).AngleInXY();
}

double SIslandOrGroup::GetUVTo3DAngle(const CVector3& reference) const {
    if (isGroup)
        return 0;
    const CSubMesh& island = Island(item);
    CVector3 n;
    for (unsigned t = 0; t < island.GetTriNB(); ++t)
        n += island.GetTri(t).GetNormal(true, false);
    if (island.GetTriNB())
        n = n / double(island.GetTriNB());
    // u is perpendicular to the reference and to n, and w = n x u is the scaled part of the
    // reference that lies across n. With reference (0, 0, 1) and n (0, -1, 0), u is (1, 0, 0) and
    // w is (0, 0, 1), so each vertex is seen as (x, z).
    const CVector3 u = reference.Cross(n), w = n.Cross(u);
    std::vector<CVector2> P(island.GetVertNB()), Q(island.GetVertNB());
    for (unsigned i = 0; i < island.GetVertNB(); ++i) {
        const CVertexUV& v = island.GetVert(i);
        P[i] = CVector2(v.XYZ.Dot(u), v.XYZ.Dot(w));
        Q[i] = v.UVW.GetXY();
    }
    // The fit pairs points by index, which is why P and Q are filled in the same vertex order.
    return MatchPointSets2D(P, Q).angle;
}

void SIslandOrGroup::CollectChildren(std::vector<SIslandOrGroup>& out, bool selectedOnly, bool shownOnly,
                                     const std::string& key, bool recursive) const {
    if (!isGroup)
        return;
    const CMultiMeshUV& mesh = item->GetParentOfType<CMultiMeshUV>();
    for (const int i : item->GetInts("IslandIDs")) {
        CSubMesh* island = mesh.GetUpdatedIsland(unsigned(i));
        if (island && (!selectedOnly || island->HasFlags(CSubMesh::kSelected)) &&
            (!shownOnly || island->HasFlags(CSubMesh::kShown)) && (key.empty() || island->Enabled(key)))
            out.emplace_back(island);
    }
    for (const CRef& entry : item->GetTable("Children")) {
        const SIslandOrGroup child(entry.GetPtr());
        // The shown flag is tested on the direct islands above, not on child entries.
        if ((!selectedOnly || CSubMeshGroup::IsTopoStableSelected(*child.item)) &&
            (key.empty() || child.item->Enabled(key)))
            out.push_back(child);
        // The descent does not depend on the tests above: a child group that fails them is still
        // searched, so a selected island in an unselected group is found. When the child passes
        // too, the list can hold both it and units below it.
        if (recursive)
            child.CollectChildren(out, selectedOnly, shownOnly, key, recursive);
    }
}

CBox3D GetItemsBox3D(const std::vector<SIslandOrGroup>& items, const std::string& path) {
    CBox3D box;
    for (const SIslandOrGroup& item : items)
        box.Grow(item.GetBox3D(path));
    return box;
}

void TransformItems(const std::vector<SIslandOrGroup>& items, const CTransform2& t) {
    for (const SIslandOrGroup& item : items)
        item.Transform(t);
}

} // namespace NOMD
