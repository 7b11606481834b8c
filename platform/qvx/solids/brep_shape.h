#pragma once
// The framework's own form of a body: the kernel shape rebuilt from what the body's data
// interfaces answer, from the body down. Edges and vertices with the same id are one kernel edge or
// vertex, so faces that share an edge meet there.

#include "platform/qvx/api/brep_data.h"

#include <TopoDS_Shape.hxx>

namespace QVX::Solids {

// A solid per lump for manifold bodies, oriented outwards, else the shells as they are bounded.
// Throws GeneralException when the data cannot make a body, naming what failed; exceptions from
// the data interfaces pass through.
TopoDS_Shape BuildShape(const IBrep& brep);

} // namespace QVX::Solids
