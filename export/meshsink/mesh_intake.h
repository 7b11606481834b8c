#pragma once
// Reads a framework polygon mesh into a mesh record: style groups, welded vertices and vertex
// streams, computed normals where the mesh gives none that can serve.

#include "export/meshsink/mesh_record.h"
#include "platform/qvx/api/events.h"
#include "platform/qvx/api/polygon_mesh.h"

#include <memory>

namespace QVX {

// Null for a mesh with fewer than 3 vertices or without polygons, and for one whose coordinates
// are not all finite numbers (with a warning). Polygons of more than three corners are split
// into a fan of triangles; polygons of fewer, or with vertex indices outside the mesh (with a
// warning), are left out.
std::unique_ptr<MeshRecord> ReadPolygonMesh(const IPolygonMesh& mesh, const EventManager* events);

// Texts of the intake's warnings.
inline constexpr const char16_t* kNotFiniteMeshWarning =
    u"Warning: A mesh whose coordinates are not all finite numbers was left out.";
inline constexpr const char16_t* kBadPolygonWarning =
    u"Warning: Polygons with vertex indices outside their mesh were left out.";

} // namespace QVX
