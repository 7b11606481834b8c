#pragma once
// The kit's non-manifold topology. A body has regions (the infinite region first); a region is
// bounded by shells; a shell uses faces through face uses, one per side of a face; a face use has
// loop uses, each a ring of edge uses; an edge use runs along its edge or against it. Every
// entity is owned by its body, answered in a fixed order and stable while the body is unchanged.

#include "platform/solidkit/iw_surface.h"

class IwBrep;
class IwRegion;
class IwShell;
class IwFace;
class IwFaceuse;
class IwLoop;
class IwLoopuse;
class IwEdge;
class IwEdgeuse;
class IwVertex;
struct IwTopologyBuilder;

class IW_API IwTopology : public IwObject {
public:
    // A number the caller may keep on the entity; 0 until set.
    unsigned long GetUserIndex2() const { return m_userIndex2; }
    void SetUserIndex2(unsigned long value) { m_userIndex2 = value; }

private:
    unsigned long m_userIndex2 = 0;
};

class IW_API IwRegion : public IwTopology {
public:
    unsigned long GetType() const override { return IW_TYPE_REGION; }
    IwStatus GetShells(IwTA<IwShell*>& shells) const;
    // 1 for the infinite region and for cavities, 0 for the inside of a solid.
    IwBoolean IsVoid() const { return m_void; }

private:
    friend struct IwTopologyBuilder;
    IwTA<IwShell*> m_shells;
    IwBoolean m_void = 0;
};

class IW_API IwShell : public IwTopology {
public:
    unsigned long GetType() const override { return IW_TYPE_SHELL; }
    IwRegion* GetRegion() const { return m_region; }
    // Each face once, in the kit's order.
    IwStatus GetFaces(IwTA<IwFace*>& faces) const;
    IwStatus GetFaceuses(IwTA<IwFaceuse*>& faceuses) const;

private:
    friend struct IwTopologyBuilder;
    IwRegion* m_region = nullptr;
    IwTA<IwFace*> m_faces;
    IwTA<IwFaceuse*> m_faceuses;
};

class IW_API IwFace : public IwTopology {
public:
    unsigned long GetType() const override { return IW_TYPE_FACE; }
    IwSurface* GetSurface() const { return m_surface; }
    // The use on the side the surface normal points to, and the one on the other side.
    IwFaceuse* GetUpwardFaceuse() const { return m_upward; }
    IwFaceuse* GetDownwardFaceuse() const { return m_downward; }
    IwStatus GetLoops(IwTA<IwLoop*>& loops) const;

private:
    friend struct IwTopologyBuilder;
    IwSurface* m_surface = nullptr;
    IwFaceuse *m_upward = nullptr, *m_downward = nullptr;
    IwTA<IwLoop*> m_loops;
};

class IW_API IwFaceuse : public IwTopology {
public:
    unsigned long GetType() const override { return IW_TYPE_FACEUSE; }
    IwFace* GetFace() const { return m_face; }
    IwShell* GetShell() const { return m_shell; }
    // IW_OT_SAME for the upward use.
    IwOrTy GetOrientation() const { return m_orientation; }
    IwStatus GetLoopuses(IwTA<IwLoopuse*>& loopuses) const;

private:
    friend struct IwTopologyBuilder;
    IwFace* m_face = nullptr;
    IwShell* m_shell = nullptr;
    IwOrTy m_orientation = IW_OT_UNKNOWN;
    IwTA<IwLoopuse*> m_loopuses;
};

class IW_API IwLoop : public IwTopology {
public:
    unsigned long GetType() const override { return IW_TYPE_LOOP; }
    IwFace* GetFace() const { return m_face; }
    IwBoolean IsOuterLoop() const { return m_outer; }

private:
    friend struct IwTopologyBuilder;
    IwFace* m_face = nullptr;
    IwBoolean m_outer = 0;
};

class IW_API IwLoopuse : public IwTopology {
public:
    unsigned long GetType() const override { return IW_TYPE_LOOPUSE; }
    IwLoop* GetLoop() const { return m_loop; }
    IwFaceuse* GetFaceuse() const { return m_faceuse; }
    // IW_OT_SAME when the ring runs as the loop does on the surface (outer loops counter-clockwise
    // about the surface normal), IW_OT_OPPOSITE for the use on the downward side, IW_OT_UNKNOWN for a
    // wire that lies inside the face without bounding it.
    IwOrTy GetOrientation() const { return m_orientation; }
    // The ring in order of traversal.
    IwStatus GetEdgeuses(IwTA<IwEdgeuse*>& edgeuses) const;

private:
    friend struct IwTopologyBuilder;
    IwLoop* m_loop = nullptr;
    IwFaceuse* m_faceuse = nullptr;
    IwOrTy m_orientation = IW_OT_UNKNOWN;
    IwTA<IwEdgeuse*> m_edgeuses;
};

class IW_API IwEdge : public IwTopology {
public:
    unsigned long GetType() const override { return IW_TYPE_EDGE; }
    // The whole curve the edge lies on; the edge covers GetInterval() of it.
    IwCurve* GetCurve() const { return m_curve; }
    const IwExtent1d& GetInterval() const { return m_interval; }
    // The vertex at the start of the interval.
    IwVertex* GetStartVertex() const { return m_start; }
    // The vertex at the other end from `vertex`; the same one for a closed edge; null for a
    // vertex that is not an end of this edge.
    IwVertex* GetOtherVertex(const IwVertex* vertex) const;
    // An edge use running along the edge; null when every use runs against it.
    IwEdgeuse* GetSameOrientedEdgeuse() const;
    IwStatus GetEdgeuses(IwTA<IwEdgeuse*>& edgeuses) const;

private:
    friend struct IwTopologyBuilder;
    IwCurve* m_curve = nullptr;
    IwExtent1d m_interval;
    IwVertex *m_start = nullptr, *m_end = nullptr;
    IwTA<IwEdgeuse*> m_edgeuses;
};

class IW_API IwEdgeuse : public IwTopology {
public:
    unsigned long GetType() const override { return IW_TYPE_EDGEUSE; }
    IwEdge* GetEdge() const { return m_edge; }
    IwLoopuse* GetLoopuse() const { return m_loopuse; }
    // Along the edge or against it; IW_OT_UNKNOWN for an edge inside the face.
    IwOrTy GetOrientation() const { return m_orientation; }

private:
    friend struct IwTopologyBuilder;
    IwEdge* m_edge = nullptr;
    IwLoopuse* m_loopuse = nullptr;
    IwOrTy m_orientation = IW_OT_UNKNOWN;
};

class IW_API IwVertex : public IwTopology {
public:
    unsigned long GetType() const override { return IW_TYPE_VERTEX; }
    const IwPoint3d& GetPoint() const { return m_point; }

private:
    friend struct IwTopologyBuilder;
    IwPoint3d m_point;
};
