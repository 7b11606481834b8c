#pragma once
// Mesh records from host triangle meshes.

#include "export/records/shipped_records.h"
#include "export/sceneship/sceneship_export.h"

class Mesh;

// Cleans the mesh of faces that cannot be shipped (in place), then appends its record to the list:
// triangles grouped by material id, vertices, specified normals, and every map channel that has data,
// with v flipped for a top-left UV origin. False, touching nothing, when the list is null.
SCENESHIP_EXPORT bool MeshDataFromZarnMesh(Mesh& mesh, const FRW::WString& name, FRW::ZarnMeshList* meshes,
                                           FRW::UVOriginEnum uvOrigin);
