/*
 * Fills NormalData with a mesh's normals, either from its explicit set or from smoothing groups,
 * for polygon and triangle meshes. The two Get functions return false with no values when the
 * explicit set is absent or does not fit, which leaves room for the matching Compute function. All
 * four settle on a scope: one value per vertex where that is enough, otherwise one per written
 * corner, in the same order as the face indices. ComputePolyNormals also keeps a vertex-to-corner
 * table in PolyNormalWork and reuses it while it still describes the faces.
 */
#include "cachewrite/writers/mesh_normals.h"

#include <atomic>

namespace cachewrite {

using namespace Alembic::AbcGeom;

namespace {

Imath::V3f V3(const Point3& p) {
    return Imath::V3f(p.x, p.y, p.z);
}

} // namespace

bool GetPolySpecifiedNormals(MNMesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix,
                             NormalData& out, WriterLog& log) {
    out.values.clear();
    MNNormalSpec* spec = mesh.GetSpecifiedNormals();
    if (!spec)
        return false;
    // Normal ids equal to the vertex ids mean that the normals are really per vertex: a face on
    // vertices 4, 5, 6 with normal ids 4, 5, 6 passes. The spec may cover fewer faces than the
    // mesh here, but not more, since its face numbers index mesh.f.
    bool sameFaces = spec->GetNumFaces() <= mesh.FNum();
    for (int f = 0; f < spec->GetNumFaces() && sameFaces; ++f) {
        const MNNormalFace& nf = spec->Face(f);
        sameFaces = nf.deg == mesh.f[size_t(f)].deg && nf.normalID == mesh.f[size_t(f)].vtx;
    }
    if (spec->GetNumFaces() == 0 || sameFaces) {
        // Per-vertex scope pairs normal i with vertex i, so the counts must be equal. A spec with
        // no normals at all is refused without a warning.
        if (spec->GetNumNormals() != mesh.VNum()) {
            if (spec->GetNumNormals() > 0)
                log.Warn("the explicit normals are not one per vertex; they are left out");
            return false;
        }
        out.scope = kVertexScope;
        out.values.reserve(size_t(spec->GetNumNormals()));
        for (const Point3& n : spec->normals)
            out.values.push_back(V3(n * normalMatrix));
        return !out.values.empty();
    }
    out.scope = kFacevaryingScope;
    out.values.reserve(faces.corners);
    for (int f = 0; f < mesh.FNum(); ++f) {
        if (!faces.Live(f))
            continue;
        const int deg = PolySource(mesh).Degree(f);
        // Tested before any id is read: the spec must have this face, with the same degree and an
        // id for each corner. Otherwise the corner loop does not run.
        const bool fits =
            f < spec->GetNumFaces() && spec->Face(f).deg == deg && int(spec->Face(f).normalID.size()) >= deg;
        for (int c = deg - 1; c >= 0 && fits; --c) {
            const int id = spec->Face(f).GetNormalID(c);
            if (id < 0 || id >= spec->GetNumNormals()) {
                // Emptying the values doubles as the failure signal: the check after the loop sees
                // it and drops the whole set, including the normals of earlier faces.
                out.values.clear();
                break;
            }
            out.values.push_back(V3(spec->normals[size_t(id)] * normalMatrix));
        }
        if (!fits || out.values.empty()) {
            log.Warn("the explicit normals' faces disagree with the mesh's; they are left out");
            out.values.clear();
            return false;
        }
    }
    return !out.values.empty();
}

bool GetTriSpecifiedNormals(Mesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out,
                            WriterLog& log) {
    out.values.clear();
    MeshNormalSpec* spec = mesh.GetSpecifiedNormals();
    if (!spec)
        return false;
    // Stricter than for polygons: the face counts must be equal before corner ids are compared
    // with vertex ids.
    bool sameFaces = spec->GetNumFaces() == mesh.getNumFaces();
    for (int f = 0; f < spec->GetNumFaces() && sameFaces; ++f) {
        for (int c = 0; c < 3 && sameFaces; ++c)
            sameFaces = spec->Face(f).GetNormalID(c) == int(mesh.faces[size_t(f)].v[c]);
    }
    if (spec->GetNumFaces() == 0 || sameFaces) {
        if (spec->GetNumNormals() != mesh.getNumVerts()) {
            if (spec->GetNumNormals() > 0)
                log.Warn("the explicit normals are not one per vertex; they are left out");
            return false;
        }
        out.scope = kVertexScope;
        for (int i = 0; i < spec->GetNumNormals(); ++i)
            out.values.push_back(V3(spec->Normal(i) * normalMatrix));
        return !out.values.empty();
    }
    // The loop below reads the spec by mesh face number, so a different face count has to be
    // turned away first.
    if (spec->GetNumFaces() != mesh.getNumFaces()) {
        log.Warn("the explicit normals' faces disagree with the mesh's; they are left out");
        return false;
    }
    out.scope = kFacevaryingScope;
    out.values.reserve(faces.corners);
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        if (!faces.Live(f))
            continue;
        // Corners 2, 1, 0, so that the normals line up with the written indices.
        for (int c = 2; c >= 0; --c) {
            const int id = spec->Face(f).GetNormalID(c);
            if (id < 0 || id >= spec->GetNumNormals()) {
                log.Warn("the explicit normals' faces disagree with the mesh's; they are left out");
                out.values.clear();
                return false;
            }
            out.values.push_back(V3(spec->Normal(id) * normalMatrix));
        }
    }
    return !out.values.empty();
}

