// The node key "skin": bones and their per-vertex weights, or bones and how to bind weights to them
// automatically. Binding happens while the scene loads, in an OpenGL context of its own.

#include "meshtools/weightkit/binding/bind_interface.h"
#include "platform/zarnhost/scene_modifiers.h"
#include "platform/zarnhost/skin_modifier.h"
#include "platform/zgpudriver/offscreen_context.h"
#include "platform/ztrimesh/triobject.h"

#include <set>

namespace zarnhost {

namespace {

using namespace scenejson;
namespace bind = ZarnSDK::shapecoreBind;

// Carries a skin that has been read and checked until the nodes can be looked up. Bones are kept
// by name and in file order, because the bone numbers inside the weights are positions in this
// list.
class PendingSkin : public PendingModifier {
public:
    PendingSkin(std::vector<std::string> bones, TimeValue rest, SkinWeights weights)
        : bones_(std::move(bones)), rest_(rest), weights_(std::move(weights)) {}
    Modifier* Create(INode* node, const std::function<INode*(const std::string&)>& nodeNamed) override {
        std::vector<INode*> bones;
        for (const auto& name : bones_)
            bones.push_back(nodeNamed(name));
        // The looked-up nodes go in the same order as the names. The modifier copies the weights,
        // so this object keeps its own.
        return new SkinModifier(node, std::move(bones), rest_, weights_);
    }

private:
    std::vector<std::string> bones_;
    TimeValue rest_;
    SkinWeights weights_;
};

// The mesh the node shows, as triangles; null when it shows none.
RefHolder<Object> Triangles(Object* object, TimeValue t) {
    if (!object || !object->CanConvertToType(triObjectClassID))
        return RefHolder<Object>();
    Object* converted = object->ConvertToType(t, triObjectClassID);
    // ConvertToType may hand back the very object it was given. That one belongs to the node, so
    // the holder gets a clone of it instead; a newly converted object is held directly.
    return RefHolder<Object>(converted == object ? CloneRefHierarchy(object) : converted);
}

// Reads weights written out in the file. With two bones, a vertex entry [[0, 0.7], [1, 0.3]]
// becomes two influences, and a bone number of 2 is refused. An empty entry is accepted and leaves
// that vertex without influences. The numbers are stored as given, without being scaled to add up
// to 1.
SkinWeights Given(const json& j, const std::string& place, size_t vertices, size_t bones) {
    const json& lists = Array(j, place);
    if (lists.size() != vertices)
        Fail(place, "must hold one list per vertex of the mesh (" + std::to_string(vertices) + "), not " +
                        std::to_string(lists.size()));
    SkinWeights weights(vertices);
    for (size_t v = 0; v < vertices; ++v) {
        const std::string at = Item(place, v);
        const json& list = Array(lists[v], at);
        for (size_t k = 0; k < list.size(); ++k) {
            const std::string pairAt = Item(at, k);
            if (!list[k].is_array() || list[k].size() != 2)
                Fail(pairAt, "must be a [bone, weight] pair");
            // The count is made signed before 1 is taken off. ReadSkin has already refused an
            // empty bone list, so the upper limit is at least 0.
            const int bone = Integer(list[k][0], Item(pairAt, 0), 0, static_cast<long long>(bones) - 1);
            weights[v].push_back({bone, Number(list[k][1], Item(pairAt, 1))});
        }
    }
    return weights;
}

// The initial values apply to whatever optional key the description leaves out.
struct BindRequest {
    bool heatmap = false;
    float falloff = 0.0f;
    int influences = 4;
    int resolution = 64;
};

BindRequest Request(const json& j, const std::string& place) {
    Keys(j, place, {"method", "falloff", "influences", "resolution"});
    BindRequest r;
    const std::string method = String(Member(j, "method", place), Key(place, "method"));
    if (method != "geodesic" && method != "heatmap")
        Fail(Key(place, "method"), "must be geodesic or heatmap");
    r.heatmap = method == "heatmap";
    if (j.contains("falloff")) {
        r.falloff = Number(j["falloff"], Key(place, "falloff"));
        if (r.falloff < 0.0f || r.falloff > 1.0f)
            Fail(Key(place, "falloff"), "must lie in 0 to 1");
    }
    if (j.contains("influences"))
        r.influences = Integer(j["influences"], Key(place, "influences"), 1, 64);
    if (j.contains("resolution")) {
        // heatmapBind takes no resolution, so the key is reported as an error here, where it would
        // otherwise have no effect.
        if (r.heatmap)
            Fail(Key(place, "resolution"), "applies to the geodesic method only");
        r.resolution = Integer(j["resolution"], Key(place, "resolution"), 2, 1024);
    }
    return r;
}

// Weights bound to the bones in the rest pose, in world space.
SkinWeights Bound(const BindRequest& request, const std::string& place, const KeyedNode& node,
                  const std::vector<std::string>& bones, const Mesh& mesh, const SceneDraft& scene) {
    const TimeValue rest = scene.RestTime();
    // Declared first so that it is destroyed last: the skeleton, the mesh and the binding context
    // below are disposed of while the OpenGL context still exists.
    zgpu::OffscreenContext gl;
    if (!gl.valid())
        Fail(place, "cannot bind without OpenGL: " + gl.problem());
    const std::unique_ptr<bind::IContext, void (*)(bind::IContext*)> context(bind::IContext::create(),
                                                                             bind::IContext::dispose);
    if (!context)
        Fail(place, "cannot bind: the OpenGL context offers no version 2.1");
    const std::unique_ptr<bind::IMesh, void (*)(bind::IMesh*)> bindMesh(bind::IMesh::create(),
                                                                        bind::IMesh::dispose);
    const std::unique_ptr<bind::ITransformHierarchy, void (*)(bind::ITransformHierarchy*)> skeleton(
        bind::ITransformHierarchy::create(), bind::ITransformHierarchy::dispose);
    const Matrix3 objectTM = scene.ObjectTM(node.name, rest);
    // The vertices go to world space because the joints below are given by their world transforms;
    // both must be in the same space for distances between them to mean anything. Vertex order is
    // kept, so result vertex v is mesh vertex v.
    for (const Point3& p : mesh.verts) {
        const Point3 w = p * objectTM;
        bindMesh->addVertex(w.x, w.y, w.z);
    }
    for (const Face& f : mesh.faces)
        bindMesh->addTriangle(f.v[0], f.v[1], f.v[2]);
    const std::set<std::string> named(bones.begin(), bones.end());
    for (const auto& bone : bones) {
        const Matrix3 tm = scene.NodeTM(bone, rest);
        // Matrix3 holds the axes and the translation as rows; the binder gets the transpose, with
        // the translation in the last column. An unrotated bone at (10, 20, 30) gives 1,0,0,10,
        // 0,1,0,20, 0,0,1,30, 0,0,0,1.
        const double m[16] = {tm[0].x, tm[1].x, tm[2].x, tm[3].x, tm[0].y, tm[1].y, tm[2].y, tm[3].y,
                              tm[0].z, tm[1].z, tm[2].z, tm[3].z, 0,       0,       0,       1};
        // The parent is the nearest ancestor that is a bone of this skin too.
        std::string parent = scene.ParentName(bone);
        // Climbs past ancestors that are not in the bone list. For a chain hip, twist, knee with
        // only hip and knee listed, knee gets hip as its parent. An empty name ends the climb and
        // marks a joint without a parent.
        while (!parent.empty() && !named.count(parent))
            parent = scene.ParentName(parent);
        skeleton->addJoint(bone.c_str(), m, parent.c_str());
    }
    const bind::ISparseVertexWeights* result =
        request.heatmap
            ? context->heatmapBind(bindMesh.get(), skeleton.get(), nullptr, request.falloff,
                                   request.influences)
            : context->geodesicSparseVoxelBind(bindMesh.get(), skeleton.get(), nullptr, request.falloff,
                                               request.influences, request.resolution, true);
    // A result whose vertex count differs from the mesh is treated as a failed binding; the loops
    // below rely on the two being equal.
    if (result->numVertices() != mesh.verts.size())
        Fail(place, "the binding gave no weights for this mesh and these bones");
    SkinWeights weights(mesh.verts.size());
    for (std::uint32_t v = 0; v < weights.size(); ++v) {
        for (std::uint32_t k = 0; k < result->numInfluences(v); ++k) {
            const bind::BoneWeight w = result->influence(v, k);
            // The bone number is taken over unchanged as a position in the bone list, which is why
            // the joints have to be added in the order of that list.
            weights[v].push_back({static_cast<int>(w.bone), static_cast<float>(w.weight)});
        }
    }
    return weights;
}

std::unique_ptr<PendingModifier> ReadSkin(const json& j, const KeyedNode& node, const SceneDraft& scene) {
    const std::string& place = node.place;
    Keys(j, place, {"bones", "weights", "bind"});
    const RefHolder<Object> triangles = Triangles(node.object, scene.RestTime());
    if (!triangles)
        Fail(place, "a skin needs a node that shows a mesh");
    // The mesh is a reference into the object that triangles holds, so the holder has to stay in
    // scope until the weights are made.
    const Mesh& mesh = static_cast<TriObject*>(triangles.get())->GetMesh();
    const std::string bonesAt = Key(place, "bones");
    const json& list = Array(Member(j, "bones", place), bonesAt);
    if (list.empty())
        Fail(bonesAt, "must name at least one bone");
    std::vector<std::string> bones;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string name = String(list[i], Item(bonesAt, i));
        // The name is resolved to a node only later, in Create, so it has to identify exactly one.
        if (!scene.NamesOneNode(name))
            Fail(Item(bonesAt, i), "\"" + name + "\" names no node, or more than one");
        if (name == node.name)
            Fail(Item(bonesAt, i), "a node is not a bone of its own skin");
        // A repeated name would give one node two bone numbers.
        if (std::find(bones.begin(), bones.end(), name) != bones.end())
            Fail(Item(bonesAt, i), "\"" + name + "\" is named twice");
        bones.push_back(name);
    }
    // The two tests are equal when both keys are present and also when both are missing, so this
    // one comparison refuses either case.
    if (j.contains("weights") == j.contains("bind"))
        Fail(place, "a skin takes \"weights\" or \"bind\", one of them");
    SkinWeights weights =
        j.contains("weights")
            ? Given(j["weights"], Key(place, "weights"), mesh.verts.size(), bones.size())
            : Bound(Request(j["bind"], Key(place, "bind")), Key(place, "bind"), node, bones, mesh, scene);
    // The names are moved out only now, since both ways of making the weights still needed the
    // list.
    return std::make_unique<PendingSkin>(std::move(bones), scene.RestTime(), std::move(weights));
}

// Ties the key to ReadSkin during static initialisation.
const NodeModifierKeyRegistration g_skin("skin", ReadSkin);

} // namespace

} // namespace zarnhost
