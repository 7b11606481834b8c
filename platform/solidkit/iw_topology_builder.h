#pragma once
// Builds the kit's topology view of a kernel body. Private to the kit.

#include "platform/solidkit/iw_occt.h"

#include <memory>
#include <vector>

// Everything the topology view of one body owns.
struct IwBrepTopology {
    std::vector<std::unique_ptr<IwRegion>> regions; // the infinite region first
    std::vector<std::unique_ptr<IwShell>> shells;
    std::vector<std::unique_ptr<IwFace>> faces;
    std::vector<std::unique_ptr<IwFaceuse>> faceuses;
    std::vector<std::unique_ptr<IwLoop>> loops;
    std::vector<std::unique_ptr<IwLoopuse>> loopuses;
    std::vector<std::unique_ptr<IwEdge>> edges;
    std::vector<std::unique_ptr<IwEdgeuse>> edgeuses;
    std::vector<std::unique_ptr<IwVertex>> vertices;
    std::vector<std::unique_ptr<IwSurface>> surfaces; // one per face, in face order
    std::vector<std::unique_ptr<IwCurve>> curves;
    bool manifoldSolid = false;
};

struct IwTopologyBuilder {
    static std::unique_ptr<IwBrepTopology> Build(IwContext& context, const TopoDS_Shape& shape);

private:
    class Impl;
};