namespace {

// Which written corners meet at each vertex, in written order.
void BuildCornerTable(int verts, const LiveFaces& faces, const std::vector<int32_t>& corners,
                      PolyNormalWork& work) {
    // A counting sort by vertex. Counts go one slot up, so the running sum turns them into start
    // positions: for 4 vertices and corners 2, 0, 1, 0, 2, 3 the counts 2, 1, 2, 1 give starts 0,
    // 2, 3, 5, 6. Each corner must name a vertex below verts, as it is used as an index.
    work.start.assign(size_t(verts) + 1, 0);
    for (const int32_t v : corners)
        ++work.start[size_t(v) + 1];
    for (int v = 0; v < verts; ++v)
        work.start[size_t(v) + 1] += work.start[size_t(v)];
    // A second copy of the starts serves as write cursors, which leaves work.start intact for the
    // readers.
    std::vector<uint32_t> at(work.start.begin(), work.start.end() - 1);
    work.corners.resize(corners.size());
    work.vertexFace.resize(corners.size());
    // Face by face, corner by corner: each vertex's corners come in written order, with their faces.
    for (size_t f = 0; f < faces.live.size(); ++f) {
        for (size_t p = faces.first[f]; p < faces.first[f + 1]; ++p) {
            const uint32_t k = at[size_t(corners[p])]++;
            work.corners[k] = uint32_t(p);
            work.vertexFace[k] = int(f);
        }
    }
}

// Whether the table is the one BuildCornerTable would make of these faces: every vertex lists, in
// ascending order, written corners that name it, each with the face that holds it, and the lists hold
// as many corners as there are (so each corner exactly once).
bool TableFits(int verts, const LiveFaces& faces, const std::vector<int32_t>& corners,
               const PolyNormalWork& work) {
    // The sizes come first, because the loop indexes these arrays by them. An empty table, as on
    // the first sample, fails here.
    if (work.start.size() != size_t(verts) + 1 || work.start.back() != corners.size() ||
        work.corners.size() != corners.size() || work.vertexFace.size() != corners.size())
        return false;
    std::atomic<bool> fits{true};
    ForRange(verts, [&](int begin, int end) {
        for (int v = begin; v < end && fits.load(std::memory_order_relaxed); ++v) {
            const uint32_t from = work.start[size_t(v)], to = work.start[size_t(v) + 1];
            for (uint32_t k = from; k < to; ++k) {
                const uint32_t p = work.corners[k];
                const auto f = size_t(work.vertexFace[k]);
                // Strictly rising positions rule out a corner listed twice under one vertex, and
                // corners[p] == v rules it out across vertices. With the total equal to the corner
                // count, none can be absent.
                if (to > corners.size() || p >= corners.size() || corners[p] != v ||
                    (k > from && p <= work.corners[k - 1]) || f >= faces.live.size() || p < faces.first[f] ||
                    p >= faces.first[f + 1]) {
                    fits = false;
                    return;
                }
            }
        }
    });
    return fits;
}

// One normal being built at a vertex: the sum of the face normals that joined it and the union of
// their smoothing groups.
struct Entry {
    Point3 normal;
    DWORD groups;
};

} // namespace

