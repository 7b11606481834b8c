// repairNonManifold <node> [physical:<map channel>]: the host-side caller of the mesh validator. It hands
// the polygon faces of the mesh a node shows to the validator, prints the counts and whether the
// topology changed, and rebuilds the mesh from the repaired faces: new vertices take the position (or,
// for a map channel, the map vertex) of the vertex they stand for. With physical: the validator checks
// that channel's faces, with the geometric faces as the physical ones, and the channel is rebuilt.

#include "meshtools/topocheck/remediate_non_manifold_geometry.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zarnutil/exceptions.h"
#include "platform/zkernel/inode.h"
#include "platform/zpolymath/polyobject.h"
#include "platform/ztrimesh/triobject.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace {

struct FaceLists {
    std::vector<int> corners;
    std::vector<int> offsets{0};
    int vertexCount = 0;
    void Add(const int* vertices, int count) {
        corners.insert(corners.end(), vertices, vertices + count);
        offsets.push_back(static_cast<int>(corners.size()));
    }
};

[[noreturn]] void Fail(const std::string& text) {
    throw ZarnScriptException(WStr::FromUTF8("-- repairNonManifold: " + text));
}

// The repaired vertices that are kept: those a face uses, and input vertices that no face used before.
// Answers the new index of every repaired vertex (-1 for one that is dropped) and the kept count.
std::vector<int> KeptVertices(const ZarnSDK::RemediateNonManifoldGeometry& repair, const FaceLists& input,
                              int faceCount, int& kept) {
    std::vector<char> usedBefore(static_cast<std::size_t>(input.vertexCount), 0);
    for (const int v : input.corners)
        usedBefore[v] = 1;
    std::vector<int> index(static_cast<std::size_t>(repair.GetNumberOfManifoldVertices()), -1);
    for (int f = 0; f < faceCount; ++f) {
        const int* vertices = repair.GetManifoldVerticesForFace(f);
        for (std::uint64_t k = 0; k < repair.GetNumberOfManifoldVerticesForFace(f); ++k)
            index[vertices[k]] = 0;
    }
    kept = 0;
    for (int v = 0; v < static_cast<int>(index.size()); ++v)
        if (index[v] == 0 || (v < input.vertexCount && !usedBefore[v]))
            index[v] = kept++;
    return index;
}

// A node's mesh as the validator and the rebuild see it, for a polygon mesh or a triangle mesh.
class MeshFaces {
public:
    explicit MeshFaces(Object* object)
        : poly_(dynamic_cast<PolyObject*>(object)), tri_(poly_ ? nullptr : dynamic_cast<TriObject*>(object)) {
    }
    bool Valid() const { return poly_ || tri_; }
    int FaceCount() const { return poly_ ? poly_->mm.FNum() : tri_->mesh.getNumFaces(); }

    // The faces' vertices, or those of map channel `channel` (false when the channel is not in use).
    bool Lists(int channel, bool map, FaceLists& lists) {
        if (poly_) {
            MNMesh& m = poly_->mm;
            const MNMap* mp = map ? m.M(channel) : nullptr;
            if (map && (!mp || mp->FNum() != m.FNum()))
                return false;
            lists.vertexCount = map ? mp->VNum() : m.VNum();
            for (int f = 0; f < m.FNum(); ++f) {
                const auto& face = map ? mp->f[f].tv : m.f[f].vtx;
                lists.Add(face.data(), static_cast<int>(face.size()));
            }
            return true;
        }
        Mesh& m = tri_->mesh;
        if (map && (channel < -NUM_HIDDENMAPS || channel >= m.getNumMaps() || !m.mapSupport(channel) ||
                    m.Map(channel).getNumFaces() != m.getNumFaces()))
            return false;
        lists.vertexCount = map ? m.Map(channel).getNumVerts() : m.getNumVerts();
        for (int f = 0; f < m.getNumFaces(); ++f) {
            int v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = static_cast<int>(map ? m.Map(channel).tf[f].t[k] : m.faces[f].v[k]);
            lists.Add(v, 3);
        }
        return true;
    }

