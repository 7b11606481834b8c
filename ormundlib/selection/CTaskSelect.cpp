/*
 * Changes the selected and highlighted state of vertices, edges, triangles, islands or island
 * groups as the parameters ask. Select dispatches on the primitive type. Apart from groups, the
 * branches share one path: optional reset, a working set of ids, filters, then the action and the
 * highlight. Vertices, edges and triangles also leave mark bits on their mirror partners, which
 * are brought up to date after the action. Do saves the last selected and last highlighted edge
 * before selecting, since a shortest path may start there, and Undo puts both back.
 */
#include "ormundlib/selection/CTaskSelect.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/TaskRegistry.h"
#include "ormundlib/islands/CDataSym.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/islands/CSubMeshGroup.h"
#include "ormundlib/islands/NDataSym.h"
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/selection/WorkingSets.h"
#include "ormundlib/tasks/CTaskIslandProperties.h"
#include "ormundlib/util/CEx.h"

#include <algorithm>
#include <functional>

namespace NOMD {

using namespace MeshFlags;

namespace {

enum class EAction { None, Select, DeSelect, Mirror };

// The first enabled key wins, in the order Select, DeSelect, Mirror. With none enabled the
// selection stays as it is, which lets a request change the highlight alone.
EAction ActionOf(const CVal& p) {
    if (p.Enabled("Select"))
        return EAction::Select;
    if (p.Enabled("DeSelect"))
        return EAction::DeSelect;
    if (p.Enabled("Mirror"))
        return EAction::Mirror;
    return EAction::None;
}

void Apply(EAction action, unsigned& flags, unsigned bit) {
    switch (action) {
    case EAction::Select:
        flags |= bit;
        break;
    case EAction::DeSelect:
        flags &= ~bit;
        break;
    // Toggles the bit, so applying Mirror twice to the same id restores it.
    case EAction::Mirror:
        flags ^= bit;
        break;
    case EAction::None:
        break;
    }
}

CDataSelect& DataSelectOf(CMultiMeshUV& mesh) {
    CDataSelect* data = dynamic_cast<CDataSelect*>(&mesh.Set("DataSelect"));
    if (!data)
        throw CEx("The mesh has no selection data: 'DataSelect'");
    return *data;
}

const CDataSym& DataSymOf(COrmund& engine) {
    const CDataSym* sym = dynamic_cast<const CDataSym*>(&engine.GetUpdatedMesh().Get("DataSym"));
    if (!sym)
        throw CEx("The mesh has no symmetry data: 'DataSym'");
    return *sym;
}

// The ids whose island passes the island filters of the request.
void FilterByIsland(const CMultiMeshUV& mesh, const CVal& p, const CMultiMeshUV::IslandPosMap& map,
                    WorkingSet& ids, bool selectedFilter = true) {
    const bool visible = p.Enabled("FilterIslandVisible"),
               selected = selectedFilter && p.Enabled("FilterIslandSelected");
    if (!visible && !selected)
        return;
    std::erase_if(ids, [&](int id) {
        // A negative id turns into a huge unsigned one and falls outside the map. An id without an
        // island gets flags 0 below and is dropped by either filter; with both filters on, the
        // island must be visible and selected.
        const unsigned island = unsigned(id) < map.size() ? map[unsigned(id)].island : kNoID;
        const CSubMesh* s =
            island < mesh.GetIslandNB() ? const_cast<CMultiMeshUV&>(mesh).GetIsland(island) : nullptr;
        const unsigned f = s ? s->GetFlags() : 0;
        return (visible && !(f & kVisible)) || (selected && !(f & kSelected));
    });
}

// The resets of vertices, triangles and islands: the first id unselected with
// "ResetBeforeIfUnselected", then "ResetBefore".
void ResetSelection(const CVal& p, unsigned firstID, unsigned count,
                    const std::function<unsigned&(unsigned)>& flags) {
    // Acting on an id that is already selected keeps the rest of the selection; acting on an
    // unselected one starts afresh. A first id out of range skips this reset, but not the one
    // below.
    if (firstID < count && p.Enabled("ResetBeforeIfUnselected") && !(flags(firstID) & kSelected))
        for (unsigned i = 0; i < count; ++i)
            flags(i) &= ~kSelected;
    if (p.Enabled("ResetBefore"))
        for (unsigned i = 0; i < count; ++i)
            flags(i) &= ~kSelected;
}

// The action on the selected bit, then the highlight.
void ActAndHighlight(const CVal& p, const WorkingSet& ids, unsigned count,
                     const std::function<unsigned&(unsigned)>& flags) {
    const EAction action = ActionOf(p);
    for (const int id : ids)
        Apply(action, flags(unsigned(id)), kSelected);
    // The old highlight is cleared before the new one is set; the other way round, the ids just
    // highlighted would go dark again.
    if (!p.Enabled("KeepHighlighted"))
        for (unsigned i = 0; i < count; ++i)
            flags(i) &= ~kHighlighted;
    if (p.Enabled("Highlight"))
        for (const int id : ids)
            flags(unsigned(id)) |= kHighlighted;
}

// These bits are private to the flags word of their primitive type, so equal values do not clash:
// 0x100 marks a mirrored triangle here, while on an edge it is a constraint.
constexpr unsigned kVertMirrorMark = 0x20;
constexpr unsigned kEdgeHighlightedPair = 0x80;
constexpr unsigned kEdgeMirrorMark = 0x800;
constexpr unsigned kEdgeSelectedPair = 0x1000;
constexpr unsigned kTriMirrorMark = 0x100;

void SelectVertices(COrmund& engine, CTaskSelectParams& p) {
    CMultiMeshUV& mesh = engine.GetMesh();
    const unsigned n = mesh.GetVertNB();
    const auto flags = [&](unsigned i) -> unsigned& { return mesh.GetVert(i).flags; };
    ResetSelection(p, p.GetPrimID(0), n, flags);
    // Searched after the reset, so a search that reads the selected bits sees them already
    // cleared.
    WorkingSet w = GetVertWorkingSet(mesh, p, &engine.GetRootProgress());
    FilterByIsland(mesh, p, mesh.GetVertIslandMap(), w);
    ActAndHighlight(p, w, n, flags);
    const std::vector<int>& map = DataSymOf(engine).GetMirrorMap();
    CMultiMeshUV& m = engine.GetMesh();
    for (unsigned v = 0; v < m.GetVertNB(); ++v)
        m.GetVert(v).flags &= ~kVertMirrorMark;
    // Marks are rebuilt from the whole selection, not just from the ids acted on. With the map {1,
    // 0, -1} and vertices 0 and 2 selected, only vertex 1 is marked, as -1 stands for no partner.
    // The map may be shorter than the vertex list, hence the second bound.
    for (unsigned v = 0; v < m.GetVertNB() && v < map.size(); ++v)
        if (map[v] != -1 && unsigned(map[v]) < m.GetVertNB() && (m.GetVert(v).flags & kSelected))
            m.GetVert(unsigned(map[v])).flags |= kVertMirrorMark;
}

void SelectEdges(COrmund& engine, CTaskSelectParams& p, CDataSelect& data,
                 std::vector<std::string>* warnings) {
    CMultiMeshUV& mesh = engine.GetMesh();
    const unsigned n = mesh.GetEdgeNB();
    // Records the edges that carry each bit before anything changes, so the later steps clear just
    // those edges. The selected list also feeds the search and the mirror marks, and must
    // therefore be emptied together with the flags on a reset.
    std::vector<unsigned> selected, highlighted, pairMarked, mirrorMarked;
    for (unsigned e = 0; e < n; ++e) {
        const unsigned f = mesh.GetEdge(e).flags;
        if (f & kSelected)
            selected.push_back(e);
        if (f & kHighlighted)
            highlighted.push_back(e);
        if (f & kEdgeHighlightedPair)
            pairMarked.push_back(e);
        if (f & kEdgeMirrorMark)
            mirrorMarked.push_back(e);
    }
    const unsigned first = p.GetPrimID(0);
    if (p.Enabled("ResetBefore") ||
        (first < n && p.Enabled("ResetBeforeIfUnselected") && !(mesh.GetEdge(first).flags & kSelected))) {
        for (const unsigned e : selected)
            mesh.GetEdge(e).flags &= ~kSelected;
        selected.clear();
    }
    // A path without a start begins at the last edge used, taken from the highlight or the
    // selection history. It is written into the parameters because the search reads it from there.
    if (p.Enabled("ShortestPath") && p.GetStartID() == kNoID)
        p.Add("ShortestPath.StartID",
              CRef(p.Enabled("Highlighted") ? data.LastHighlightedEdgeID : data.LastSelectedEdgeID, none));
    WorkingSet w = GetEdgeWorkingSet(mesh, p, selected, highlighted, &engine.GetRootProgress(), warnings);
    FilterByIsland(mesh, p, mesh.GetEdgeIslandMap(), w);
    // Diagonals are dropped before the action, so neither the selection nor the highlight reaches
    // them through this set.
    std::erase_if(w, [&](int e) { return mesh.GetEdge(unsigned(e)).flags & kEdgeDiagonal; });

    const EAction action = ActionOf(p);
    for (const int e : w)
        Apply(action, mesh.GetEdge(unsigned(e)).flags, kSelected);
    const bool highlight = p.Enabled("Highlight"), keep = p.Enabled("KeepHighlighted");
    if (!keep)
        for (const unsigned e : highlighted)
            mesh.GetEdge(e).flags &= ~kHighlighted;
    if (highlight)
        for (const int e : w)
            mesh.GetEdge(unsigned(e)).flags |= kHighlighted;

    // The partner of a frontier edge is its twin, which shows the state through a separate pair
    // bit. Partners are collected first and changed after the loop: if twins 4 and 9 are both in
    // the set, changing 9 while visiting 4 would be undone when the loop reaches 9 and clears its
    // bit.
    std::vector<unsigned> pairs;
    for (const int id : w) {
        CEdgeUV& e = mesh.GetEdge(unsigned(id));
        e.flags &= ~kEdgeSelectedPair;
        if ((e.flags & kEdgeFrontier) && e.twinEdgeID < n)
            pairs.push_back(e.twinEdgeID);
    }
    // The bit follows the action itself, so deselecting an edge also clears the pair bit of its
    // twin.
    for (const unsigned e : pairs)
        Apply(action, mesh.GetEdge(e).flags, kEdgeSelectedPair);
    if (!keep)
        for (const unsigned e : pairMarked)
            mesh.GetEdge(e).flags &= ~kEdgeHighlightedPair;
    if (highlight)
        for (const unsigned e : pairs)
            mesh.GetEdge(e).flags |= kEdgeHighlightedPair;

    for (const unsigned e : mirrorMarked)
        mesh.GetEdge(e).flags &= ~kEdgeMirrorMark;
    const CDataSym& sym = DataSymOf(engine);
    CMultiMeshUV& m = engine.GetMesh();
    // Starts from the selection as it was before the action and then applies the same action to
    // the partners. If edge 3 with partner 8 was selected and is now deselected, 8 is marked here
    // and cleared again by the next loop. Reading the present flags here instead would make a
    // Mirror action toggle twice.
    for (const unsigned e : selected)
        if (const unsigned mirror = NDataSym::GetSymEdgeID(sym, e); mirror < m.GetEdgeNB())
            m.GetEdge(mirror).flags |= kEdgeMirrorMark;
    for (const int e : w)
        if (const unsigned mirror = NDataSym::GetSymEdgeID(sym, unsigned(e)); mirror < m.GetEdgeNB())
            Apply(action, m.GetEdge(mirror).flags, kEdgeMirrorMark);

    const unsigned end = p.GetEndID();
    // The end of a path is preferred, then the first requested id, then -1 for none: with 40
    // edges, an end of 12 gives 12, while an end out of range and a first id of 5 give 5.
    const std::int32_t last = end < n ? std::int32_t(end) : first < n ? std::int32_t(first) : -1;
    (highlight ? data.LastHighlightedEdgeID : data.LastSelectedEdgeID) = last;
    // Acting on the highlighted edges also moves the selection history to the last highlighted
    // edge, and that edge is lit again in case the clearing above put it out. A value of -1 fails
    // the bound check.
    if (p.Enabled("Highlighted")) {
        data.LastSelectedEdgeID = data.LastHighlightedEdgeID;
        if (unsigned(data.LastHighlightedEdgeID) < m.GetEdgeNB())
            m.GetEdge(unsigned(data.LastHighlightedEdgeID)).flags |= kHighlighted;
    }
}

void SelectTriangles(COrmund& engine, CTaskSelectParams& p) {
    CMultiMeshUV& mesh = engine.GetMesh();
    const unsigned n = mesh.GetTriNB();
    const auto flags = [&](unsigned i) -> unsigned& { return mesh.GetTri(i).flags; };
    ResetSelection(p, p.GetPrimID(0), n, flags);
    const WorkingSet found = GetTriWorkingSet(mesh, p);
    std::vector<unsigned> tris(found.begin(), found.end());
    // Selection works on whole polygons: one triangle of a quad brings in the other before the
    // filter and the action see the set.
    mesh.ExpandTrisToPolys(tris);
    WorkingSet w(tris.begin(), tris.end());
    FilterByIsland(mesh, p, mesh.GetTriIslandMap(), w);
    ActAndHighlight(p, w, n, flags);
    for (unsigned t = 0; t < n; ++t)
        mesh.GetTri(t).flags &= ~kTriMirrorMark;
    const CDataSym& sym = DataSymOf(engine);
    CMultiMeshUV& m = engine.GetMesh();
    for (unsigned t = 0; t < m.GetTriNB(); ++t) {
        const unsigned f = m.GetTri(t).flags;
        // A selected triangle that already bears a mark is passed over. If 2 and 7 are each
        // other's partners and both selected, 2 marks 7, and 7 then leaves 2 unmarked.
        if ((f & kSelected) && !(f & kTriMirrorMark))
            if (const unsigned mirror = NDataSym::GetSymTriID(sym, t); mirror < m.GetTriNB())
                m.GetTri(mirror).flags |= kTriMirrorMark;
    }
}

void SelectIslands(COrmund& engine, CTaskSelectParams& p) {
    CMultiMeshUV& mesh = engine.GetMesh();
    const unsigned n = mesh.GetIslandNB();
    // Island flags are reached through GetFlags and SetFlags, while the shared helpers need
    // references, so they work on this copy. It is written back at the end, which means the search
    // still sees the island flags from before the reset.
    std::vector<unsigned> islandFlags(n);
    for (unsigned i = 0; i < n; ++i)
        islandFlags[i] = mesh.GetIsland(i)->GetFlags();
    const auto flags = [&](unsigned i) -> unsigned& { return islandFlags[i]; };
    ResetSelection(p, p.GetPrimID(0), n, flags);
    WorkingSet w = GetIslandWorkingSet(mesh, p);
    if (p.Enabled("FilterIslandVisible"))
        std::erase_if(w, [&](int i) { return !(islandFlags[unsigned(i)] & kVisible); });
    ActAndHighlight(p, w, n, flags);
    for (unsigned i = 0; i < n; ++i)
        mesh.GetIsland(i)->SetFlags(islandFlags[i]);
}

void GroupAction(EAction action, CSubMeshGroup& group) {
    // Mirror depends on the present state: a selected group is deselected and any other is
    // selected. Without an action the group is left alone.
    if (action == EAction::Select ||
        (action == EAction::Mirror && !CSubMeshGroup::IsTopoStableSelected(group)))
        SetIslandSelected(group);
    else if (action != EAction::None)
        SetIslandDeselected(group);
}

void SelectIslandGroups(COrmund& engine, CTaskSelectParams& p) {
    CMultiMeshUV& mesh = engine.GetUpdatedMesh();
    CSubMeshGroup* root = dynamic_cast<CSubMeshGroup*>(&mesh.Set("RootGroup"));
    if (!root)
        throw CEx("The mesh has no island groups: 'RootGroup'");
    std::vector<CSubMeshGroup*> groups;
    root->GetGroupsAtDepth(groups, -1);
    // Comes before the action, so Mirror together with a reset selects each group it acts on.
    if (p.Enabled("ResetBefore"))
        for (CSubMeshGroup* g : groups)
            SetIslandDeselected(*g);
    const EAction action = ActionOf(p);
    // "All" takes precedence and ends the method, so "Names" is not read then. Below, a name
    // without a matching group is skipped.
    if (p.Enabled("All")) {
        for (CSubMeshGroup* g : groups)
            GroupAction(action, *g);
        return;
    }
    if (!p.Exists("Names"))
        return;
    for (const std::string& name : p.GetStrings("Names"))
        if (CSubMeshGroup* g = root->GetChild(name, true))
            GroupAction(action, *g);
}

// Shows only the islands holding selected edges, or every island when no edge is selected.
void AutoHideIslands(COrmund& engine) {
    CMultiMeshUV& mesh = engine.GetUpdatedMesh();
    bool any = false;
    for (unsigned e = 0; e < mesh.GetEdgeNB() && !any; ++e)
        any = mesh.GetEdge(e).flags & kSelected;
    for (unsigned i = 0; i < mesh.GetIslandNB(); ++i) {
        CSubMesh& island = *mesh.GetIsland(i);
        // With no selected edge in the mesh this starts as true and the search is skipped, so all
        // islands come back into view.
        bool show = !any;
        for (unsigned k = 0; k < island.GetEdgeNB() && !show; ++k)
            show = mesh.GetEdge(island.GetEdgeIDs()[k]).flags & kSelected;
        island.SetFlags(show ? island.GetFlags() | kVisible : island.GetFlags() & ~kVisible);
    }
}

} // namespace

void SetIslandSelected(CVal& value) {
    // Groups keep their state under this key of the value, not in a flags word like edges or
    // triangles.
    value.SetBool("TopoStable.Selected") = true;
}

// The undo flags are gathered here because they must cover whatever the request will change: the
// flags of its primitive type, the UVs when the extremities finder applies them, and the island
// flags when islands are hidden. A new side effect in Select needs its undo flag here as well.
CTaskSelect::CTaskSelect(const CRef& params) : CTask(kUndoFlags, "Select", true) {
    CRef p = MakeParams<CTaskSelectParams>(params);
    const CTaskSelectParams& sp = dynamic_cast<const CTaskSelectParams&>(*p);
    if (sp.Exists("ExtremitiesFinder") && sp.Enabled("ExtremitiesFinder") &&
        sp.Get("ExtremitiesFinder").Exists("ApplyUV") && sp.Get("ExtremitiesFinder").Enabled("ApplyUV"))
        AddUndoFlags(kUndoUVW);
    const bool highlight = sp.Enabled("Highlight");
    if (sp.Enabled("Select"))
        SetString("Name") = highlight ? "Highlight " : "Select ";
    if (sp.Enabled("DeSelect"))
        SetString("Name") = highlight ? "Unhighlight " : "Deselect ";
    if (sp.Enabled("Mirror"))
        SetString("Name") = highlight ? "Mirror highlight " : "Mirror ";
    switch (sp.GetPrimType()) {
    case PRIM_VERTEX:
        AddUndoFlags(kUndoVertFlags);
        break;
    case PRIM_EDGE:
        AddUndoFlags(kUndoEdgeFlags);
        break;
    case PRIM_TRIANGLE:
        AddUndoFlags(kUndoTriFlags);
        break;
    case PRIM_ISLAND:
        AddUndoFlags(kUndoIslandFlags);
        break;
    case PRIM_ISLANDGROUP:
        AddUndoFlags(kUndoGroups);
        break;
    default:
        break;
    }
    if (sp.Enabled("AutoHideIslands"))
        AddUndoFlags(kUndoIslandFlags);
    SetParams(p);
}

CTaskSelect::CTaskSelect(const CTaskSelect& other) = default;
CTaskSelect::~CTaskSelect() = default;
CTaskSelect* CTaskSelect::Clone() const {
    // The caller takes ownership of the returned raw pointer.
    return std::make_unique<CTaskSelect>(*this).release();
}

void CTaskSelect::Select(COrmund& engine, CTaskSelectParams& p, CDataSelect& data,
                         std::vector<std::string>* warnings) {
    switch (p.GetPrimType()) {
    case PRIM_VERTEX:
        if (p.Enabled("InterpretIDsUsingOriginalUVWPolys")) {
            std::vector<int> converted;
            ConvertImportedVertIDs(p.GetPrimIDs(), engine.GetMeshIO(), converted, engine.GetMesh());
            // The converted ids replace the requested ones, since SelectVertices takes its ids
            // from the parameters.
            p.Add("IDs", CRef(converted, none));
        }
        SelectVertices(engine, p);
        break;
    case PRIM_EDGE:
        SelectEdges(engine, p, data, warnings);
        break;
    case PRIM_TRIANGLE:
        SelectTriangles(engine, p);
        break;
    case PRIM_ISLAND:
        SelectIslands(engine, p);
        break;
    case PRIM_ISLANDGROUP:
        SelectIslandGroups(engine, p);
        break;
    default:
        throw CCodeEx(
            "ormundlib/CTaskSelect", 179,
            "void __cdecl NOMD::CTaskSelect::Select(class NOMD::COrmund &,class NOMD::CTaskSelectParams "
            "&,class NOMD::CDataSelect &)",
            "Unsupported primType for select method");
    }
    // Runs last because visibility follows the selected edges as they stand after the action;
    // highlight requests leave it alone.
    if (p.Enabled("AutoHideIslands") && !p.Enabled("Highlight"))
        AutoHideIslands(engine);
}

void CTaskSelect::Do(COrmund& engine) {
    CTask::Do(engine);
    CDataSelect& data = DataSelectOf(engine.GetMesh());
    // Taken before Select, which overwrites both ids for edges.
    saved.LastSelectedEdgeID = data.LastSelectedEdgeID;
    saved.LastHighlightedEdgeID = data.LastHighlightedEdgeID;
    CTaskSelectParams& p = dynamic_cast<CTaskSelectParams&>(EditParams());
    std::vector<std::string> warnings;
    Select(engine, p, data, &warnings);
    if (p.Enabled("ReturnEdgesSel")) {
        const CMultiMeshUV& mesh = engine.GetMesh();
        std::vector<int> list;
        for (unsigned e = 0; e < mesh.GetEdgeNB(); ++e) {
            const CEdgeUV& edge = mesh.GetEdge(e);
            if (!(edge.flags & kSelected) || (edge.flags & kEdgeDiagonal))
                continue;
            // Takes the first of the edge's two triangles that is not a fill-in, so an edge
            // between two polygons is listed once, for one of them. Edges with fill-in triangles
            // only are left out.
            unsigned tri = kNoID;
            if (edge.GetTriNB() >= 1 && !(mesh.GetTri(edge.GetTriID(0)).flags & kTriFillIn))
                tri = edge.GetTriID(0);
            else if (edge.GetTriNB() >= 2 && !(mesh.GetTri(edge.GetTriID(1)).flags & kTriFillIn))
                tri = edge.GetTriID(1);
            if (tri == kNoID)
                continue;
            const unsigned poly = mesh.GetTri(tri).polyID;
            if (poly == kNoID)
                continue;
            const auto& edges = mesh.GetPoly(poly).edges;
            int position = -1;
            for (unsigned k = 0; k < edges.size(); ++k)
                if (edges[k] == e) {
                    position = int(k);
                    break;
                }
            // The list is flat, two numbers per edge: the polygon and the place of the edge within
            // it. The third edge of polygon 6 adds 6 and 2; a place of -1 means the polygon does
            // not list the edge.
            list.push_back(int(poly));
            list.push_back(position);
        }
        NewResultTable().Add("EdgeSelection", CRef(list, none));
    }
    if (!warnings.empty()) {
        std::string text;
        for (const std::string& w : warnings)
            text += (text.empty() ? "" : " ") + w;
        // An existing table is reused, so the warnings join the edge list stored above instead of
        // replacing it. All messages go into one text, separated by spaces.
        CVal& result = Result().IsValid() && Result()->GetType() == VT_TABLE ? *Result() : NewResultTable();
        result.Add("Warning.Code", CRef(1, none));
        result.Add("Warning.Msg", CRef(text, none));
    }
    SaveAfter(engine);
}

void CTaskSelect::Undo(COrmund& engine) {
    CDataSelect& data = DataSelectOf(engine.GetMesh());
    data.LastSelectedEdgeID = saved.LastSelectedEdgeID;
    data.LastHighlightedEdgeID = saved.LastHighlightedEdgeID;
    CTask::Undo(engine);
}

NOMD_REGISTER_TASK(kSelectTask, CTaskSelect)

} // namespace NOMD