void ComputePolyNormals(MNMesh& mesh, const LiveFaces& faces, const std::vector<int32_t>& corners,
                        const Matrix3& normalMatrix, NormalData& out, PolyNormalWork& work) {
    out.values.clear();
    const int verts = mesh.VNum();
    if (verts == 0 || mesh.FNum() == 0)
        return;
    // The check costs a pass over the corners but allocates nothing, so an unchanged topology
    // skips the rebuild from sample to sample.
    if (!TableFits(verts, faces, corners, work))
        BuildCornerTable(verts, faces, corners, work);
    const bool identity = normalMatrix.IsIdentity();
    std::vector<Point3>& faceNormals = work.faceNormals;
    std::vector<DWORD>& faceGroups = work.faceGroups;
    faceNormals.resize(size_t(mesh.FNum()));
    faceGroups.resize(size_t(mesh.FNum()));
    ForRange(mesh.FNum(), [&](int begin, int end) {
        for (int f = begin; f < end; ++f) {
            if (!faces.Live(f))
                continue;
            faceNormals[size_t(f)] = identity ? mesh.ComputeNormal(f) : mesh.ComputeNormal(f) * normalMatrix;
            faceGroups[size_t(f)] = mesh.f[size_t(f)].smGroup;
        }
    });
    // The normals of one vertex: its corners' faces in order, each joining the first that shares a group.
    const auto gather = [&](int v, std::vector<Entry>& entries) {
        // The result depends on face order, because a joining face widens the entry's groups.
        // Groups 1, 3, 2 end as one entry, since 3 makes the first entry accept 2. Groups 1, 2, 3
        // end as two, with 3 joining the first. This is why the table keeps corners in written
        // order.
        entries.clear();
        for (uint32_t k = work.start[size_t(v)]; k < work.start[size_t(v) + 1]; ++k) {
            const int f = work.vertexFace[k];
            const DWORD g = faceGroups[size_t(f)];
            const Point3& n = faceNormals[size_t(f)];
            bool joined = false;
            for (Entry& e : entries) {
                if (e.groups & g) {
                    e.groups |= g;
                    e.normal += n;
                    joined = true;
                    break;
                }
            }
            if (!joined)
                entries.push_back({n, g});
        }
    };
    std::atomic<bool> onePerVertex{true};
    out.values.resize(size_t(verts));
    ForRange(verts, [&](int begin, int end) {
        std::vector<Entry> entries;
        for (int v = begin; v < end && onePerVertex.load(std::memory_order_relaxed); ++v) {
            gather(v, entries);
            // A vertex that no written face uses has no entry at all, so it too sends the whole
            // mesh to per-corner normals.
            if (entries.size() != 1)
                onePerVertex = false;
            else
                out.values[size_t(v)] = V3(entries[0].normal.Normalize());
        }
    });
    if (onePerVertex) {
        out.scope = kVertexScope;
        return;
    }
    out.scope = kFacevaryingScope;
    // This replaces the partly filled per-vertex values. Each corner position stands once in the
    // table, so every slot is written and no two vertices share one.
    out.values.resize(faces.corners);
    ForRange(verts, [&](int begin, int end) {
        std::vector<Entry> entries;
        for (int v = begin; v < end; ++v) {
            gather(v, entries);
            for (uint32_t k = work.start[size_t(v)]; k < work.start[size_t(v) + 1]; ++k) {
                const uint32_t p = work.corners[k];
                const int f = work.vertexFace[k];
                const DWORD g = faceGroups[size_t(f)];
                Point3 n = faceNormals[size_t(f)];
                // There is no break, so the last matching entry wins. With entries of groups 3 and
                // 2, a face of group 1 takes the first and a face of group 2 the second; a face
                // without a group keeps its own normal.
                for (const Entry& e : entries) {
                    if (e.groups & g)
                        n = e.normal;
                }
                out.values[p] = V3(n.Normalize());
            }
        }
    });
}

void ComputeTriNormals(Mesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out) {
    out.values.clear();
    // The code below walks every mesh face without asking whether it is live, so with dropped
    // faces the corners would not match the written ones; the values stay empty instead.
    if (mesh.getNumVerts() == 0 || mesh.getNumFaces() == 0 || faces.dropped > 0)
        return;
    // Must precede getRVert, whose normals it brings up to date.
    mesh.checkNormals(TRUE);
    bool onePerVertex = true;
    for (int v = 0; v < mesh.getNumVerts() && onePerVertex; ++v) {
        const RVertex& r = mesh.getRVert(v);
        // A single normal counts as shared only if it belongs to a smoothing group.
        onePerVertex = r.NumNormals() == 1 && r.rn[0].getSmGroup() != 0;
    }
    if (onePerVertex) {
        out.scope = kVertexScope;
        out.values.resize(size_t(mesh.getNumVerts()));
        for (int v = 0; v < mesh.getNumVerts(); ++v)
            out.values[size_t(v)] = V3(mesh.getRVert(v).rn[0].getNormal() * normalMatrix);
        return;
    }
    out.scope = kFacevaryingScope;
    out.values.reserve(faces.corners);
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const Face& face = mesh.faces[size_t(f)];
        const DWORD g = face.smGroup;
        for (int c = 2; c >= 0; --c) {
            const RVertex& r = mesh.getRVert(int(face.v[c]));
            // The face normal is the fallback for a corner with no matching group. Here the first
            // match wins, unlike in ComputePolyNormals.
            Point3 n = mesh.getFaceNormal(f);
            for (const RNormal& rn : r.rn) {
                if (rn.getSmGroup() & g) {
                    n = rn.getNormal();
                    break;
                }
            }
            out.values.push_back(V3(n * normalMatrix));
        }
    }
}

} // namespace cachewrite
