#pragma once
// The host's objects of the scene keys "cameras", "shapes", "nurbs" and "particles", the simulation
// mesh ("kind": "simulation") and the render settings ("render"); see the README for the format. The
// readers check every value and throw scenejson::LoadError with the place in the file.

#include "platform/zarnhost/scene_json.h"
#include "platform/zarnhost/zarnhost_scene_export.h"
#include "platform/zkernel/particle.h"
#include "platform/zkernel/track.h"
#include "platform/ztrimesh/triobject.h"

#include <string>
#include <vector>

namespace zarnhost {

// Class id of the host's simulation meshes: a cache of a simulation that converts to a triangle mesh.
inline constexpr Class_ID SIMULATION_MESH_CLASS_ID(0x2A723864, 0x7F603F64);

class ZARNHOST_SCENE_EXPORT SimulationMeshObject : public GeomObject {
public:
    explicit SimulationMeshObject(TriObject* mesh);
    Class_ID ClassID() override { return SIMULATION_MESH_CLASS_ID; }
    ReferenceTarget* Clone() override;
    ObjectState Eval(TimeValue t) override;
    Interval ObjectValidity(TimeValue t) override { return mesh_->ObjectValidity(t); }
    int CanConvertToType(Class_ID type) override;
    Object* ConvertToType(TimeValue t, Class_ID type) override;

private:
    RefHolder<TriObject> mesh_;
};

// One keyed particle of a file: born and gone at a frame, moving between its keys.
struct ZARNHOST_SCENE_EXPORT SceneParticle {
    TimeValue born = TIME_NegInfinity;
    TimeValue dies = TIME_PosInfinity; // gone from then on
    float radius = 1.0f;               // the size of a simple system's particle, or a group's scale
    Track<Point3> position;
    bool AliveAt(TimeValue t) const { return t >= born && t < dies; }
    // Units per second.
    Point3 VelocityAt(TimeValue t) const;
    Interval Validity(TimeValue t) const;
};

// A simple particle system: tables of every particle, those not alive at an age of -1.
class ZARNHOST_SCENE_EXPORT SceneParticleSystem : public ParticleObject {
public:
    Class_ID ClassID() override { return Class_ID(0x3001, 0); }
    ReferenceTarget* Clone() override;
    Interval ObjectValidity(TimeValue t) override;
    void UpdateParticles(TimeValue t, INode* node) override;
    Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override;

    std::vector<SceneParticle> particles;
    float size = 1.0f;
};

// The particles of one group of a flow, alive ones only, by their index in the group; the born index
// is the particle's place in the file.
class ZARNHOST_SCENE_EXPORT SceneParticleGroup : public GeomObject, public IParticleObjectExt {
public:
    Class_ID ClassID() override { return Class_ID(0x3003, 0); }
    ReferenceTarget* Clone() override;
    Interval ObjectValidity(TimeValue t) override;
    BaseInterface* GetInterface(Interface_ID id) override;
    using GeomObject::GetInterface;

    bool UpdateParticles(INode* node, TimeValue t) override;
    int NumParticles() override { return static_cast<int>(alive_.size()); }
    INode* GetParticleGroup(int) override { return nullptr; }
    Point3* GetParticlePositionByIndex(int index) override;
    Point3* GetParticleSpeedByIndex(int index) override;
    int GetParticleBornIndex(int index) override;
    float GetParticleScaleByIndex(int index) override;

    std::vector<SceneParticle> particles;

private:
    struct Alive {
        int born;
        Point3 position;
        Point3 speed;
        float scale;
    };
    std::vector<Alive> alive_;
};

// A flow of particle groups, each on a node of its own; particle i belongs to the group of the node it
// is counted in, groups in order.
class ZARNHOST_SCENE_EXPORT SceneParticleFlow : public ParticleObject, public IParticleObjectExt {
public:
    Class_ID ClassID() override { return Class_ID(0x3002, 0); }
    ReferenceTarget* Clone() override;
    Interval ObjectValidity(TimeValue t) override;
    BaseInterface* GetInterface(Interface_ID id) override;
    using ParticleObject::GetInterface;
    void UpdateParticles(TimeValue t, INode* node) override;
    Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override;

    bool UpdateParticles(INode* node, TimeValue t) override;
    int NumParticles() override;
    INode* GetParticleGroup(int index) override;
    Point3* GetParticlePositionByIndex(int) override { return nullptr; }
    Point3* GetParticleSpeedByIndex(int) override { return nullptr; }
    int GetParticleBornIndex(int) override { return 0; }
    float GetParticleScaleByIndex(int) override { return 0.0f; }

    // The group nodes' names.
    std::vector<std::string> groups;

private:
    // The scene's group nodes with their groups, in order.
    std::vector<std::pair<INode*, SceneParticleGroup*>> Groups() const;
};

struct RenderSettings {
    float apertureWidth = 36.0f;
    float imageAspect = 4.0f / 3.0f;
    float pixelAspect = 1.0f;
};

class ZARNHOST_SCENE_EXPORT SceneObjectReader {
public:
    explicit SceneObjectReader(TimeValue ticksPerFrame) : tpf_(ticksPerFrame) {}

    Object* Camera(const scenejson::json& j, const std::string& place);
    Object* Shape(const scenejson::json& j, const std::string& place);
    Object* Nurbs(const scenejson::json& j, const std::string& place);
    // A flow names its group nodes, which the caller checks once the nodes are read.
    Object* Particles(const scenejson::json& j, const std::string& place, std::vector<std::string>& groups);
    RenderSettings Render(const scenejson::json& j, const std::string& place);

private:
    TimeValue Frame(const scenejson::json& j, const std::string& place) const;
    // A number, or {"keys": [[frame, value], ...]}.
    template <class V, class Read>
    void Keyed(Track<V>& track, const scenejson::json& j, const std::string& place, Read read) const;
    std::vector<SceneParticle> ParticleList(const scenejson::json& j, const std::string& place) const;

    TimeValue tpf_;
};

} // namespace zarnhost
