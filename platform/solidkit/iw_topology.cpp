// The topology view: regions, shells, face uses, loop uses and edge uses over the kernel's body.

#include "platform/solidkit/iw_topology_builder.h"

#include <BRepClass3d.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <map>

namespace {
// The target is emptied first, so a caller can reuse one list across calls without results piling
// up. The pointers are copied and the entities behind them stay with the topology. An empty source
// gives an empty list and still reports success.
template <typename T>
IwStatus CopyInto(const IwTA<T>& from, IwTA<T>& to) {
    to.RemoveAll();
    for (const auto& item : from)
        to.Add(item);
    return IW_SUCCESS;
}

// Internal and external uses lie inside or outside the face and run in no direction along it.
IwOrTy UseOrientation(TopAbs_Orientation orientation) {
    switch (orientation) {
    case TopAbs_FORWARD:
        return IW_OT_SAME;
    case TopAbs_REVERSED:
        return IW_OT_OPPOSITE;
    default:
        return IW_OT_UNKNOWN;
    }
}

// Anything other than the two directions passes through unchanged, so a use without direction on
// one side of a face has none on the other side either.
IwOrTy Opposite(IwOrTy orientation) {
    return orientation == IW_OT_SAME       ? IW_OT_OPPOSITE
           : orientation == IW_OT_OPPOSITE ? IW_OT_SAME
                                           : orientation;
}
} // namespace

IwStatus IwRegion::GetShells(IwTA<IwShell*>& shells) const {
    return CopyInto(m_shells, shells);
}
IwStatus IwShell::GetFaces(IwTA<IwFace*>& faces) const {
    return CopyInto(m_faces, faces);
}
IwStatus IwShell::GetFaceuses(IwTA<IwFaceuse*>& faceuses) const {
    return CopyInto(m_faceuses, faceuses);
}
IwStatus IwFace::GetLoops(IwTA<IwLoop*>& loops) const {
    return CopyInto(m_loops, loops);
}
IwStatus IwFaceuse::GetLoopuses(IwTA<IwLoopuse*>& loopuses) const {
    return CopyInto(m_loopuses, loopuses);
}
IwStatus IwLoopuse::GetEdgeuses(IwTA<IwEdgeuse*>& edgeuses) const {
    return CopyInto(m_edgeuses, edgeuses);
}
IwStatus IwEdge::GetEdgeuses(IwTA<IwEdgeuse*>& edgeuses) const {
    return CopyInto(m_edgeuses, edgeuses);
}

// The argument is tested for null because an edge end without a vertex is itself stored as null.
// Without the test, a null argument would match that end and return the vertex at the other one.
IwVertex* IwEdge::GetOtherVertex(const IwVertex* vertex) const {
    if (vertex && vertex == m_start)
        return m_end;
    if (vertex && vertex == m_end)
        return m_start;
    return nullptr;
}

// Returns the first match in build order. FaceFor gives both sides of a face opposite directions,
// so an edge with any directed use has one running along it. Null is left for an edge that is used
// without direction throughout.
IwEdgeuse* IwEdge::GetSameOrientedEdgeuse() const {
    for (auto* use : m_edgeuses)
        if (use->GetOrientation() == IW_OT_SAME)
            return use;
    return nullptr;
}

// Holds the state of a single build. Run lays out regions and shells and asks FaceFor for faces,
// which pulls in surfaces, loops, edges and vertices on first sight. Run hands m_t away when it
// returns, so an Impl cannot run twice.
class IwTopologyBuilder::Impl {
public:
    explicit Impl(IwContext& context) : m_context(context), m_t(std::make_unique<IwBrepTopology>()) {}

