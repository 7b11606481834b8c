/*
 * Builds host objects from scene JSON and implements the simulation mesh and particle objects
 * among them. A method that reads an object checks its allowed keys, holds the new object in a
 * Reading, fills it, often through the shared Frame and Keyed helpers, and releases it to the
 * caller as the last step. The particle objects keep the file's particles as their source and
 * derive the state at one time in UpdateParticles, which has to run before counts or positions for
 * that time are asked for. A flow holds no particles itself: it finds its groups by node name and
 * works through theirs.
 */
#include "platform/zarnhost/scene_objects.h"

#include "platform/zkernel/camera.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/shape.h"
#include "platform/zsurfedit/nurbs_set.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace zarnhost {

using namespace scenejson;

namespace {

// Radians per degree: a field of view of 90 in the file is stored as about 1.5708.
constexpr double kDegrees = M_PI / 180.0;

// A new host object while it is read: deleted when the reading fails, released when it succeeds.
struct DeleteObject {
    // Host objects go away through DeleteMe rather than plain delete, so a Reading must be the
    // sole owner until release() is called.
    void operator()(ReferenceMaker* object) const { object->DeleteMe(); }
};
template <class T>
using Reading = std::unique_ptr<T, DeleteObject>;

// A small tetrahedron of each particle, `size` across, for rendering.
void AddParticleMesh(Mesh& mesh, const Point3& at, float size) {
    // Four alternate corners of a cube from -1 to 1. Scaled by half of `size` they fit a cube with
    // edges of `size`: for size 2 the first corner lies at `at` + (1, 1, 1).
    const Point3 corners[4] = {Point3(1, 1, 1), Point3(-1, -1, 1), Point3(-1, 1, -1), Point3(1, -1, -1)};
    // One mesh collects the tetrahedra of many particles, so the new faces must count their
    // vertices from here. The TRUE passed when resizing keeps what earlier calls added.
    const int base = mesh.getNumVerts();
    mesh.setNumVerts(base + 4, TRUE);
    for (int i = 0; i < 4; ++i)
        mesh.setVert(base + i, at + corners[i] * (size * 0.5f));
    const int faces[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    const int f0 = mesh.getNumFaces();
    mesh.setNumFaces(f0 + 4, TRUE);
    for (int f = 0; f < 4; ++f) {
        mesh.faces[static_cast<size_t>(f0 + f)].setVerts(DWORD(base + faces[f][0]), DWORD(base + faces[f][1]),
                                                        DWORD(base + faces[f][2]));
        // All four faces share a smoothing group, so shading runs smoothly over their common
        // edges. Particles share no vertices and so do not blend into each other.
        mesh.faces[static_cast<size_t>(f0 + f)].setSmGroup(1);
    }
}

// Intersects the particles' intervals, so the result ends at the first change of any one of them.
// An empty list stays valid forever.
Interval ParticlesValidity(const std::vector<SceneParticle>& particles, TimeValue t) {
    Interval valid = FOREVER;
    for (const SceneParticle& p : particles)
        valid &= p.Validity(t);
    return valid;
}

} // namespace

// --- Simulation meshes ---

SimulationMeshObject::SimulationMeshObject(TriObject* mesh) : mesh_(mesh) {}

ReferenceTarget* SimulationMeshObject::Clone() {
    // The wrapped mesh is cloned as well, so the copy owns a mesh of its own.
    return new SimulationMeshObject(static_cast<TriObject*>(mesh_->Clone()));
}

// Brings the wrapped mesh to time t but hands on this object, not the mesh. The result therefore
// keeps the simulation class id, and triangles have to be asked for through ConvertToType.
ObjectState SimulationMeshObject::Eval(TimeValue t) {
    mesh_->Eval(t);
    return ObjectState(this, ObjectValidity(t));
}

int SimulationMeshObject::CanConvertToType(Class_ID type) {
    return type == ClassID() || type == triObjectClassID;
}

// Gives this object itself for its own class id, a new TriObject for a triangle mesh and null for
// other types. A caller has to compare the result with the object it asked before deleting it.
Object* SimulationMeshObject::ConvertToType(TimeValue t, Class_ID type) {
    if (type == ClassID())
        return this;
    if (type != triObjectClassID)
        return nullptr;
    // The mesh must stand at time t before it is copied; otherwise the copy would hold the shape
    // of the last evaluation.
    mesh_->Eval(t);
    TriObject* tri = CreateNewTriObject();
    tri->mesh = mesh_->mesh;
    return tri;
}

// --- Particles ---

Point3 SceneParticle::VelocityAt(TimeValue t) const {
    // The motion over the tick about t, per second.
    const Point3 a = position.Get(t);
    // One tick is the smallest step of time, so this is a forward difference: a move of 0.01 units
    // within the tick, at 4800 ticks per second, gives 48 units per second.
    const Point3 b = position.Get(t + 1);
    return (b - a) * float(TIME_TICKSPERSEC);
}

// Time falls into three spans: before birth, alive, and gone. Intervals include both ends, hence
// the -1. With born 160 and dies 800, t = 100 gives up to 159, t = 160 gives 160 to 799, and t =
// 800 gives 800 onward.
Interval SceneParticle::Validity(TimeValue t) const {
    Interval life = FOREVER;
    // With born at TIME_NegInfinity no t is smaller, so born - 1 is not computed and cannot wrap
    // around.
    if (t < born)
        life = Interval(TIME_NegInfinity, born - 1);
    else if (t < dies)
        life = Interval(born, dies == TIME_PosInfinity ? TIME_PosInfinity : dies - 1);
    else
        life = Interval(dies, TIME_PosInfinity);
    // The position counts even outside the particle's life, because a simple system's tables hold
    // the positions of particles that are not alive too.
    return life & position.Validity(t);
}

// Copies the source list and the size. The tables in `parts` are left out, as UpdateParticles
// rebuilds them.
ReferenceTarget* SceneParticleSystem::Clone() {
    auto* copy = new SceneParticleSystem;
    copy->particles = particles;
    copy->size = size;
    return copy;
}

Interval SceneParticleSystem::ObjectValidity(TimeValue t) {
    return ParticlesValidity(particles, t);
}

// Fills one table entry per source particle, alive or not, so index i means the same particle in
// points, vels, ages and radius, and stays the same over time. The four appends must stay together
// to keep the tables in step.
void SceneParticleSystem::UpdateParticles(TimeValue t, INode*) {
    // Starts from empty tables; the appends below would otherwise pile up behind those of the
    // previous call.
    parts = ParticleSys();
    parts.size = size;
    for (const SceneParticle& p : particles) {
        parts.points.AppendItem(p.position.Get(t));
        parts.vels.AppendItem(p.VelocityAt(t));
        // A particle born before all time is as old as a time can be.
        const int64_t age = std::min<int64_t>(int64_t(t) - p.born, TIME_PosInfinity);
        // Age is counted in ticks: born at 320, a particle is 160 old at 480 and -1 at 300. The
        // difference is taken in 64 bits because t minus TIME_NegInfinity would overflow a
        // TimeValue.
        parts.ages.AppendItem(p.AliveAt(t) ? TimeValue(age) : TimeValue(-1));
        parts.radius.AppendItem(p.radius);
    }
}

// Refreshes the tables for t first, so the mesh does not depend on an earlier UpdateParticles. The
// caller gets a new mesh and, through needDelete, the duty to delete it.
Mesh* SceneParticleSystem::GetRenderMesh(TimeValue t, INode* inode, View&, BOOL& needDelete) {
    UpdateParticles(t, inode);
    auto* mesh = new Mesh;
    for (int i = 0; i < parts.points.Count(); ++i) {
        // The tables include particles that are not alive, and the negative age is what marks
        // them. A drawn particle's size is its own radius times the system's: 2 with a system size
        // of 0.5 gives 1.
        if (parts.ages[i] >= 0)
            AddParticleMesh(*mesh, parts.points[i], parts.radius[i] * parts.size);
    }
    needDelete = TRUE;
    return mesh;
}

// The list of alive particles is not copied, so a clone reports no particles until its own
// UpdateParticles has run.
ReferenceTarget* SceneParticleGroup::Clone() {
    auto* copy = new SceneParticleGroup;
    copy->particles = particles;
    return copy;
}

Interval SceneParticleGroup::ObjectValidity(TimeValue t) {
    return ParticlesValidity(particles, t);
}

// The particle interface is a second base class, so the cast matters: its address may differ from
// that of the object. Other ids go on to GeomObject.
BaseInterface* SceneParticleGroup::GetInterface(Interface_ID id) {
    return id == PARTICLEOBJECTEXT_INTERFACE ? static_cast<IParticleObjectExt*>(this) : GeomObject::GetInterface(id);
}

// Rebuilds the compact list that the accessors below read. If particle 1 of 0, 1 and 2 is not
// alive at t, the list holds two entries, and index 1 has born index 2. An index is therefore good
// for one update, while the born index identifies the particle across times.
bool SceneParticleGroup::UpdateParticles(INode*, TimeValue t) {
    alive_.clear();
    for (size_t i = 0; i < particles.size(); ++i) {
        const SceneParticle& p = particles[i];
        if (p.AliveAt(t))
            alive_.push_back({static_cast<int>(i), p.position.Get(t), p.VelocityAt(t), p.radius});
    }
    return true;
}

// Points straight into alive_, so the pointer is good until the next UpdateParticles. An index out
// of range gives null.
Point3* SceneParticleGroup::GetParticlePositionByIndex(int index) {
    return (index >= 0 && index < NumParticles()) ? &alive_[static_cast<size_t>(index)].position : nullptr;
}

Point3* SceneParticleGroup::GetParticleSpeedByIndex(int index) {
    return (index >= 0 && index < NumParticles()) ? &alive_[static_cast<size_t>(index)].speed : nullptr;
}

// Out of range gives 0, which is also the born index of the first particle, so callers must keep
// the index below NumParticles rather than test the result.
int SceneParticleGroup::GetParticleBornIndex(int index) {
    return (index >= 0 && index < NumParticles()) ? alive_[static_cast<size_t>(index)].born : 0;
}

float SceneParticleGroup::GetParticleScaleByIndex(int index) {
    return (index >= 0 && index < NumParticles()) ? alive_[static_cast<size_t>(index)].scale : 0.0f;
}

// Copies the names alone. The clone looks up the same scene nodes and so shares the groups with
// the original.
ReferenceTarget* SceneParticleFlow::Clone() {
    auto* copy = new SceneParticleFlow;
    copy->groups = groups;
    return copy;
}

// Looks the nodes up anew on each call, so no node pointer is kept that could outlive its node. A
// name without a node, a node without an object, or one whose base object is not a particle group
// is skipped silently. A name listed twice yields its group twice.
std::vector<std::pair<INode*, SceneParticleGroup*>> SceneParticleFlow::Groups() const {
    std::vector<std::pair<INode*, SceneParticleGroup*>> out;
    Interface* core = GetCOREInterface();
    // FindBaseObject looks beneath whatever is applied on top of the group, so the cast tests the
    // object at the bottom.
    for (const std::string& name : groups) {
        INode* node = core ? core->GetINodeByName(WStr::FromUTF8(name).data()) : nullptr;
        Object* object = node ? node->GetObjectRef() : nullptr;
        auto* group = object ? dynamic_cast<SceneParticleGroup*>(object->FindBaseObject()) : nullptr;
        if (group)
            out.emplace_back(node, group);
    }
    return out;
}

// As the particles belong to the groups, the flow is valid for as long as all the groups it finds
// are, and forever when it finds none.
Interval SceneParticleFlow::ObjectValidity(TimeValue t) {
    Interval valid = FOREVER;
    for (const auto& [node, group] : Groups())
        valid &= group->ObjectValidity(t);
    return valid;
}

BaseInterface* SceneParticleFlow::GetInterface(Interface_ID id) {
    return id == PARTICLEOBJECTEXT_INTERFACE ? static_cast<IParticleObjectExt*>(this)
                                             : ParticleObject::GetInterface(id);
}

// ParticleObject and IParticleObjectExt each declare an UpdateParticles, differing in the order of
// arguments. This one passes on to the other, so both do the same work.
void SceneParticleFlow::UpdateParticles(TimeValue t, INode* node) {
    UpdateParticles(node, t);
}

// Each group is updated with its own node, not the flow's. The result is true even when no group
// is found.
bool SceneParticleFlow::UpdateParticles(INode*, TimeValue t) {
    for (const auto& [node, group] : Groups())
        group->UpdateParticles(node, t);
    return true;
}

// Adds up the alive particles as of each group's last update. It does not update the groups
// itself, so UpdateParticles for the wanted time comes first.
int SceneParticleFlow::NumParticles() {
    int n = 0;
    for (const auto& [node, group] : Groups())
        n += group->NumParticles();
    return n;
}

// Numbers the particles of all groups in one run and walks the groups to find the owner. With
// groups of 3 and 2 particles, index 4 passes the first, becomes 1 and falls in the second; index
// 5 runs past both and gives null.
INode* SceneParticleFlow::GetParticleGroup(int index) {
    if (index < 0)
        return nullptr;
    for (const auto& [node, group] : Groups()) {
        if (index < group->NumParticles())
            return node;
        // What remains is the index counted from the start of the next group.
        index -= group->NumParticles();
    }
    return nullptr;
}

Mesh* SceneParticleFlow::GetRenderMesh(TimeValue t, INode* inode, View&, BOOL& needDelete) {
    // Updates the groups themselves, so their alive lists stand at t afterwards for other readers
    // as well.
    UpdateParticles(inode, t);
    auto* mesh = new Mesh;
    for (const auto& [node, group] : Groups()) {
        // The index stays below the group's count, so the position pointer is not null here. The
        // alive lists hold no dead particles, which is why no age is tested.
        for (int i = 0; i < group->NumParticles(); ++i)
            AddParticleMesh(*mesh, *group->GetParticlePositionByIndex(i), group->GetParticleScaleByIndex(i));
    }
    needDelete = TRUE;
    return mesh;
}

// --- Readers ---

TimeValue SceneObjectReader::Frame(const json& j, const std::string& place) const {
    // Bounding the frame number keeps the product within a TimeValue. At 160 ticks per frame and a
    // largest time of 2147483647 the limit is 13421772 frames, or 2147483520 ticks. The division
    // needs a tpf_ other than zero.
    const long long limit = TIME_PosInfinity / tpf_;
    return Integer(j, place, -limit, limit) * tpf_;
}

template <class V, class Read>
void SceneObjectReader::Keyed(Track<V>& track, const json& j, const std::string& place, Read read) const {
    // Being a JSON object is what marks a keyed value, so `read` must be for values that are not
    // objects themselves. A plain value is set at time 0 without a key.
    if (!j.is_object()) {
        track.Set(0, read(j, place), false);
        return;
    }
    Keys(j, place, {"keys"});
    const std::string at = Key(place, "keys");
    const json& keys = Array(Member(j, "keys", place), at);
    if (keys.empty())
        Fail(at, "must hold at least one key");
    for (size_t k = 0; k < keys.size(); ++k) {
        const std::string kat = Item(at, k);
        if (!keys[k].is_array() || keys[k].size() != 2)
            Fail(kat, "must be a [frame, value] pair");
        // At 160 ticks per frame, the pair [10, 45] sets a key at tick 1600. `read` checks and
        // converts each value with its own place, so an error names the exact key.
        track.Set(Frame(keys[k][0], Item(kat, 0)), read(keys[k][1], Item(kat, 1)), true);
    }
}

// All keys are optional, and one that is absent leaves the value KeyedCamera starts with.
// Distances, clip planes and the f-stop are taken as plain numbers; the field of view also has a
// range and a change of unit.
Object* SceneObjectReader::Camera(const json& j, const std::string& place) {
    Keys(j, place,
         {"fov", "fovType", "targetDistance", "nearRange", "farRange", "hither", "yon", "manualClip", "fStop",
          "orthographic"});
    Reading<KeyedCamera> camera(new KeyedCamera);
    const auto number = [](const json& v, const std::string& at) { return Number(v, at); };
    // The conversion sits in the callback, so keyed values and a constant both arrive in radians.
    // Zero is accepted and 180 is not: 45 becomes about 0.7854.
    if (j.contains("fov"))
        Keyed(camera->fov, j["fov"], Key(place, "fov"), [](const json& v, const std::string& at) {
            const float degrees = Number(v, at);
            if (degrees < 0 || degrees >= 180)
                Fail(at, "a field of view lies from 0 up to 180 degrees");
            return float(degrees * kDegrees);
        });
    // Pairs each JSON key with its track, so one loop reads them all. A new entry also needs its
    // key in the list given to Keys above.
    const std::pair<const char*, Track<float> KeyedCamera::*> values[] = {
        {"targetDistance", &KeyedCamera::targetDistance}, {"nearRange", &KeyedCamera::nearRange},
        {"farRange", &KeyedCamera::farRange},             {"hither", &KeyedCamera::hither},
        {"yon", &KeyedCamera::yon},                       {"fStop", &KeyedCamera::fStop}};
    for (const auto& [key, member] : values) {
        if (j.contains(key))
            Keyed((*camera).*member, j[key], Key(place, key), number);
    }
    if (j.contains("fovType")) {
        const std::string type = String(j["fovType"], Key(place, "fovType"));
        if (type == "horizontal")
            camera->fovType = FOV_W;
        else if (type == "vertical")
            camera->fovType = FOV_H;
        else if (type == "diagonal")
            camera->fovType = FOV_D;
        else
            Fail(Key(place, "fovType"), "must be horizontal, vertical or diagonal");
    }
    if (j.contains("manualClip"))
        camera->manualClip = Boolean(j["manualClip"], Key(place, "manualClip"));
    if (j.contains("orthographic"))
        camera->ortho = Boolean(j["orthographic"], Key(place, "orthographic"));
    // Ownership passes to the caller here. Checks that can throw belong above this line, while the
    // Reading still cleans up.
    return camera.release();
}

// Values the file leaves out keep the defaults of RenderSettings, such as an image aspect of 4 /
// 3.
RenderSettings SceneObjectReader::Render(const json& j, const std::string& place) {
    Keys(j, place, {"apertureWidth", "imageAspect", "pixelAspect"});
    RenderSettings r;
    const auto positive = [&](const char* key, float& out) {
        if (!j.contains(key))
            return;
        out = Number(j[key], Key(place, key));
        // Written as a negation so that a NaN, which compares false with everything, is refused
        // along with zero and negative numbers.
        if (!(out > 0))
            Fail(Key(place, key), "must be above 0");
    };
    positive("apertureWidth", r.apertureWidth);
    positive("imageAspect", r.imageAspect);
    positive("pixelAspect", r.pixelAspect);
    return r;
}

namespace {

// "splines": [{"closed": false, "knots": [{"point", "in", "out", "line"}, ...]}, ...]
BezierShape ReadSplines(const json& j, const std::string& place) {
    BezierShape shape;
    const json& splines = Array(j, place);
    for (size_t s = 0; s < splines.size(); ++s) {
        const std::string at = Item(place, s);
        Keys(splines[s], at, {"closed", "knots"});
        Spline3D* spline = shape.NewSpline();
        if (splines[s].contains("closed"))
            spline->SetClosed(Boolean(splines[s]["closed"], Key(at, "closed")));
        const std::string kat = Key(at, "knots");
        const json& knots = Array(Member(splines[s], "knots", at), kat);
        for (size_t k = 0; k < knots.size(); ++k) {
            const std::string knotAt = Item(kat, k);
            Keys(knots[k], knotAt, {"point", "in", "out", "line"});
            const Point3 p = Vec3(Member(knots[k], "point", knotAt), Key(knotAt, "point"));
            // Handles are points in the same space as the knot, not offsets from it. One that is
            // missing falls on the knot itself and so has no length.
            const Point3 in = knots[k].contains("in") ? Vec3(knots[k]["in"], Key(knotAt, "in")) : p;
            const Point3 out = knots[k].contains("out") ? Vec3(knots[k]["out"], Key(knotAt, "out")) : p;
            const bool line = knots[k].contains("line") && Boolean(knots[k]["line"], Key(knotAt, "line"));
            spline->AddKnot(SplineKnot(p, in, out, line ? LTYPE_LINE : LTYPE_CURVE));
        }
    }
    return shape;
}

} // namespace

Object* SceneObjectReader::Shape(const json& j, const std::string& place) {
    // The type has to be known before Keys runs, since the allowed keys depend on it. Without a
    // type the entry is read as a spline.
    const std::string type = j.is_object() && j.contains("type") ? String(j["type"], Key(place, "type")) : "spline";
    // Shared by radius, length and width, constant or keyed. Zero is allowed.
    const auto number = [](const json& v, const std::string& at) {
        const float f = Number(v, at);
        if (f < 0)
            Fail(at, "must not be below 0");
        return f;
    };
    if (type == "circle") {
        Keys(j, place, {"type", "radius"});
        Reading<CircleSpline> circle(new CircleSpline);
        if (j.contains("radius"))
            Keyed(circle->radius, j["radius"], Key(place, "radius"), number);
        return circle.release();
    }
    if (type == "rectangle") {
        Keys(j, place, {"type", "length", "width"});
        Reading<RectangleSpline> rect(new RectangleSpline);
        if (j.contains("length"))
            Keyed(rect->length, j["length"], Key(place, "length"), number);
        if (j.contains("width"))
            Keyed(rect->width, j["width"], Key(place, "width"), number);
        return rect.release();
    }
    if (type != "spline")
        Fail(Key(place, "type"), "must be spline, circle or rectangle");
    Keys(j, place, {"type", "splines", "keys"});
    Reading<SplineShape> spline(new SplineShape);
    spline->shape = ReadSplines(Member(j, "splines", place), Key(place, "splines"));
    if (j.contains("keys")) {
        const std::string at = Key(place, "keys");
        const json& keys = Array(j["keys"], at);
        // The base shape becomes the key at time 0, so the animation starts from "splines". With a
        // single file key at frame 10 the shape has two keys, at frames 0 and 10. This happens for
        // an empty list of keys too.
        spline->SetKey(0, spline->shape);
        for (size_t k = 0; k < keys.size(); ++k) {
            const std::string kat = Item(at, k);
            Keys(keys[k], kat, {"frame", "splines"});
            const TimeValue t = Frame(Member(keys[k], "frame", kat), Key(kat, "frame"));
            spline->SetKey(t, ReadSplines(Member(keys[k], "splines", kat), Key(kat, "splines")));
        }
    }
    return spline.release();
}

namespace {

struct Cv {
    Point3 p;
    double w = 1.0;
};

// Takes [x, y, z] or [x, y, z, weight]: [1, 2, 3] has weight 1 and [1, 2, 3, 0.5] has weight 0.5.
// The position is narrowed to float while the weight stays double.
Cv ReadCv(const json& j, const std::string& place) {
    const auto v = Reals(Sized(j, place, 3, 4), place, j.size());
    Cv cv{Point3(float(v[0]), float(v[1]), float(v[2])), v.size() > 3 ? v[3] : 1.0};
    if (!(cv.w > 0))
        Fail(place, "a weight must be above 0");
    return cv;
}

// An empty list passes here, so the callers compare the count with the order or with the first
// row.
std::vector<Cv> ReadCvRow(const json& j, const std::string& place) {
    const json& list = Array(j, place);
    std::vector<Cv> out;
    for (size_t i = 0; i < list.size(); ++i)
        out.push_back(ReadCv(list[i], Item(place, i)));
    return out;
}

// The outer index runs along u and the inner along v. Callers take the size along v from the first
// row, which is why rows of unequal length are refused.
std::vector<std::vector<Cv>> ReadCvGrid(const json& j, const std::string& place) {
    const json& rows = Array(j, place);
    std::vector<std::vector<Cv>> out;
    for (size_t r = 0; r < rows.size(); ++r) {
        out.push_back(ReadCvRow(rows[r], Item(place, r)));
        if (out.back().size() != out.front().size())
            Fail(Item(place, r), "every row along u holds as many control vertices as the first");
    }
    // Emptiness is tested first because out[0] does not exist in an empty grid.
    if (out.empty() || out[0].size() < 2 || out.size() < 2)
        Fail(place, "a surface needs at least 2 x 2 control vertices");
    return out;
}

// `count` is the number of control vertices plus the order: 4 vertices of order 4 need 8 knots,
// for example 0 0 0 0 1 1 1 1. Repeated knots are fine; a smaller one after a larger one is not.
std::vector<double> ReadKnots(const json& j, const std::string& place, size_t count) {
    const json& list = Array(j, place);
    if (list.size() != count)
        Fail(place, "must hold " + std::to_string(count) + " knots: the control vertices and the order");
    std::vector<double> out;
    for (size_t i = 0; i < list.size(); ++i) {
        out.push_back(Real(list[i], Item(place, i)));
        if (i > 0 && out[i] < out[i - 1])
            Fail(Item(place, i), "knots never decrease");
    }
    return out;
}

// Sets position and weight at the same time with the same key flag, so the two never have keys at
// different times.
void SetCv(NURBSControlVertex& cv, TimeValue t, const Cv& value, bool key) {
    cv.SetPosition(t, value.p, key);
    cv.SetWeight(t, value.w, key);
}

} // namespace

// Works in two passes: the first appends the objects in file order and notes surface ids and trim
// targets, the second links trims to surfaces. A trim may therefore stand before its surface in
// the file.
Object* SceneObjectReader::Nurbs(const json& j, const std::string& place) {
    Keys(j, place, {"objects"});
    Reading<EditableNurbsObject> nurbs(new EditableNurbsObject);
    const std::string at = Key(place, "objects");
    const json& objects = Array(Member(j, "objects", place), at);
    std::map<std::string, NURBSId> surfaces;
    std::vector<std::pair<std::string, std::string>> trims; // place, surface name
    for (size_t i = 0; i < objects.size(); ++i) {
        const std::string oat = Item(at, i);
        const json& o = objects[i];
        const std::string type = String(Member(o, "type", oat), Key(oat, "type"));
        // Surfaces without a name are all noted under the empty string.
        const std::string name = o.contains("name") ? String(o["name"], Key(oat, "name")) : std::string();
        // Keys of all control vertices: {"frame": f, "cvs": [...]} in the layout of "cvs".
        const auto keys = [&](const auto& apply) {
            if (!o.contains("keys"))
                return;
            const std::string kat = Key(oat, "keys");
            const json& list = Array(o["keys"], kat);
            for (size_t k = 0; k < list.size(); ++k) {
                const std::string kkat = Item(kat, k);
                Keys(list[k], kkat, {"frame", "cvs"});
                apply(Frame(Member(list[k], "frame", kkat), Key(kkat, "frame")), list[k]["cvs"], Key(kkat, "cvs"));
            }
        };
        if (type == "point") {
            Keys(o, oat, {"type", "name", "position"});
            auto point = std::make_unique<NURBSPointObject>();
            point->SetName(WStr::FromUTF8(name).data());
            point->position.Set(0, Vec3(Member(o, "position", oat), Key(oat, "position")), false);
            nurbs->set.AppendObject(std::move(point));
        } else if (type == "curve") {
            Keys(o, oat, {"type", "name", "order", "cvs", "knots", "closed", "transform", "keys"});
            auto curve = std::make_unique<NURBSCVCurve>();
            curve->SetName(WStr::FromUTF8(name).data());
            const int order = Integer(Member(o, "order", oat), Key(oat, "order"), 2, 10);
            const std::vector<Cv> cvs = ReadCvRow(Member(o, "cvs", oat), Key(oat, "cvs"));
            if (cvs.size() < size_t(order))
                Fail(Key(oat, "cvs"), "a curve needs at least as many control vertices as its order");
            const std::vector<double> knots =
                ReadKnots(Member(o, "knots", oat), Key(oat, "knots"), cvs.size() + size_t(order));
            // The counts are set before the elements are reached by index, here and for the knots
            // below.
            curve->SetOrder(order);
            curve->SetNumCVs(static_cast<int>(cvs.size()));
            for (size_t c = 0; c < cvs.size(); ++c)
                SetCv(*curve->GetCV(static_cast<int>(c)), 0, cvs[c], false);
            curve->SetNumKnots(static_cast<int>(knots.size()));
            for (size_t k = 0; k < knots.size(); ++k)
                curve->SetKnot(static_cast<int>(k), knots[k]);
            if (o.contains("closed"))
                curve->Close(Boolean(o["closed"], Key(oat, "closed")));
            if (o.contains("transform")) {
                const std::string tat = Key(oat, "transform");
                const json& rows = Sized(o["transform"], tat, 4, 4);
                // The rows are the three axes followed by the translation.
                Matrix3 m(Vec3(rows[0], Item(tat, 0)), Vec3(rows[1], Item(tat, 1)), Vec3(rows[2], Item(tat, 2)),
                          Vec3(rows[3], Item(tat, 3)));
                // The matrix was filled from raw rows, so its flags are brought in line with them
                // before use.
                m.ValidateFlags();
                curve->SetTransformMatrix(0, m);
            }
            // The first key also turns the base vertices into keys at time 0, giving the motion a
            // start. A vertex at x = 0 with a key x = 5 at frame 10 gets keys at frames 0 and 10.
            // The flag changes after the loop over the vertices, since each of them needs its own
            // base key.
            bool keyed = false;
            keys([&](TimeValue t, const json& list, const std::string& kat) {
                const std::vector<Cv> at = ReadCvRow(list, kat);
                if (at.size() != cvs.size())
                    Fail(kat, "a key holds one control vertex for each of the curve's");
                for (size_t c = 0; c < at.size(); ++c) {
                    NURBSControlVertex& cv = *curve->GetCV(static_cast<int>(c));
                    if (!keyed)
                        SetCv(cv, 0, cvs[c], true);
                    SetCv(cv, t, at[c], true);
                }
                keyed = true;
            });
            nurbs->set.AppendObject(std::move(curve));
        } else if (type == "surface") {
            Keys(o, oat, {"type", "name", "order", "cvs", "uKnots", "vKnots", "trimLoops", "keys"});
            auto surface = std::make_unique<NURBSCVSurface>();
            surface->SetName(WStr::FromUTF8(name).data());
            const std::string orderAt = Key(oat, "order");
            // The order is a pair, u first and then v, matching the rows and columns of the grid.
            const json& order = Sized(Member(o, "order", oat), orderAt, 2, 2);
            const int uOrder = Integer(order[0], Item(orderAt, 0), 2, 10);
            const int vOrder = Integer(order[1], Item(orderAt, 1), 2, 10);
            const auto grid = ReadCvGrid(Member(o, "cvs", oat), Key(oat, "cvs"));
            const int nu = static_cast<int>(grid.size());
            const int nv = static_cast<int>(grid[0].size());
            if (nu < uOrder || nv < vOrder)
                Fail(Key(oat, "cvs"), "a surface needs at least as many control vertices as its order each way");
            surface->SetOrders(uOrder, vOrder);
            surface->SetNumCVs(nu, nv);
            for (int u = 0; u < nu; ++u)
                for (int v = 0; v < nv; ++v)
                    SetCv(*surface->GetCV(u, v), 0, grid[size_t(u)][size_t(v)], false);
            // Each direction has its own knot count: 5 vertices along u with order 3 need 8 u
            // knots, whatever v has.
            surface->uKnots = ReadKnots(Member(o, "uKnots", oat), Key(oat, "uKnots"), size_t(nu + uOrder));
            surface->vKnots = ReadKnots(Member(o, "vKnots", oat), Key(oat, "vKnots"), size_t(nv + vOrder));
            if (o.contains("trimLoops")) {
                // A temporary track lets Keyed parse a constant as well as keys. The counts stay
                // within 1000, which a float holds exactly, so the way back to int loses nothing.
                Track<float> loops;
                Keyed(loops, o["trimLoops"], Key(oat, "trimLoops"), [](const json& v, const std::string& a) {
                    return float(Integer(v, a, 0, 1000));
                });
                // The loop runs at least once, so a constant 3 is stored at time 0. Keys [[0, 1],
                // [10, 2]] at 160 ticks per frame give 1 at tick 0 and 2 at tick 1600.
                for (int k = 0; k < std::max(loops.NumKeys(), 1); ++k) {
                    const TimeValue t = loops.NumKeys() ? loops.KeyTime(k) : 0;
                    surface->trimLoops[t] = int(loops.Get(t));
                }
            }
            // Works as for curves: the first key also sets the base grid as keys at time 0, and
            // the flag changes after the whole grid is done.
            bool keyed = false;
            keys([&](TimeValue t, const json& list, const std::string& kat) {
                const auto at = ReadCvGrid(list, kat);
                if (at.size() != size_t(nu) || at[0].size() != size_t(nv))
                    Fail(kat, "a key holds one control vertex for each of the surface's");
                for (int u = 0; u < nu; ++u)
                    for (int v = 0; v < nv; ++v) {
                        NURBSControlVertex& cv = *surface->GetCV(u, v);
                        if (!keyed)
                            SetCv(cv, 0, grid[size_t(u)][size_t(v)], true);
                        SetCv(cv, t, at[size_t(u)][size_t(v)], true);
                    }
                keyed = true;
            });
            // The surface has been moved into the set, so its id is read back through the index.
            // emplace keeps the first of several surfaces with the same name, and trims link to
            // that one.
            const int index = nurbs->set.AppendObject(std::move(surface));
            surfaces.emplace(name, nurbs->set.GetNURBSObject(index)->GetId());
        } else if (type == "trim") {
            Keys(o, oat, {"type", "name", "surface", "loops"});
            auto trim = std::make_unique<NURBSMultiCurveTrimSurface>();
            trim->SetName(WStr::FromUTF8(name).data());
            if (o.contains("loops"))
                trim->loops = Integer(o["loops"], Key(oat, "loops"), 1, 1000);
            // One entry per trim, in the order the trims are appended; the linking pass below
            // pairs them by position. The place is kept so that a wrong name can still be reported
            // where it stands.
            trims.emplace_back(Key(oat, "surface"), String(Member(o, "surface", oat), Key(oat, "surface")));
            nurbs->set.AppendObject(std::move(trim));
        } else {
            Fail(Key(oat, "type"), "must be point, curve, surface or trim");
        }
    }
    // Trims name their surfaces once all are read.
    int trimIndex = 0;
    for (int i = 0; i < nurbs->set.GetNumObjects(); ++i) {
        auto* trim = dynamic_cast<NURBSMultiCurveTrimSurface*>(nurbs->set.GetNURBSObject(i));
        if (!trim)
            continue;
        // Counts trims, not objects: in a set of point, surface, trim, trim, the objects at 2 and
        // 3 take entries 0 and 1. This relies on the set keeping the order of appending.
        const auto& [tat, surface] = trims[size_t(trimIndex++)];
        const auto found = surfaces.find(surface);
        if (found == surfaces.end())
            Fail(tat, "names no surface of the set: \"" + surface + "\"");
        trim->SetSurfaceParentId(found->second);
    }
    return nurbs.release();
}

// Reads the particles in file order, which a group later reports as born index. Without "born" or
// "dies" a particle has no bound on that side.
std::vector<SceneParticle> SceneObjectReader::ParticleList(const json& j, const std::string& place) const {
    const json& list = Array(j, place);
    std::vector<SceneParticle> out;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = Item(place, i);
        Keys(list[i], at, {"born", "dies", "radius", "scale", "position", "keys"});
        SceneParticle p;
        if (list[i].contains("born"))
            p.born = Frame(list[i]["born"], Key(at, "born"));
        if (list[i].contains("dies"))
            p.dies = Frame(list[i]["dies"], Key(at, "dies"));
        // Equal frames are refused too, since "dies" is the first moment the particle is gone and
        // it would not be alive at any time.
        if (p.dies <= p.born)
            Fail(at, "a particle dies after it is born");
        // Both names write the same field. When a particle has both, "scale" is read last and
        // wins.
        for (const char* key : {"radius", "scale"}) {
            if (list[i].contains(key)) {
                p.radius = Number(list[i][key], Key(at, key));
                if (p.radius < 0)
                    Fail(Key(at, key), "must not be below 0");
            }
        }
        // The two tests are equal when both keys are present or both are missing, so one
        // comparison refuses both cases.
        if (list[i].contains("position") == list[i].contains("keys"))
            Fail(at, "a particle has a \"position\" or \"keys\"");
        // A particle's "keys" is a bare list, so it is wrapped in an object to take the keyed path
        // of Keyed. Passing `at` as the place keeps error places the same as in the file.
        if (list[i].contains("position"))
            p.position.Set(0, Vec3(list[i]["position"], Key(at, "position")), false);
        else
            Keyed(p.position, json{{"keys", list[i]["keys"]}}, at,
                  [](const json& v, const std::string& a) { return Vec3(v, a); });
        out.push_back(std::move(p));
    }
    return out;
}