    // Faces (or the map channel's faces) and their vertices from the repair.
    void Rebuild(const ZarnSDK::RemediateNonManifoldGeometry& repair, const FaceLists& input, int channel,
                 bool map) {
        int kept = 0;
        const std::vector<int> index = KeptVertices(repair, input, FaceCount(), kept);
        const auto eachVertex = [&](auto assign) {
            for (int v = 0; v < static_cast<int>(index.size()); ++v)
                if (index[v] >= 0)
                    assign(index[v], repair.GetSourceVertex(static_cast<std::uint64_t>(v)));
        };
        const auto corner = [&](int f, int k) { return index[repair.GetManifoldVerticesForFace(f)[k]]; };
        const auto remap = [&](auto& verts) {
            std::remove_reference_t<decltype(verts)> keptVerts(static_cast<std::size_t>(kept));
            eachVertex([&](int to, int from) { keptVerts[to] = verts[from]; });
            verts = std::move(keptVerts);
        };
        if (poly_) {
            MNMesh& m = poly_->mm;
            MNMap* mp = map ? m.M(channel) : nullptr;
            if (mp)
                remap(mp->v);
            else
                remap(m.v);
            for (int f = 0; f < m.FNum(); ++f) {
                auto& face = mp ? mp->f[f].tv : m.f[f].vtx;
                for (int k = 0; k < static_cast<int>(face.size()); ++k)
                    face[k] = corner(f, k);
            }
            return;
        }
        Mesh& m = tri_->mesh;
        if (map)
            remap(m.Map(channel).tv);
        else
            remap(m.verts);
        for (int f = 0; f < m.getNumFaces(); ++f) {
            if (map)
                m.Map(channel).tf[f].setTVerts(corner(f, 0), corner(f, 1), corner(f, 2));
            else
                m.faces[f].setVerts(corner(f, 0), corner(f, 1), corner(f, 2));
        }
        m.InvalidateGeomCache();
    }

private:
    PolyObject* poly_;
    TriObject* tri_;
};

Value* RepairNonManifold(Value** args, int count) {
    if (positional_count(args, count) != 1)
        throw ZarnScriptException(u"-- Argument count error: repairNonManifold wanted 1");
    if (args[0]->tag != &ZarnNode_class)
        Fail("wants a node, got " + args[0]->Format().ToUTF8());
    INode* node = args[0]->to_node();
    if (!node)
        Fail("wants a node, got a deleted one");
    const std::string name = WStr(node->GetName()).ToUTF8();
    Object* object = node->GetObjectRef() ? node->GetObjectRef()->FindBaseObject() : nullptr;
    MeshFaces mesh(object);
    if (!mesh.Valid())
        Fail("node \"" + name + "\" shows no polygon mesh");
    int channel = 0;
    const bool physical = key_arg(u"physical", args, count) != nullptr;
    if (physical) {
        Value* value = key_arg(u"physical", args, count);
        if (value->tag != &Integer_class)
            Fail("physical: takes a map channel number, got " + value->Format().ToUTF8());
        channel = value->to_int();
    }
    FaceLists main, geometric;
    mesh.Lists(0, false, geometric);
    if (physical && !mesh.Lists(channel, true, main))
        Fail("node \"" + name + "\" has no map channel " + std::to_string(channel) +
             " with a map face per face");
    const FaceLists& checked = physical ? main : geometric;

    std::uint64_t vertices = 0, edges = 0;
    bool altered = false;
    try {
        ZarnSDK::RemediateNonManifoldGeometry repair(checked.corners, checked.offsets,
                                                     static_cast<std::uint64_t>(checked.vertexCount), false);
        if (physical)
            repair.SetPhysicalSpaceFaces(geometric.corners, geometric.vertexCount);
        repair.RemediateNonManifoldEdgesAndVertices(vertices, edges);
        altered = repair.IsTopologyAltered();
        if (altered)
            mesh.Rebuild(repair, checked, channel, physical);
    } catch (const ZarnSDK::Util::OutOfRangeException& e) {
        Fail("node \"" + name + "\": " + e.what());
    }
    the_listener.puts(
        WStr::FromUTF8(name + (physical ? " map channel " + std::to_string(channel) : std::string()) + ": " +
                       std::to_string(vertices) + " non-manifold vertices, " + std::to_string(edges) +
                       " non-manifold edges, IsTopologyAltered " + (altered ? "true" : "false") + "\n"));
    return bool_result(altered);
}

Primitive g_repairNonManifold(u"repairNonManifold", RepairNonManifold);

} // namespace
