/*
 * Validates a polygon mesh description and turns it into the host's triangle mesh or polygon mesh.
 * Check walks vertices, normals, faces and map channels in that order and returns the text of the
 * first problem. ToMesh and ToMNMesh test nothing themselves: they use indices and list sizes as
 * they stand, so Check must have returned an empty string first. Both carry over positions,
 * material ids, smoothing groups, map channels and the optional normals.
 */
#include "platform/zarnhost/meshdesc.h"

#include <cmath>

namespace zarnhost {

namespace {

bool Finite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

std::string Indexed(const char* what, size_t i) {
    return std::string(what) + " " + std::to_string(i);
}

// An empty list passes. With a count of 3, the indices 0 to 2 pass and 3 is refused.
bool InRange(const std::vector<int>& indices, size_t count) {
    for (int i : indices) {
        if (i < 0 || static_cast<size_t>(i) >= count)
            return false;
    }
    return true;
}

} // namespace

std::string MeshDescription::Check() const {
    for (size_t i = 0; i < verts.size(); ++i) {
        if (!Finite(verts[i]))
            return Indexed("vertex", i) + " is not a finite point";
    }
    for (size_t i = 0; i < normals.size(); ++i) {
        if (!Finite(normals[i]))
            return Indexed("normal", i) + " is not a finite vector";
    }
    // The first face decides for the whole mesh whether normals are expected; the loop below holds
    // every other face to that choice.
    const bool withNormals = !polygons.empty() && !polygons[0].normal.empty();
    for (size_t f = 0; f < polygons.size(); ++f) {
        const Polygon& p = polygons[f];
        if (p.v.size() < 3)
            return Indexed("face", f) + " has fewer than 3 corners";
        if (!InRange(p.v, verts.size()))
            return Indexed("face", f) + " uses a vertex the mesh does not have";
        // The first test catches a face that differs from face 0, in either direction; the second
        // catches a face whose normals do not match its corners one to one.
        if (p.normal.empty() == withNormals || (withNormals && p.normal.size() != p.v.size()))
            return Indexed("face", f) + " needs one normal per corner, as every face has or none";
        if (withNormals && !InRange(p.normal, normals.size()))
            return Indexed("face", f) + " uses a normal the mesh does not have";
    }
    for (const auto& [number, channel] : channels) {
        const std::string name = Indexed("map channel", static_cast<size_t>(number));
        if (number < MAP_ALPHA || number >= MAX_MESHMAPS)
            return name + " is outside -2 to 99";
        if (channel.faces.size() != polygons.size())
            return name + " has " + std::to_string(channel.faces.size()) + " faces, the mesh " +
                   std::to_string(polygons.size());
        for (size_t i = 0; i < channel.verts.size(); ++i) {
            if (!Finite(channel.verts[i]))
                return name + ": " + Indexed("vertex", i) + " is not finite";
        }
        for (size_t f = 0; f < channel.faces.size(); ++f) {
            // The converters pick channel corners by their position in the mesh face, so both
            // lists must be equally long.
            if (channel.faces[f].size() != polygons[f].v.size())
                return name + ": " + Indexed("face", f) + " has another number of corners than the mesh face";
            if (!InRange(channel.faces[f], channel.verts.size()))
                return name + ": " + Indexed("face", f) + " uses a vertex the channel does not have";
        }
    }
    return {};
}

void MeshDescription::ToMesh(Mesh& mesh) const {
    // A fan over n corners gives n - 2 triangles: a quad and a pentagon make 2 + 3 = 5. The
    // subtraction is unsigned, so it relies on the minimum of 3 corners that Check enforces.
    size_t triangles = 0;
    for (const auto& p : polygons)
        triangles += p.v.size() - 2;
    mesh.setNumVerts(static_cast<int>(verts.size()));
    mesh.verts = verts;
    // Map support is switched on before the face count is set; nothing here sizes the map faces
    // that the loop below writes to.
    for (const auto& [number, channel] : channels)
        mesh.setMapSupport(number);
    mesh.setNumFaces(static_cast<int>(triangles));
    for (const auto& [number, channel] : channels) {
        mesh.setNumMapVerts(number, static_cast<int>(channel.verts.size()));
        mesh.Map(number).tv = channel.verts;
    }
    MeshNormalSpec* spec = nullptr;
    // Looking at the first face is enough, since a checked description has normals on all faces or
    // on none.
    if (!normals.empty() && !polygons.empty() && !polygons[0].normal.empty()) {
        mesh.SpecifyNormals();
        spec = mesh.GetSpecifiedNormals();
        spec->SetNumNormals(static_cast<int>(normals.size()));
        for (size_t i = 0; i < normals.size(); ++i)
            spec->Normal(static_cast<int>(i)) = normals[i];
        spec->SetNumFaces(static_cast<int>(triangles));
    }
    size_t out = 0;
    for (size_t f = 0; f < polygons.size(); ++f) {
        const Polygon& p = polygons[f];
        // Triangle k joins corner 0 with corners k and k + 1, while out runs on over all polygons.
        // For a quad, k = 1 gives corners 0, 1, 2 with edge flags 1, 1, 0, and k = 2 gives 0, 2, 3
        // with flags 0, 1, 1, so only the shared diagonal is hidden.
        for (size_t k = 1; k + 1 < p.v.size(); ++k, ++out) {
            const size_t corners[3] = {0, k, k + 1};
            Face& tri = mesh.faces[out];
            tri.setVerts(p.v[0], p.v[k], p.v[k + 1]);
            tri.setMatID(p.matId);
            tri.setSmGroup(p.smGroup);
            // Edges inside the polygon are hidden, as a triangulated polygon shows.
            tri.setEdgeVisFlags(k == 1, 1, k + 2 == p.v.size());
            for (const auto& [number, channel] : channels) {
                const auto& mf = channel.faces[f];
                mesh.mapFaces(number)[out].setTVerts(mf[corners[0]], mf[corners[1]], mf[corners[2]]);
            }
            if (spec) {
                for (int c = 0; c < 3; ++c)
                    spec->Face(static_cast<int>(out)).SetNormalID(c, p.normal[corners[c]]);
            }
        }
    }
}

void MeshDescription::ToMNMesh(MNMesh& mesh) const {
    // Starts from an empty mesh, so whatever the caller's mesh held is dropped.
    mesh = MNMesh();
    for (const auto& p : verts)
        mesh.NewVert(p);
    for (const auto& [number, channel] : channels)
        mesh.InitMap(number);
    for (const auto& p : polygons)
        mesh.NewFace(p.v, p.smGroup, p.matId);
    // Faces were added one per polygon in order, so the map face at f belongs to polygon f.
    for (const auto& [number, channel] : channels) {
        MNMap* map = mesh.M(number);
        map->v = channel.verts;
        for (size_t f = 0; f < channel.faces.size(); ++f)
            map->f[f].tv = channel.faces[f];
    }
    if (!normals.empty() && !polygons.empty() && !polygons[0].normal.empty()) {
        MNNormalSpec* spec = mesh.SpecifyNormals();
        spec->normals = normals;
        for (const auto& p : polygons)
            spec->faces.push_back({static_cast<int>(p.normal.size()), p.normal});
    }
}

} // namespace zarnhost