    std::unique_ptr<IwBrepTopology> Run(const TopoDS_Shape& shape) {
        // Created before the null test, so the infinite region comes first in the list and even a
        // null shape yields a topology with that one region and no shells.
        IwRegion* infinite = NewRegion(1);
        if (shape.IsNull())
            return std::move(m_t);
        bool manifold = true;
        int solids = 0;
        for (TopExp_Explorer solidIt(shape, TopAbs_SOLID); solidIt.More(); solidIt.Next()) {
            ++solids;
            const TopoDS_Solid solid = TopoDS::Solid(solidIt.Current());
            IwRegion* inside = NewRegion(0);
            // Separates the outer boundary from cavities. A solid with one cavity gives three
            // regions (infinite, inside, cavity) and four shells: two on the inside, one on the
            // infinite region and one on the cavity.
            const TopoDS_Shell outer = BRepClass3d::OuterShell(solid);
            for (TopoDS_Iterator it(solid); it.More(); it.Next()) {
                if (it.Value().ShapeType() != TopAbs_SHELL)
                    continue;
                const TopoDS_Shape& shell = it.Value();
                // One open shell is enough to clear the flag for the whole body.
                manifold = manifold && BRep_Tool::IsClosed(shell);
                // Each kernel shell becomes two kit shells, one for the region on each side of it,
                // and the two uses of a face are split between them.
                IwShell* own = NewShell(inside);
                IwShell* other = NewShell(shell.IsSame(outer) ? infinite : NewRegion(1));
                for (TopExp_Explorer faceIt(shell, TopAbs_FACE); faceIt.More(); faceIt.Next()) {
                    IwFace* face = FaceFor(faceIt.Current());
                    const bool forward = faceIt.Current().Orientation() != TopAbs_REVERSED;
                    Attach(own, forward ? face->m_upward : face->m_downward);
                    Attach(other, forward ? face->m_downward : face->m_upward);
                    // The map starts a missing face at 0, so the first visit gives 1 and a second
                    // visit gives 2.
                    if (++m_solidUses[face] > 1)
                        manifold = false; // a face between two solids
                }
            }
        }
        // The last argument makes the explorer skip shells inside solids, which the loop above has
        // handled. A sheet has the infinite region on both sides, so both uses of its faces go
        // into one shell.
        for (TopExp_Explorer shellIt(shape, TopAbs_SHELL, TopAbs_SOLID); shellIt.More(); shellIt.Next()) {
            manifold = false;
            IwShell* sheet = NewShell(infinite);
            for (TopExp_Explorer faceIt(shellIt.Current(), TopAbs_FACE); faceIt.More(); faceIt.Next())
                AttachBothSides(sheet, FaceFor(faceIt.Current()));
        }
        // Faces outside any shell each get a shell of their own, even where they touch.
        for (TopExp_Explorer faceIt(shape, TopAbs_FACE, TopAbs_SHELL); faceIt.More(); faceIt.Next()) {
            manifold = false;
            AttachBothSides(NewShell(infinite), FaceFor(faceIt.Current()));
        }
        // The count matters because a shape without solids, shells or faces never clears the flag
        // and would otherwise pass as a manifold solid.
        m_t->manifoldSolid = manifold && solids > 0;
        // The move has to be spelled out: a member is not moved implicitly on return, and a
        // unique_ptr cannot be copied.
        return std::move(m_t);
    }

private:
    // Each entity has its own heap allocation, so the raw pointers that link entities stay valid
    // while the list grows.
    template <typename T>
    T* Keep(std::vector<std::unique_ptr<T>>& list) {
        list.push_back(std::make_unique<T>());
        return list.back().get();
    }

    IwRegion* NewRegion(IwBoolean isVoid) {
        IwRegion* region = Keep(m_t->regions);
        region->m_void = isVoid;
        return region;
    }

    // Links both ways, so the region's list and the shell's back pointer agree.
    IwShell* NewShell(IwRegion* region) {
        IwShell* shell = Keep(m_t->shells);
        shell->m_region = region;
        region->m_shells.Add(shell);
        return shell;
    }

    static void Attach(IwShell* shell, IwFaceuse* use) {
        if (use->m_shell)
            return; // already bounds another shell
        use->m_shell = shell;
        shell->m_faceuses.Add(use);
        // Both uses of a sheet's face land in the same shell, yet the face is to be listed once.
        if (!shell->m_faces.Contains(use->m_face))
            shell->m_faces.Add(use->m_face);
    }

