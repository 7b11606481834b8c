/*
 * Walks a solid kit body from its shells down to its vertices, one adapter for each step. The
 * constructors of lumps, shells, faces and loops gather the kit entities of the next level into
 * arrays; counts are taken from those arrays, and children are made from their entries with the
 * current adapter as parent. Shells hold face uses and loops hold edge uses instead of plain faces
 * and edges, which is how orientation reaches the coedges. Missing items are mostly answered with
 * kDataNotExist, while contradictory orientation raises a producer error.
 */
#include "export/modelfeed/body_topology.h"

#include "export/modelfeed/body_curves.h"
#include "export/modelfeed/body_object.h"
#include "export/modelfeed/body_surfaces.h"
#include "export/modelfeed/producer_services.h"
#include "platform/solidkit/iw_brep.h"

namespace QVX {

namespace {

// The item at a framework index, or null past either end.
template <typename T>
T* At(const IwTA<T*>& items, int index) {
    // With three items, index 2 gives the last one, while 3 and -1 give null. A null entry stored
    // in the array looks the same to callers as an index out of range.
    if (index < 0 || static_cast<unsigned long>(index) >= items.GetSize())
        return nullptr;
    return items[static_cast<unsigned long>(index)];
}

// Kit sizes are unsigned long and the framework counts in int. The cast does no range check, so
// sizes are expected to fit an int.
int Count(unsigned long size) {
    return static_cast<int>(size);
}

} // namespace

BodyObjectLumpData::BodyObjectLumpData(IwShell* shell, const IBaseData* parent) : ILumpData(parent) {
    // A null shell leaves the list empty, and NumShells then answers kDataNotExist.
    if (shell)
        m_shells.Add(shell);
}

BodyObjectLumpData::BodyObjectLumpData(IwBrep* body, const IBaseData* parent) : ILumpData(parent) {
    IwTA<IwShell*> shells;
    body->GetShells(shells);
    const bool manifold = body->IsManifoldSolid() != 0;
    for (IwShell* shell : shells) {
        // A body that is not a manifold solid keeps every shell. For a manifold solid with two
        // shells, one whose region is void is skipped and the other kind is kept. With any other
        // number of shells a manifold solid adds none, and the lump is reported as having no
        // shells.
        if (!manifold || (shells.GetSize() == 2 && shell->GetRegion()->IsVoid() != 1))
            m_shells.Add(shell);
    }
}

DataReturnCodeEnum BodyObjectLumpData::NumShells(int& count) const {
    // The count is written even when it is 0, but an empty lump counts as missing. NumWires and
    // NumLoops differ: there 0 comes with success.
    count = Count(m_shells.GetSize());
    return count == 0 ? kDataNotExist : kDataSuccess;
}

DataReturnCodeEnum BodyObjectLumpData::Shell(int index, std::unique_ptr<IShellData>& shell) const {
    shell.reset();
    IwShell* kit = At(m_shells, index);
    if (!kit)
        return kDataNotExist;
    shell = std::make_unique<BodyObjectShellData>(kit, this, index);
    return kDataSuccess;
}

BodyObjectShellData::BodyObjectShellData(IwShell* shell, const IBaseData* parent, int)
    : IShellData(parent), m_shell(shell) {
    if (!m_shell)
        return;
    IwTA<IwFace*> faces;
    m_shell->GetFaces(faces);
    // One use is taken for each face, so NumFaces counts faces, not face uses, and no face is
    // presented once for each of its sides.
    for (IwFace* face : faces)
        m_faces.Add(face->GetUpwardFaceuse());
}

DataReturnCodeEnum BodyObjectShellData::NumWires(int& count) const {
    // The constructor adds nothing to this list, so the answer is 0 with success, and Wire finds
    // nothing at any index.
    count = Count(m_wireEdgeuses.GetSize());
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectShellData::Wire(int index, std::unique_ptr<IWireData>& wire) const {
    wire.reset();
    IwEdgeuse* edgeuse = At(m_wireEdgeuses, index);
    if (!edgeuse)
        return kDataNotExist;
    wire = std::make_unique<BodyObjectWireData>(edgeuse, this);
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectShellData::NumFaces(int& count) const {
    count = 0;
    // Tells a missing shell from an empty one: the first answers kDataNotExist, the second a count
    // of 0 with success.
    if (!m_shell)
        return kDataNotExist;
    count = Count(m_faces.GetSize());
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectShellData::Face(int index, std::unique_ptr<IFaceData>& face) const {
    face.reset();
    IwFaceuse* faceuse = At(m_faces, index);
    if (!faceuse)
        return kDataNotExist;
    face = std::make_unique<BodyObjectFaceData>(faceuse, this);
    return kDataSuccess;
}

// The face use is read without a test, so it must not be null; BodyObjectShellData::Face ensures
// that by checking the result of At first.
BodyObjectFaceData::BodyObjectFaceData(IwFaceuse* faceuse, const IBaseData* parent) : IFaceData(parent) {
    const IwFace* face = faceuse->GetFace();
    faceuse->GetLoopuses(m_loopuses);
    // A face without loops keeps the member's default of true. Otherwise only an answer of exactly
    // 1 from the kit marks the first loop as outer.
    if (m_loopuses.GetSize() > 0)
        m_firstLoopOuter = m_loopuses[0]->GetLoop()->IsOuterLoop() == 1;
    m_kitSurface = face ? face->GetSurface() : nullptr;
    if (m_kitSurface)
        m_surface = CreateSurfaceData(m_kitSurface, this, false);
}

BodyObjectFaceData::~BodyObjectFaceData() = default;

DataReturnCodeEnum BodyObjectFaceData::Loop(int index, std::unique_ptr<ILoopData>& loop) const {
    loop.reset();
    IwLoopuse* loopuse = At(m_loopuses, index);
    if (!loopuse)
        return kDataNotExist;
    loop = std::make_unique<BodyObjectLoopData>(loopuse, this, index);
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectFaceData::Surface(std::unique_ptr<ISurfaceData>& surface) const {
    // The move below empties m_surface, and that is how the next call knows to build a new adapter
    // from m_kitSurface. The method is const but changes this member, hence its mutable. A face
    // with no kit surface ends with null and kDataNotExist.
    if (!m_surface && m_kitSurface)
        m_surface = CreateSurfaceData(m_kitSurface, this, false);
    surface = std::move(m_surface);
    return surface ? kDataSuccess : kDataNotExist;
}

DataReturnCodeEnum BodyObjectFaceData::NumLoops(int& count) const {
    count = Count(m_loopuses.GetSize());
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectFaceData::IsFirstLoopOuter(bool& outer) const {
    outer = m_firstLoopOuter;
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectFaceData::IsLoopReversed(int index, bool& reversed) const {
    // An index out of range leaves `reversed` untouched.
    const IwLoopuse* loopuse = At(m_loopuses, index);
    if (!loopuse)
        return kDataNotExist;
    switch (loopuse->GetOrientation()) {
    case IW_OT_OPPOSITE:
        reversed = true;
        break;
    case IW_OT_SAME:
        reversed = false;
        break;
    // Raising here keeps the method from reporting success with `reversed` never set.
    default:
        ThrowProducerError("Error - encountered Loop with unknown orientation.");
    }
    return kDataSuccess;
}

BodyObjectLoopData::BodyObjectLoopData(IwLoopuse* loopuse, const IBaseData* parent, int) : ILoopData(parent) {
    loopuse->GetEdgeuses(m_edgeuses);
}

DataReturnCodeEnum BodyObjectLoopData::NumCoEdges(int& count) const {
    count = Count(m_edgeuses.GetSize());
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectLoopData::CoEdge(int index, std::unique_ptr<ICoEdgeData>& coedge) const {
    coedge.reset();
    IwEdgeuse* edgeuse = At(m_edgeuses, index);
    if (!edgeuse)
        return kDataNotExist;
    coedge = std::make_unique<BodyObjectCoEdgeData>(edgeuse, this);
    return kDataSuccess;
}

// Only IW_OT_OPPOSITE counts as reversed. Any other value gives false, whereas IsLoopReversed
// refuses an orientation it does not know.
BodyObjectCoEdgeData::BodyObjectCoEdgeData(IwEdgeuse* edgeuse, const IBaseData* parent)
    : ICoEdgeData(parent), m_edge(edgeuse->GetEdge()),
      m_reversed(edgeuse->GetOrientation() == IW_OT_OPPOSITE) {
    // The edge's same-oriented use runs along the edge by definition, so being marked opposite is
    // a contradiction. Another use of the edge may be opposite without complaint. A missing edge
    // passes this test and is raised by Edge instead.
    if (m_edge && m_edge->GetSameOrientedEdgeuse() == edgeuse && m_reversed)
        ThrowProducerError("Orientation error in Edge.");
}

DataReturnCodeEnum BodyObjectCoEdgeData::Edge(std::unique_ptr<IEdgeData>& edge) const {
    edge.reset();
    if (!m_edge)
        ThrowProducerError("Error creating edge for coedge.");
    edge = std::make_unique<BodyObjectEdgeData>(m_edge, this);
    return kDataSuccess;
}

// The edge is used untested by the getters, so it must not be null; BodyObjectCoEdgeData::Edge
// checks it before building this adapter.
BodyObjectEdgeData::BodyObjectEdgeData(IwEdge* edge, const IBaseData* parent)
    : IEdgeData(parent), m_id(TopologyEntityId(edge)), m_edge(edge) {}

DataReturnCodeEnum BodyObjectEdgeData::StartVertex(std::unique_ptr<IVertexData>& vertex) const {
    vertex.reset();
    IwVertex* start = m_edge->GetStartVertex();
    if (!start)
        return kDataNotExist;
    vertex = std::make_unique<BodyObjectVertexData>(start, this);
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectEdgeData::EndVertex(std::unique_ptr<IVertexData>& vertex) const {
    vertex.reset();
    // Start and end follow the edge's own direction. A coedge's reversal is not applied here, so a
    // caller walking a reversed coedge has to swap the two itself.
    IwVertex* end = m_edge->GetOtherVertex(m_edge->GetStartVertex());
    if (!end)
        return kDataNotExist;
    vertex = std::make_unique<BodyObjectVertexData>(end, this);
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectEdgeData::Curve(std::unique_ptr<ICurveData>& curve) const {
    curve.reset();
    IwCurve* kit = m_edge->GetCurve();
    if (!kit)
        return kDataNotExist;
    curve = CreateCurveData(kit, this, false);
    return kDataSuccess;
}

unsigned long BodyObjectEdgeData::EdgeId() const {
    // The id is kept as text and turned into a number at each call.
    return ObjectIdNumber(m_id);
}

BodyObjectVertexData::BodyObjectVertexData(IwVertex* vertex, const IBaseData* parent)
    : IVertexData(parent), m_id(TopologyEntityId(vertex)), m_vertex(vertex) {}

DataReturnCodeEnum BodyObjectVertexData::Point(double& x, double& y, double& z) const {
    // Without a vertex the three coordinates stay as the caller left them.
    if (!m_vertex)
        return kDataNotExist;
    const IwPoint3d& p = m_vertex->GetPoint();
    x = p.x();
    y = p.y();
    z = p.z();
    return kDataSuccess;
}

unsigned long BodyObjectVertexData::VertexId() const {
    return ObjectIdNumber(m_id);
}

BodyObjectWireData::BodyObjectWireData(IwEdgeuse* edgeuse, const IBaseData* parent)
    : IWireData(parent), m_edgeuse(edgeuse) {}

DataReturnCodeEnum BodyObjectWireData::NumCoEdges(int& count) const {
    // A wire wraps a single edge use, so it has one coedge, and CoEdge below returns it without
    // looking at the index.
    count = 1;
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectWireData::CoEdge(int, std::unique_ptr<ICoEdgeData>& coedge) const {
    coedge = std::make_unique<BodyObjectCoEdgeData>(m_edgeuse, this);
    return kDataSuccess;
}

} // namespace QVX
