#pragma once
// A framework body read the way the framework reads it, from the body down, with what was met.

#include "platform/qvx/api/brep_data.h"

#include <map>
#include <set>
#include <string>

class IwBrep;
class TopoDS_Shape;

namespace modelfeed_test {

// "plane", "cone", "sphere", "extruded", "revolved", "nurbs", "subsetted"
std::string SurfaceKind(const QVX::ISurfaceData& surface);
// "line", "ellipse", "nurbs", "trimmed"
std::string CurveKind(const QVX::ICurveData& curve);

struct BodyWalk {
    int lumps = 0, shells = 0, faces = 0, loops = 0, coedges = 0;
    std::map<std::string, int> surfaces;   // faces by surface kind
    std::map<std::string, int> curves;     // edges (each once) by curve kind
    std::map<unsigned long, int> edgeUses; // coedges by edge id
    std::set<unsigned long> vertexIds;
    std::map<unsigned long, std::set<unsigned long>> edgeEnds; // the vertex ids of each edge
};

BodyWalk Walk(const QVX::IBrep& brep);

// A body of the kernel's shape in the producer's kit context.
std::shared_ptr<IwBrep> KitBody(const TopoDS_Shape& shape);

} // namespace modelfeed_test
