#pragma once
// Turns a mesh's build data into single-precision vertex streams with triangle indices and bounds.

#include "export/meshsink/mesh_build_data.h"
#include "export/meshsink/mesh_record.h"

#include <vector>

namespace QVX {

// One stream set per group, each numbering its vertices from 0 in order of first use, and the
// whole mesh in `whole`, whose style id the caller keeps. A single group is the whole mesh, which
// is then not written twice: `whole` stays without vertices. The build data's corners are used up.
void SplitStreamsByStyle(MeshBuildData&& data, const std::vector<StyleGroupEnd>& ends,
                         std::vector<PrimitiveStreams>& groups, PrimitiveStreams& whole);

// Every vertex of the build data at its own index, whether a corner uses it or not, and the
// triangles without two equal corners. The build data's positions and corners move into `whole`.
void ConvertWholeMesh(MeshBuildData&& data, PrimitiveStreams& whole);

} // namespace QVX
