#pragma once
// A mesh as a scene description gives it (inline or from an OBJ file): polygons over vertices, with
// material ids, smoothing groups, numbered map channels and optional normals per corner. It becomes a
// triangle mesh or a polygon mesh of the host.

#include "geometry/point3.h"
#include "platform/zarnhost/zarnhost_scene_export.h"
#include "platform/zpolymath/mnmesh.h"
#include "platform/ztrimesh/mesh.h"

#include <map>
#include <string>
#include <vector>

namespace zarnhost {

struct ZARNHOST_SCENE_EXPORT MeshDescription {
    struct Polygon {
        std::vector<int> v;      // vertex indices
        std::vector<int> normal; // normal indices, one per corner, or none
        MtlID matId = 0;
        DWORD smGroup = 0;
    };
    struct Channel {
        std::vector<Point3> verts;
        std::vector<std::vector<int>> faces; // one per polygon, one index per corner
    };

    std::vector<Point3> verts;
    std::vector<Polygon> polygons;
    std::map<int, Channel> channels;
    std::vector<Point3> normals;
    std::vector<Point3> velocities; // one per vertex, units per second, or none

    // Empty when the description is sound; otherwise what is wrong with it, with the polygon or channel.
    std::string Check() const;
    // Polygons become triangle fans; channels and normals follow. Call on a checked description.
    void ToMesh(Mesh& mesh) const;
    void ToMNMesh(MNMesh& mesh) const;
};

} // namespace zarnhost
