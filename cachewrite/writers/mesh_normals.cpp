#include "cachewrite/writers/mesh_normals.h"

namespace cachewrite {

using namespace Alembic::AbcGeom;

namespace {

Imath::V3f V3(const Point3& p) {
    return Imath::V3f(p.x, p.y, p.z);
}

} // namespace

bool GetPolySpecifiedNormals(MNMesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out,
                             WriterLog& log) {
    out.values.clear();
    MNNormalSpec* spec = mesh.GetSpecifiedNormals();
    if (!spec)
        return false;
    bool sameFaces = spec->GetNumFaces() <= mesh.FNum();
    for (int f = 0; f < spec->GetNumFaces() && sameFaces; ++f) {
        const MNNormalFace& nf = spec->Face(f);
        sameFaces = nf.deg == mesh.f[size_t(f)].deg && nf.normalID == mesh.f[size_t(f)].vtx;
    }
    if (spec->GetNumFaces() == 0 || sameFaces) {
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
        const int deg = int(mesh.f[size_t(f)].vtx.size());
        const bool fits = f < spec->GetNumFaces() && spec->Face(f).deg == deg &&
                          int(spec->Face(f).normalID.size()) >= deg;
        for (int c = deg - 1; c >= 0 && fits; --c) {
            const int id = spec->Face(f).GetNormalID(c);
            if (id < 0 || id >= spec->GetNumNormals()) {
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
    if (spec->GetNumFaces() != mesh.getNumFaces()) {
        log.Warn("the explicit normals' faces disagree with the mesh's; they are left out");
        return false;
    }
    out.scope = kFacevaryingScope;
    out.values.reserve(faces.corners);
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        if (!faces.Live(f))
            continue;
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

// The normals that meet at each vertex, one per set of faces whose smoothing groups overlap, in the
// order they were met. Grows as needed: a vertex may meet any number of disjoint groups.
class VertexNormals {
public:
    explicit VertexNormals(int verts) : head_(size_t(verts), -1), tail_(size_t(verts), -1), count_(size_t(verts), 0) {
        entries_.reserve(size_t(verts));
    }
    void Add(int v, const Point3& n, DWORD g) {
        for (int e = head_[size_t(v)]; e >= 0; e = entries_[size_t(e)].next) {
            Entry& entry = entries_[size_t(e)];
            if (entry.groups & g) {
                entry.groups |= g;
                entry.normal += n;
                return;
            }
        }
        const int e = int(entries_.size());
        entries_.push_back({n, g, -1});
        if (tail_[size_t(v)] >= 0)
            entries_[size_t(tail_[size_t(v)])].next = e;
        else
            head_[size_t(v)] = e;
        tail_[size_t(v)] = e;
        if (++count_[size_t(v)] > 1)
            several_ = true;
    }
    bool OnePerVertex() const {
        if (several_)
            return false;
        for (int c : count_) {
            if (c != 1)
                return false;
        }
        return true;
    }
    Point3 Sum(int v) const { return entries_[size_t(head_[size_t(v)])].normal; }
    // The last of the vertex's normals whose groups meet g, or `fallback`.
    Point3 For(int v, DWORD g, const Point3& fallback) const {
        Point3 n = fallback;
        for (int e = head_[size_t(v)]; e >= 0; e = entries_[size_t(e)].next) {
            if (entries_[size_t(e)].groups & g)
                n = entries_[size_t(e)].normal;
        }
        return n;
    }

private:
    struct Entry {
        Point3 normal;
        DWORD groups;
        int next;
    };
    std::vector<int> head_, tail_, count_;
    std::vector<Entry> entries_;
    bool several_ = false;
};

} // namespace

void ComputePolyNormals(MNMesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out) {
    out.values.clear();
    if (mesh.VNum() == 0 || mesh.FNum() == 0)
        return;
    VertexNormals normals(mesh.VNum());
    std::vector<Point3> faceNormals(size_t(mesh.FNum()));
    for (int f = 0; f < mesh.FNum(); ++f) {
        if (!faces.Live(f))
            continue;
        const MNFace& face = mesh.f[size_t(f)];
        const Point3 n = mesh.ComputeNormal(f) * normalMatrix;
        faceNormals[size_t(f)] = n;
        for (int c = int(face.vtx.size()) - 1; c >= 0; --c)
            normals.Add(face.vtx[size_t(c)], n, face.smGroup);
    }
    if (normals.OnePerVertex()) {
        out.scope = kVertexScope;
        out.values.resize(size_t(mesh.VNum()));
        for (int v = 0; v < mesh.VNum(); ++v)
            out.values[size_t(v)] = V3(normals.Sum(v).Normalize());
        return;
    }
    out.scope = kFacevaryingScope;
    out.values.reserve(faces.corners);
    for (int f = 0; f < mesh.FNum(); ++f) {
        if (!faces.Live(f))
            continue;
        const MNFace& face = mesh.f[size_t(f)];
        for (int c = int(face.vtx.size()) - 1; c >= 0; --c)
            out.values.push_back(V3(normals.For(face.vtx[size_t(c)], face.smGroup, faceNormals[size_t(f)]).Normalize()));
    }
}

void ComputeTriNormals(Mesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out) {
    out.values.clear();
    if (mesh.getNumVerts() == 0 || mesh.getNumFaces() == 0 || faces.dropped > 0)
        return;
    mesh.checkNormals(TRUE);
    bool onePerVertex = true;
    for (int v = 0; v < mesh.getNumVerts() && onePerVertex; ++v) {
        const RVertex& r = mesh.getRVert(v);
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