    static void AttachBothSides(IwShell* shell, IwFace* face) {
        Attach(shell, face->m_upward);
        Attach(shell, face->m_downward);
    }

    // Indices in the map start at 1, and 0 means not found, hence the index - 1 into the vector.
    // The map compares shapes by IsSame, which ignores orientation, so a vertex shared by several
    // edges becomes one entity.
    IwVertex* VertexFor(const TopoDS_Vertex& v) {
        if (v.IsNull())
            return nullptr;
        const int index = m_vertexMap.FindIndex(v);
        if (index > 0)
            return m_vertices[index - 1];
        m_vertexMap.Add(v);
        IwVertex* vertex = Keep(m_t->vertices);
        const gp_Pnt p = BRep_Tool::Pnt(v);
        vertex->m_point.Set(p.X(), p.Y(), p.Z());
        m_vertices.push_back(vertex);
        return vertex;
    }

    IwEdge* EdgeFor(const TopoDS_Shape& shape) {
        const int index = m_edgeMap.FindIndex(shape);
        if (index > 0)
            return m_edges[index - 1];
        m_edgeMap.Add(shape);
        // Read forward, the edge has its start and end vertices at the first and last parameter,
        // whichever face reaches it first. The direction of travel is kept in the edge uses.
        const TopoDS_Edge e = TopoDS::Edge(shape.Oriented(TopAbs_FORWARD));
        IwEdge* edge = Keep(m_t->edges);
        double first = 0, last = 0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(e, first, last);
        edge->m_interval = IwExtent1d(first, last);
        // An edge without a 3D curve keeps a null m_curve.
        if (!curve.IsNull()) {
            m_t->curves.push_back(IwGeometryFactory::MakeCurve(m_context, curve, first, last));
            edge->m_curve = m_t->curves.back().get();
        }
        edge->m_start = VertexFor(TopExp::FirstVertex(e));
        edge->m_end = VertexFor(TopExp::LastVertex(e));
        // Added only now, after the map entry made above. The positions still match because
        // VertexFor adds no edges in between.
        m_edges.push_back(edge);
        return edge;
    }

    // Adds one edge use per ring entry, in ring order, and registers it with both the loop use and
    // the edge. An edge between two faces of a box ends up with four uses: two faces, two sides
    // each.
    IwLoopuse* NewLoopuse(IwLoop* loop, IwFaceuse* faceuse, IwOrTy orientation,
                          const std::vector<std::pair<IwEdge*, IwOrTy>>& ring) {
        IwLoopuse* use = Keep(m_t->loopuses);
        use->m_loop = loop;
        use->m_faceuse = faceuse;
        use->m_orientation = orientation;
        faceuse->m_loopuses.Add(use);
        for (const auto& [edge, along] : ring) {
            IwEdgeuse* edgeuse = Keep(m_t->edgeuses);
            edgeuse->m_edge = edge;
            edgeuse->m_loopuse = use;
            edgeuse->m_orientation = along;
            edge->m_edgeuses.Add(edgeuse);
            use->m_edgeuses.Add(edgeuse);
        }
        return use;
    }

