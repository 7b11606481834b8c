#pragma once
// One face-and-channel view over the host's two mesh kinds, so that topology, map channels and
// material ids are gathered by one code path. A face is written when it is live: not dead and with
// every corner on a vertex of the mesh. Corners are visited from the last to the first, which turns
// the host's winding into the archive's.

#include "platform/zpolymath/mnmesh.h"
#include "platform/ztrimesh/mesh.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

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
    // One channel's vertices and faces; the channel must be there.
    class Channel {
    public:
        explicit Channel(const MNMap& map) : map_(map) {}
        int Verts() const { return map_.VNum(); }
        const UVVert& Vert(int i) const { return map_.v[size_t(i)]; }
        int Faces() const { return map_.FNum(); }
        int Degree(int f) const {
            const MNMapFace& face = map_.f[size_t(f)];
            return std::max(0, std::min(face.deg, int(face.tv.size())));
        }
        int Corner(int f, int c) const { return map_.f[size_t(f)].tv[size_t(c)]; }

    private:
        const MNMap& map_;
    };
    Channel GetChannel(int mp) const { return Channel(*mesh_.M(mp)); }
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
    class Channel {
    public:
        explicit Channel(const MeshMap& map) : map_(map) {}
        int Verts() const { return map_.getNumVerts(); }
        const UVVert& Vert(int i) const { return map_.tv[size_t(i)]; }
        int Faces() const { return map_.getNumFaces(); }
        int Degree(int) const { return 3; }
        int Corner(int f, int c) const { return int(map_.tf[size_t(f)].t[c]); }

    private:
        const MeshMap& map_;
    };
    Channel GetChannel(int mp) const { return Channel(mesh_.Map(mp)); }
    BaseInterface* GetInterface(Interface_ID id) { return mesh_.GetInterface(id); }

private:
    ::Mesh& mesh_;
};

// Runs body(begin, end) over [0, n): in pieces on the worker threads for a large mesh, at once for a
// small one. The body must only read shared data and write its own elements.
template <class BODY>
void ForRange(int n, const BODY& body) {
    constexpr int kGrain = 16384;
    if (n <= kGrain) {
        if (n > 0)
            body(0, n);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<int>(0, n, kGrain),
                      [&](const tbb::blocked_range<int>& r) { body(r.begin(), r.end()); });
}

// Which faces of a source are written, where each one's corners start among the written corners,
// and how many corners there are in all.
struct LiveFaces {
    std::vector<char> live;
    std::vector<size_t> first; // per face, and one past the last: the written corners before it
    size_t corners = 0;
    size_t liveCount = 0; // faces written
    int dropped = 0;      // faces with a corner off the mesh

    template <class SRC>
    void Scan(const SRC& src) {
        const int n = src.NumFaces();
        const int verts = src.NumVerts();
        live.resize(size_t(n));
        first.resize(size_t(n) + 1);
        ForRange(n, [&](int begin, int end) {
            for (int f = begin; f < end; ++f) {
                const int deg = src.Dead(f) ? 0 : src.Degree(f);
                bool inside = deg > 0;
                for (int c = 0; c < deg && inside; ++c) {
                    const int v = src.Corner(f, c);
                    inside = v >= 0 && v < verts;
                }
                live[size_t(f)] = inside ? 1 : (src.Dead(f) ? 0 : 2);
                first[size_t(f) + 1] = inside ? size_t(deg) : 0;
            }
        });
        dropped = 0;
        liveCount = 0;
        first[0] = 0;
        for (int f = 0; f < n; ++f) {
            if (live[size_t(f)] == 2) {
                live[size_t(f)] = 0;
                ++dropped;
            }
            liveCount += live[size_t(f)];
            first[size_t(f) + 1] += first[size_t(f)];
        }
        corners = first[size_t(n)];
    }
    bool Live(int f) const { return live[size_t(f)] != 0; }
};

} // namespace cachewrite
