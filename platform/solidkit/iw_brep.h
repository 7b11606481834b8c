#pragma once
// Solid and sheet bodies: body files, copies, placement, mirroring, conversion to NURBS and the
// topology of the body.

#include "platform/solidkit/iw_context.h"
#include "platform/solidkit/iw_topology.h"

#include <memory>
#include <string_view>

struct IwBrepShape;    // the kernel's body, private to the kit
struct IwBrepTopology; // the topology view, built when first asked for

class IW_API IwBrep : public IwTopology {
public:
    // An empty body in the context.
    explicit IwBrep(IwContext& context);
    // A copy of another body, made in `context`.
    IwBrep(IwContext& context, const IwBrep& other);
    ~IwBrep() override;
    IwBrep(const IwBrep&) = delete;
    IwBrep& operator=(const IwBrep&) = delete;

    unsigned long GetType() const override { return IW_TYPE_BREP; }
    IwContext& GetContext() const { return *m_context; }

    // File type 0 is the kit's body file; the flag is not used. Reading replaces the body; when a
    // read fails the body stays empty and the status says why.
    IwStatus ReadFromFile(IwContext& context, std::u16string_view path, int fileType, int flag);
    IwStatus WriteToFile(std::u16string_view path, int fileType, int flag) const;

    // The largest tolerance of the body's entities.
    double GetTolerance() const;
    // Scales by the vector per world axis (when given), then moves the world frame onto the placement.
    IwStatus Transform(const IwAxis2Placement& placement, const IwVector3d* scale = nullptr);
    // Reflects the body in the XY plane of the placement.
    IwStatus Mirror(const IwAxis2Placement& plane);
    // Turns every curve and surface into a B-spline.
    IwStatus TurnToNURBS();

    IwBoolean IsEmpty() const;
    // Closed solids only: no sheets, every shell closed, no face shared by two solids.
    IwBoolean IsManifoldSolid() const;
    IwRegion* GetInfiniteRegion() const;
    IwStatus GetRegions(IwTA<IwRegion*>& regions) const;
    IwStatus GetShells(IwTA<IwShell*>& shells) const;
    IwStatus GetFaces(IwTA<IwFace*>& faces) const;
    IwStatus GetEdges(IwTA<IwEdge*>& edges) const;
    IwStatus GetVertices(IwTA<IwVertex*>& vertices) const;
    // The surface of every face, one per face.
    IwStatus GetSurfaces(IwTA<IwSurface*>& surfaces) const;

    IwBrepShape& Shape() const { return *m_shape; }
    // Drops the topology view after the kernel body changed; it is built again when asked for.
    void ShapeChanged();

private:
    const IwBrepTopology& Built() const;

    IwContext* m_context;
    std::unique_ptr<IwBrepShape> m_shape;
    mutable std::unique_ptr<IwBrepTopology> m_topology;
};

class IW_API IwBrepData {
public:
    // Reads a part file: every body it holds, in file order, and its free curves. The surface,
    // number and instance lists are for other file types and stay empty here.
    static IwStatus ReadPartFromFile(IwContext& context, std::u16string_view path,
                                     IwTA<std::unique_ptr<IwCurve>>& curves,
                                     IwTA<std::unique_ptr<IwSurface>>& surfaces, IwTA<long>& numbers,
                                     IwTA<long>& instances, IwTA<std::unique_ptr<IwBrep>>& bodies,
                                     int fileType);
};

class IW_API IwOffsetExecutive {
public:
    // Replaces surfaces defined as offsets of others by B-splines within the tolerance.
    static IwStatus ReplaceImplicitOffsets(IwBrep* brep, double tolerance);
};