    // The first visit builds the face with all its loops. Later visits return the same entity,
    // whatever the orientation, so no loops or uses are added twice.
    IwFace* FaceFor(const TopoDS_Shape& shape) {
        const int index = m_faceMap.FindIndex(shape);
        if (index > 0)
            return m_faces[index - 1];
        m_faceMap.Add(shape);
        // Read the face as it lies on its surface: its normal is the surface's.
        const TopoDS_Face f = TopoDS::Face(shape.Oriented(TopAbs_FORWARD));
        IwFace* face = Keep(m_t->faces);
        m_faces.push_back(face);
        double u1 = 0, u2 = 0, v1 = 0, v2 = 0;
        // The face's own UV extent serves as the domain where the surface has no limits, as with a
        // plane or along a cylinder's axis.
        BRepTools::UVBounds(f, u1, u2, v1, v2);
        m_t->surfaces.push_back(
            IwGeometryFactory::MakeSurface(m_context, BRep_Tool::Surface(f), IwExtent2d({u1, u2}, {v1, v2})));
        face->m_surface = m_t->surfaces.back().get();
        // Both uses must exist before the wires are read, since NewLoopuse adds to them.
        for (auto [use, orientation] :
             {std::pair{&face->m_upward, IW_OT_SAME}, {&face->m_downward, IW_OT_OPPOSITE}}) {
            *use = Keep(m_t->faceuses);
            (*use)->m_face = face;
            (*use)->m_orientation = orientation;
        }
        const TopoDS_Wire outer = BRepTools::OuterWire(f);
        for (TopoDS_Iterator it(f); it.More(); it.Next()) {
            if (it.Value().ShapeType() != TopAbs_WIRE)
                continue;
            const TopoDS_Wire wire = TopoDS::Wire(it.Value());
            IwLoop* loop = Keep(m_t->loops);
            loop->m_face = face;
            loop->m_outer = wire.IsSame(outer) ? 1 : 0;
            face->m_loops.Add(loop);
            // A wire inside the face (internal or external) runs in no direction, nor do its edges.
            const IwOrTy along =
                UseOrientation(wire.Orientation()) == IW_OT_UNKNOWN ? IW_OT_UNKNOWN : IW_OT_SAME;
            std::vector<std::pair<IwEdge*, IwOrTy>> ring;
            // A full cone's ring of base circle, seam, apex and seam again thus gets three
            // entries, with the seam in it twice. An internal or external edge in a directed wire
            // still gets no direction.
            auto use = [&](const TopoDS_Shape& edge, TopAbs_Orientation orientation) {
                if (!BRep_Tool::Degenerated(TopoDS::Edge(edge))) // a pole or apex has no curve to walk
                    ring.emplace_back(EdgeFor(edge),
                                      along == IW_OT_UNKNOWN ? IW_OT_UNKNOWN : UseOrientation(orientation));
            };
            // The wire explorer follows the edges from one to the next, which gives the order of
            // traversal that the order of storage does not promise.
            if (along == IW_OT_UNKNOWN) {
                // No ring to walk: the edges in the order the wire holds them.
                for (TopoDS_Iterator edges(wire); edges.More(); edges.Next())
                    use(edges.Value(), edges.Value().Orientation());
            } else {
                // The explorer's own Orientation() misreports closed edges; the edge's is right.
                for (BRepTools_WireExplorer explorer(wire, f); explorer.More(); explorer.Next())
                    use(explorer.Current(), explorer.Current().Orientation());
            }
            NewLoopuse(loop, face->m_upward, along, ring);
            // The other side walks the ring backwards.
            std::vector<std::pair<IwEdge*, IwOrTy>> back(ring.rbegin(), ring.rend());
            // Order and direction both have to flip: a ring of a along, b against, c along becomes
            // c against, b along, a against.
            for (auto& [edge, orientation] : back)
                orientation = Opposite(orientation);
            NewLoopuse(loop, face->m_downward, Opposite(along), back);
        }
        return face;
    }

    IwContext& m_context;
    std::unique_ptr<IwBrepTopology> m_t;
    // Each map grows in step with the vector of the same kind below: map index n belongs to vector
    // position n - 1.
    TopTools_IndexedMapOfShape m_faceMap, m_edgeMap, m_vertexMap;
    std::vector<IwFace*> m_faces;
    std::vector<IwEdge*> m_edges;
    std::vector<IwVertex*> m_vertices;
    // How often a face was met while walking the shells of solids; faces of loose shells are not
    // counted.
    std::map<IwFace*, int> m_solidUses;
};

std::unique_ptr<IwBrepTopology> IwTopologyBuilder::Build(IwContext& context, const TopoDS_Shape& shape) {
    return Impl(context).Run(shape);
}
