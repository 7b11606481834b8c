#pragma once
// The topology of a kit body as framework data: lumps, shells, faces, loops, coedges, edges,
// vertices and wires. Every child is made on request and belongs to the caller; the kit entities
// belong to the body, which outlives every adapter.

#include "platform/qvx/api/brep_data.h"
#include "platform/solidkit/iw_topology.h"

#include <memory>

namespace QVX {

class BodyObjectLumpData : public ILumpData {
public:
    BodyObjectLumpData(IwShell* shell, const IBaseData* parent);
    // The body's shells: for a manifold solid only the one that bounds its inside, when it has
    // exactly two; every shell otherwise.
    BodyObjectLumpData(IwBrep* body, const IBaseData* parent);

    DataReturnCodeEnum NumShells(int& count) const override;
    DataReturnCodeEnum Shell(int index, std::unique_ptr<IShellData>& shell) const override;

private:
    IwTA<IwShell*> m_shells;
};

class BodyObjectShellData : public IShellData {
public:
    BodyObjectShellData(IwShell* shell, const IBaseData* parent, int index);

    DataReturnCodeEnum NumWires(int& count) const override;
    DataReturnCodeEnum Wire(int index, std::unique_ptr<IWireData>& wire) const override;
    DataReturnCodeEnum NumFaces(int& count) const override;
    DataReturnCodeEnum Face(int index, std::unique_ptr<IFaceData>& face) const override;

private:
    IwShell* m_shell;
    IwTA<IwFaceuse*> m_faces;        // the upward use of each face
    IwTA<IwEdgeuse*> m_wireEdgeuses; // the kit keeps no wire edges in shells
};

class BodyObjectFaceData : public IFaceData {
public:
    // Makes the face's surface adapter, whose errors leave the constructor.
    BodyObjectFaceData(IwFaceuse* faceuse, const IBaseData* parent);
    ~BodyObjectFaceData() override;

    DataReturnCodeEnum Loop(int index, std::unique_ptr<ILoopData>& loop) const override;
    // The surface made with the face; the first request takes it, later ones get a new adapter.
    DataReturnCodeEnum Surface(std::unique_ptr<ISurfaceData>& surface) const override;
    DataReturnCodeEnum NumLoops(int& count) const override;
    DataReturnCodeEnum IsFirstLoopOuter(bool& outer) const override;
    // Raises a producer error for a loop use of unknown orientation.
    DataReturnCodeEnum IsLoopReversed(int index, bool& reversed) const override;

private:
    IwTA<IwLoopuse*> m_loopuses;
    bool m_firstLoopOuter = true;
    IwSurface* m_kitSurface = nullptr;
    mutable std::unique_ptr<ISurfaceData> m_surface;
};

class BodyObjectLoopData : public ILoopData {
public:
    BodyObjectLoopData(IwLoopuse* loopuse, const IBaseData* parent, int index);

    DataReturnCodeEnum NumCoEdges(int& count) const override;
    DataReturnCodeEnum CoEdge(int index, std::unique_ptr<ICoEdgeData>& coedge) const override;

private:
    IwTA<IwEdgeuse*> m_edgeuses;
};

class BodyObjectCoEdgeData : public ICoEdgeData {
public:
    // Raises a producer error for an edge's same-oriented use that runs against it.
    BodyObjectCoEdgeData(IwEdgeuse* edgeuse, const IBaseData* parent);

    DataReturnCodeEnum Edge(std::unique_ptr<IEdgeData>& edge) const override;
    bool IsReversed() const override { return m_reversed; }

private:
    IwEdge* m_edge = nullptr;
    bool m_reversed = false;
};

class BodyObjectEdgeData : public IEdgeData {
public:
    BodyObjectEdgeData(IwEdge* edge, const IBaseData* parent);

    DataReturnCodeEnum StartVertex(std::unique_ptr<IVertexData>& vertex) const override;
    DataReturnCodeEnum EndVertex(std::unique_ptr<IVertexData>& vertex) const override;
    // The whole kit curve, not cut to the edge.
    DataReturnCodeEnum Curve(std::unique_ptr<ICurveData>& curve) const override;
    unsigned long EdgeId() const override;

private:
    UTF8String m_id;
    IwEdge* m_edge;
};

class BodyObjectVertexData : public IVertexData {
public:
    BodyObjectVertexData(IwVertex* vertex, const IBaseData* parent);

    DataReturnCodeEnum Point(double& x, double& y, double& z) const override;
    unsigned long VertexId() const override;

private:
    UTF8String m_id;
    IwVertex* m_vertex;
};

class BodyObjectWireData : public IWireData {
public:
    BodyObjectWireData(IwEdgeuse* edgeuse, const IBaseData* parent);

    DataReturnCodeEnum NumCoEdges(int& count) const override;
    DataReturnCodeEnum CoEdge(int index, std::unique_ptr<ICoEdgeData>& coedge) const override;

private:
    IwEdgeuse* m_edgeuse;
};

} // namespace QVX
