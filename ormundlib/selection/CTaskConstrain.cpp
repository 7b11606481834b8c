/*
 * Runs one pin or edge-constraint request on the mesh, chosen by the "Mode" and "PrimType"
 * strings. Pins are arrays of doubles stored per island under "Pin" and indexed by island-local
 * vertex, while constraints are two bits in the edge flags. Do copies the pins before and after
 * the edit; Undo and Redo call CTask first and then put the matching copy back. The static methods
 * do the editing on the islands that Listed returns. AutoEdgeHV needs no selected edges, as it
 * derives both directions from edge rings and loops.
 */
#include "ormundlib/selection/CTaskConstrain.h"

#include "ormundlib/engine/CDataRepport.h"
#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/TaskRegistry.h"
#include "ormundlib/islands/CDataMap.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/params/CTaskConstrainParams.h"
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/selection/EdgeWalks.h"
#include "ormundlib/util/CEx.h"

#include <cmath>

namespace NOMD {

using namespace MeshFlags;

namespace {

constexpr unsigned kConstraints = kEdgeConstrainedH | kEdgeConstrainedV;

std::vector<unsigned> Listed(const CMultiMeshUV& mesh, bool selectedOnly) {
    std::vector<unsigned> islands;
    mesh.GetIslandIndices(islands, selectedOnly, true, true);
    return islands;
}

[[noreturn]] void Unsupported(const char* method) {
    throw CCodeEx("ormundlib/CTaskConstrain", 0, method, "Unsupported primType for pinUnPin method");
}

bool ShownSelected(unsigned flags) { return (flags & (kVisible | kSelected)) == (kVisible | kSelected); }

// The family of the edge: its ring with it, the loops through all of those both ways, then, in one
// ascending pass, the rings of every marked edge.
std::vector<int> Family(const CMultiMeshUV& mesh, unsigned start) {
    const CTaskSelectParams defaults;
    std::vector<int> marks(mesh.GetEdgeNB(), 0);
    IdSet seeds;
    SelectEdgeRing(mesh, start, seeds);
    // The start has to be a seed even if the ring search leaves it out, or its own loops would be
    // missed.
    seeds.insert(start);
    for (const unsigned e : seeds) {
        SelectEdgeLoop(mesh, marks, e, mesh.GetEdge(e).origin, defaults);
        SelectEdgeLoop(mesh, marks, e, mesh.GetEdge(e).dest, defaults);
    }
    // A mark set at a higher index is met later in this pass and spreads its own ring; one set at
    // a lower index is not visited again. If the ring of edge 3 newly marks 1 and 8, the ring of 8
    // is followed too, but that of 1 is not.
    for (unsigned i = 0; i < marks.size(); ++i)
        if (marks[i] == 1) {
            IdSet ring;
            SelectEdgeRing(mesh, i, ring);
            for (const unsigned r : ring)
                marks[r] = 1;
        }
    return marks;
}

} // namespace

CTaskConstrain::CTaskConstrain(const CRef& params) : CTask(kUndoFlags, "Constrain", true) {
    SetParams(MakeParams<CTaskConstrainParams>(params));
}

CTaskConstrain::CTaskConstrain(const CTaskConstrain& other) = default;
CTaskConstrain::~CTaskConstrain() = default;
CTaskConstrain* CTaskConstrain::Clone() const {
    return std::make_unique<CTaskConstrain>(*this).release();
}

// Stores clones, so later edits of an island do not reach the copy. An island without pins gets no
// entry, and PutPins reads that absence as "no array".
void CTaskConstrain::TakePins(CMultiMeshUV& mesh, PinMap& out) {
    out.clear();
    for (unsigned i = 0; i < mesh.GetIslandNB(); ++i)
        if (const CSubMesh* island = mesh.GetIsland(i); island && island->Exists("Pin"))
            out[i] = CRef(island->Get("Pin").Clone());
}

void CTaskConstrain::PutPins(CMultiMeshUV& mesh, const PinMap& pins) {
    // All islands lose their array first; otherwise one that had no pins in the snapshot would
    // keep those of the other state.
    for (unsigned i = 0; i < mesh.GetIslandNB(); ++i)
        mesh.GetIsland(i)->Remove("Pin", false);
    for (const auto& [i, value] : pins)
        if (i < mesh.GetIslandNB())
            mesh.GetIsland(i)->Add("Pin", CRef(value->Clone()));
}

void CTaskConstrain::Do(COrmund& engine) {
    CTask::Do(engine);
    CMultiMeshUV& mesh = engine.GetUpdatedMesh();
    NDataMap::MoveAllToIslands(mesh);
    // Has to come before the edit, since the modes below overwrite or remove the arrays.
    TakePins(mesh, pinsBefore);
    const CVal& p = GetParams();
    const std::string mode = p.GetString("Mode");
    const std::string typeName = p.GetString("PrimType");
    const PRIMTYPES type = NameToPrimType(typeName);
    // Matters to the bulk and automatic modes: "Island" limits them to selected islands, and
    // another type covers all the listed ones. A mode that matches no branch below runs no edit.
    const bool selectedOnly = typeName == "Island";
    if (mode == "Pin")
        PinUnPinSelectedPrim(mesh, true, type, true);
    else if (mode == "UnPin")
        PinUnPinSelectedPrim(mesh, false, type, true);
    else if (mode == "UnPinAll")
        UnPinAll(mesh, selectedOnly);
    else if (mode == "EdgeH")
        ConstrainSelectedEdges(mesh, kHorizontal, type);
    else if (mode == "EdgeV")
        ConstrainSelectedEdges(mesh, kVertical, type);
    else if (mode == "UnConstrainEdge")
        ConstrainSelectedEdges(mesh, kNone, type);
    else if (mode == "UnConstrainAllEdges")
        UnConstrainAllEdges(mesh, selectedOnly);
    else if (mode == "AutoEdgeHV")
        AutoEdgeHV(mesh, selectedOnly);
    TakePins(mesh, pinsAfter);
    SaveAfter(engine);
}

void CTaskConstrain::Undo(COrmund& engine) {
    CTask::Undo(engine);
    PutPins(engine.GetMesh(), pinsBefore);
}

void CTaskConstrain::Redo(COrmund& engine) {
    CTask::Redo(engine);
    PutPins(engine.GetMesh(), pinsAfter);
}

void CTaskConstrain::FillRepport(COrmund& engine, CDataRepport& report) {
    CTask::FillRepport(engine, report);
    // Reports all listed islands, whether or not their pins differ from before.
    for (const unsigned i : Listed(engine.GetMesh(), false))
        report.Island(i).pinsChanged = true;
}

void CTaskConstrain::PinUnPinSelectedPrim(CMultiMeshUV& mesh, bool pin, PRIMTYPES type, bool deselect) {
    if (type == PRIM_ISLAND) {
        UnPinAll(mesh, true);
        return;
    }
    if (type != PRIM_VERTEX && type != PRIM_EDGE && type != PRIM_TRIANGLE)
        Unsupported("CTaskConstrain::PinUnPinSelectedPrim");
    const double v = pin ? 1.0 : 0.0;
    for (const unsigned i : Listed(mesh, false)) {
        CSubMesh& island = *mesh.GetUpdatedIsland(i);
        if (!island.Exists("Pin"))
            island.Add("Pin", CRef(std::vector<double>{}, none));
        std::vector<double>& pins = island.SetDoubles("Pin");
        // New entries start at 0.0, the unpinned value, and existing ones keep theirs. The array
        // must match the vertex count before the writes below index into it.
        pins.resize(island.GetVertNB(), 0.0);
        // Edges and triangles name their vertices by mesh-wide id, but the array is indexed by
        // position in the island, so the id is translated first. A position outside the array is
        // skipped.
        const auto pinVert = [&](unsigned vertID) {
            if (const unsigned sub = island.GetVertSubID(vertID); sub < pins.size())
                pins[sub] = v;
        };
        if (type == PRIM_VERTEX) {
            for (unsigned k = 0; k < island.GetVertNB(); ++k)
                if (CVertexUV& vert = island.GetVert(k); ShownSelected(vert.flags)) {
                    pins[k] = v;
                    if (deselect)
                        vert.flags &= ~kSelected;
                }
        } else if (type == PRIM_EDGE) {
            for (unsigned k = 0; k < island.GetEdgeNB(); ++k)
                if (CEdgeUV& edge = island.GetEdge(k); ShownSelected(edge.flags)) {
                    pinVert(edge.origin);
                    pinVert(edge.dest);
                    if (deselect)
                        edge.flags &= ~kSelected;
                }
        } else {
            for (const unsigned t : mesh.GetIslandTris()[i])
                if (CTriUV& tri = mesh.GetTri(t); ShownSelected(tri.flags)) {
                    for (unsigned c = 0; c < 3; ++c)
                        pinVert(tri.GetVertID(c));
                    if (deselect)
                        tri.flags &= ~kSelected;
                }
        }
    }
}

void CTaskConstrain::ConstrainSelectedEdges(CMultiMeshUV& mesh, CONSTRAINS constraint, PRIMTYPES type) {
    if (type != PRIM_EDGE && type != PRIM_ISLAND)
        Unsupported("CTaskConstrain::ConstrainSelectedEdges");
    const unsigned bit = constraint == kHorizontal ? kEdgeConstrainedH : constraint == kVertical ? kEdgeConstrainedV : 0;
    for (const unsigned i : Listed(mesh, type == PRIM_ISLAND)) {
        CSubMesh& island = *mesh.GetUpdatedIsland(i);
        for (unsigned k = 0; k < island.GetEdgeNB(); ++k) {
            CEdgeUV& edge = island.GetEdge(k);
            if (type == PRIM_EDGE && !ShownSelected(edge.flags))
                continue;
            // Both bits are cleared before the new one is set, so an edge holds at most one
            // constraint: a vertical edge made horizontal ends as horizontal only, and kNone,
            // whose bit is 0, just clears. The selected bit goes as well, also for edges reached
            // through their island.
            edge.flags = ((edge.flags & ~kConstraints) | bit) & ~kSelected;
        }
    }
}

void CTaskConstrain::UnPinAll(CMultiMeshUV& mesh, bool selectedOnly) {
    // Drops the whole array, whereas unpinning vertices, edges or triangles keeps it and writes
    // 0.0.
    for (const unsigned i : Listed(mesh, selectedOnly))
        mesh.GetIsland(i)->Remove("Pin", false);
}

void CTaskConstrain::UnConstrainAllEdges(CMultiMeshUV& mesh, bool selectedOnly) {
    for (const unsigned i : Listed(mesh, selectedOnly)) {
        CSubMesh& island = *mesh.GetUpdatedIsland(i);
        for (unsigned k = 0; k < island.GetEdgeNB(); ++k)
            island.GetEdge(k).flags &= ~kConstraints;
    }
}

void CTaskConstrain::AutoEdgeHV(CMultiMeshUV& mesh, bool selectedOnly) {
    for (const unsigned i : Listed(mesh, selectedOnly)) {
        CSubMesh& island = *mesh.GetUpdatedIsland(i);
        if (island.GetEdgeNB() == 0)
            continue;
        // The first listed edge founds the first family, and the first edge left unmarked founds
        // the second. Marks are indexed by mesh-wide edge id, hence the lookups through
        // GetEdgeIDs.
        const unsigned e0 = island.GetEdgeIDs()[0];
        std::vector<int> marks = Family(mesh, e0);
        unsigned e1 = kNoID;
        for (const unsigned e : island.GetEdgeIDs())
            if (marks[e] == 0) {
                e1 = e;
                break;
            }
        // With every edge in the first family the second one stays empty.
        if (e1 != kNoID) {
            const std::vector<int> second = Family(mesh, e1);
            // An edge found by both searches ends in the second family, as 2 overwrites 1.
            for (unsigned e = 0; e < second.size(); ++e)
                if (second[e] == 1)
                    marks[e] = 2;
        }
        const CVector3 d = mesh.GetEdge(e0).GetVector(false);
        // The larger component of the founding edge decides: (0.3, -0.1) makes its family
        // horizontal and the other vertical, while a tie such as (0.2, 0.2) makes it vertical.
        const bool firstHorizontal = std::fabs(d.x) > std::fabs(d.y);
        const unsigned firstBit = firstHorizontal ? kEdgeConstrainedH : kEdgeConstrainedV;
        const unsigned secondBit = firstHorizontal ? kEdgeConstrainedV : kEdgeConstrainedH;
        for (const unsigned e : island.GetEdgeIDs()) {
            unsigned& f = mesh.GetEdge(e).flags;
            // Old constraints go first, so an edge in neither family ends unconstrained.
            f &= ~kConstraints;
            if (marks[e] == 1)
                f |= firstBit;
            else if (marks[e] == 2)
                f |= secondBit;
        }
        // Where three or more edges of one family meet, that family's flags go.
        for (const unsigned v : island.GetVertIDs()) {
            const CVertexUV& vert = mesh.GetVert(v);
            for (const unsigned bit : {kEdgeConstrainedV, kEdgeConstrainedH}) {
                std::vector<unsigned> with;
                for (unsigned k = 0; k < vert.GetEdgeNB(); ++k)
                    if (mesh.GetEdge(vert.edges[k]).flags & bit)
                        with.push_back(vert.edges[k]);
                // An inner vertex of a regular grid has two edges of each direction and keeps
                // them; with three horizontal ones, all three lose the bit. Flags cleared here no
                // longer count at the other end of the edge, so the outcome depends on the vertex
                // order.
                if (with.size() >= 3)
                    for (const unsigned e : with)
                        mesh.GetEdge(e).flags &= ~bit;
            }
        }
    }
}

NOMD_REGISTER_TASK(kConstrainTask, CTaskConstrain)

} // namespace NOMD
