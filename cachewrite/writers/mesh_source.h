#pragma once
// One face-and-channel view over the host's two mesh kinds, so that topology, map channels and
// material ids are gathered by one code path. A face is written when it is live: not dead and with
// every corner on a vertex of the mesh. Corners are visited from the last to the first, which turns
// the host's winding into the archive's.

#include "platform/zpolymath/mnmesh.h"
#include "platform/ztrimesh/mesh.h"

#include <algorithm>
#include <vector>

namespace cachewrite {

class PolySource {
public:
    explicit PolySource(MNMesh& mesh) : mesh_(mesh) {}
    MNMesh& Mesh() { return mesh_; }
    int NumVerts() const { return mesh_.VNum(); }
    const Point3& Vert(int i) const { return mesh_.v[size_t(i)].p; }
    int NumFaces() const { return mesh_.FNum(); }
    bool Dead(int f) const { return mesh_.f[size_t(f)].GetFlag(MN_DEAD); }
    int Degree(int f) const {
        const MNFace& face = mesh_.f[size_t(f)];
        return std::max(0, std::min(face.deg, int(face.vtx.size())));
    }
    int Corner(int f, int c) const { return mesh_.f[size_t(f)].vtx[size_t(c)]; }
    DWORD SmGroup(int f) const { return mesh_.f[size_t(f)].smGroup; }
    MtlID Material(int f) const { return mesh_.f[size_t(f)].material; }

    int NumChannels() const { return mesh_.MNum(); }
    bool HasChannel(int mp) const { return mesh_.M(mp) != nullptr; }
    int MapVerts(int mp) const { return mesh_.M(mp)->VNum(); }
    const UVVert& MapVert(int mp, int i) const { return mesh_.M(mp)->v[size_t(i)]; }
    int MapFaces(int mp) const { return mesh_.M(mp)->FNum(); }
    int MapDegree(int mp, int f) const {
        const MNMapFace& face = mesh_.M(mp)->f[size_t(f)];
        return std::max(0, std::min(face.deg, int(face.tv.size())));
    }
    int MapCorner(int mp, int f, int c) const { return mesh_.M(mp)->f[size_t(f)].tv[size_t(c)]; }
    BaseInterface* GetInterface(Interface_ID id) { return mesh_.GetInterface(id); }

private:
    MNMesh& mesh_;
};

class TriSource {
public:
    explicit TriSource(::Mesh& mesh) : mesh_(mesh) {}
    ::Mesh& Mesh() { return mesh_; }
    int NumVerts() const { return mesh_.getNumVerts(); }
    const Point3& Vert(int i) const { return mesh_.verts[size_t(i)]; }
    int NumFaces() const { return mesh_.getNumFaces(); }
    bool Dead(int) const { return false; }
    int Degree(int) const { return 3; }
    int Corner(int f, int c) const { return int(mesh_.faces[size_t(f)].v[c]); }
    DWORD SmGroup(int f) const { return mesh_.faces[size_t(f)].smGroup; }
    MtlID Material(int f) const { return mesh_.faces[size_t(f)].getMatID(); }

    int NumChannels() const { return mesh_.getNumMaps(); }
    bool HasChannel(int mp) const { return mesh_.mapSupport(mp) != FALSE; }
    int MapVerts(int mp) const { return mesh_.Map(mp).getNumVerts(); }
    const UVVert& MapVert(int mp, int i) const { return mesh_.Map(mp).tv[size_t(i)]; }
    int MapFaces(int mp) const { return mesh_.Map(mp).getNumFaces(); }
    int MapDegree(int, int) const { return 3; }
    int MapCorner(int mp, int f, int c) const { return int(mesh_.Map(mp).tf[size_t(f)].t[c]); }
    BaseInterface* GetInterface(Interface_ID id) { return mesh_.GetInterface(id); }

private:
    ::Mesh& mesh_;
};

// Which faces of a source are written, and how many corners they have in all.
struct LiveFaces {
    std::vector<char> live;
    size_t corners = 0;
    int dropped = 0; // faces with a corner off the mesh

    template <class SRC>
    void Scan(const SRC& src) {
        const int n = src.NumFaces();
        const int verts = src.NumVerts();
        live.assign(size_t(n), 0);
        corners = 0;
        dropped = 0;
        for (int f = 0; f < n; ++f) {
            if (src.Dead(f))
                continue;
            const int deg = src.Degree(f);
            bool inside = deg > 0;
            for (int c = 0; c < deg && inside; ++c) {
                const int v = src.Corner(f, c);
                inside = v >= 0 && v < verts;
            }
            if (!inside) {
                ++dropped;
                continue;
            }
            live[size_t(f)] = 1;
            corners += size_t(deg);
        }
    }
    bool Live(int f) const { return live[size_t(f)] != 0; }
};

} // namespace cachewrite
