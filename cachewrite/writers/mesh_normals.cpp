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
        const int deg = PolySource(mesh).Degree(f);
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

} // namespace

void VertexNormals::Reset(int verts) {
    first_.assign(size_t(verts), Entry());
    count_.assign(size_t(verts), 0);
    more_.assign(size_t(verts), -1);
    pool_.clear();
    several_ = false;
}

void VertexNormals::AddMore(int v, const Point3& n, DWORD g) {
    int* link = &more_[size_t(v)];
    while (*link >= 0) {
        Entry& e = pool_[size_t(*link)];
        if (e.groups & g) {
            e.groups |= g;
            e.normal += n;
            return;
        }
        link = &e.next;
    }
    *link = int(pool_.size());
    pool_.push_back({n, g, -1});
    ++count_[size_t(v)];
    several_ = true;
}

bool VertexNormals::OnePerVertex() const {
    if (several_)
        return false;
    for (int c : count_) {
        if (c != 1)
            return false;
    }
    return true;
}

Point3 VertexNormals::For(int v, DWORD g, const Point3& fallback) const {
    Point3 n = fallback;
    if (count_[size_t(v)] > 0 && (first_[size_t(v)].groups & g))
        n = first_[size_t(v)].normal;
    for (int e = more_[size_t(v)]; e >= 0; e = pool_[size_t(e)].next) {
        if (pool_[size_t(e)].groups & g)
            n = pool_[size_t(e)].normal;
    }
    return n;
}

void ComputePolyNormals(MNMesh& mesh, const LiveFaces& faces, const Matrix3& normalMatrix, NormalData& out,
                        PolyNormalWork& work) {
    out.values.clear();
    if (mesh.VNum() == 0 || mesh.FNum() == 0)
        return;
    const bool identity = normalMatrix.IsIdentity();
    const PolySource src(mesh);
    VertexNormals& normals = work.vertices;
    normals.Reset(mesh.VNum());
    std::vector<Point3>& faceNormals = work.faceNormals;
    faceNormals.resize(size_t(mesh.FNum()));
    ForRange(mesh.FNum(), [&](int begin, int end) {
        for (int f = begin; f < end; ++f) {
            if (faces.Live(f))
                faceNormals[size_t(f)] = identity ? mesh.ComputeNormal(f) : mesh.ComputeNormal(f) * normalMatrix;
        }
    });
    for (int f = 0; f < mesh.FNum(); ++f) {
        if (!faces.Live(f))
            continue;
        for (int c = src.Degree(f) - 1; c >= 0; --c)
            normals.Add(src.Corner(f, c), faceNormals[size_t(f)], src.SmGroup(f));
    }
    if (normals.OnePerVertex()) {
        out.scope = kVertexScope;
        out.values.resize(size_t(mesh.VNum()));
        ForRange(mesh.VNum(), [&](int begin, int end) {
            for (int v = begin; v < end; ++v)
                out.values[size_t(v)] = V3(normals.Sum(v).Normalize());
        });
        return;
    }
    out.scope = kFacevaryingScope;
    out.values.resize(faces.corners);
    ForRange(mesh.FNum(), [&](int begin, int end) {
        for (int f = begin; f < end; ++f) {
            if (!faces.Live(f))
                continue;
            Imath::V3f* at = out.values.data() + faces.first[size_t(f)];
            for (int c = src.Degree(f) - 1; c >= 0; --c)
                *at++ = V3(normals.For(src.Corner(f, c), src.SmGroup(f), faceNormals[size_t(f)]).Normalize());
        }
    });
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