// The kind decides which keys are allowed. `groups` is appended to and not cleared, so a caller
// can gather the names of several flows in one list.
Object* SceneObjectReader::Particles(const json& j, const std::string& place, std::vector<std::string>& groups) {
    const std::string kind = String(Member(j, "kind", place), Key(place, "kind"));
    if (kind == "simple") {
        Keys(j, place, {"kind", "size", "particles"});
        Reading<SceneParticleSystem> system(new SceneParticleSystem);
        if (j.contains("size"))
            system->size = Number(j["size"], Key(place, "size"));
        system->particles = ParticleList(Member(j, "particles", place), Key(place, "particles"));
        return system.release();
    }
    if (kind == "group") {
        Keys(j, place, {"kind", "particles"});
        Reading<SceneParticleGroup> group(new SceneParticleGroup);
        group->particles = ParticleList(Member(j, "particles", place), Key(place, "particles"));
        return group.release();
    }
    if (kind != "flow")
        Fail(Key(place, "kind"), "must be simple, flow or group");
    Keys(j, place, {"kind", "groups"});
    const std::string at = Key(place, "groups");
    const json& list = Array(Member(j, "groups", place), at);
    Reading<SceneParticleFlow> flow(new SceneParticleFlow);
    for (size_t i = 0; i < list.size(); ++i) {
        // The flow keeps the name for its lookup at run time, and the caller's list gets a copy.
        // The name is not matched against the scene here.
        flow->groups.push_back(String(list[i], Item(at, i)));
        groups.push_back(flow->groups.back());
    }
    return flow.release();
}

} // namespace zarnhost
