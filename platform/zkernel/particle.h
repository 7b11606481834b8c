#pragma once
// Particle systems. A simple system answers the numbered interface I_PARTICLEOBJ with itself and keeps
// tables of its particles' positions, velocities, ages (negative for a particle that is not alive)
// and radii, each with its own count, brought to a time by UpdateParticles. A system of particle
// groups answers the extended interface as well: each particle belongs to a group node, whose object
// answers the same interface with the particles of that group. Both give a mesh to render.

#include "geometry/point3.h"
#include "platform/zarnutil/tab.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/object.h"
#include "platform/zkernel/zkernel_export.h"

class INode;

inline constexpr Interface_ID PARTICLEOBJECTEXT_INTERFACE(0x66C2429A, 0x38D60A0B);

class ZKERNEL_EXPORT ParticleSys {
public:
    Tab<Point3> points;
    Tab<Point3> vels;
    Tab<TimeValue> ages;
    Tab<float> radius;
    float size = 1.0f;
};

class ZKERNEL_EXPORT ParticleObject : public GeomObject {
public:
    void* GetInterface(ULONG id) override;
    using GeomObject::GetInterface;
    BOOL IsParticleSystem() override { return TRUE; }
    // Brings the tables to `t`.
    virtual void UpdateParticles(TimeValue t, INode* node) = 0;
    virtual float ParticleSize() { return parts.size; }

    ParticleSys parts;
};

// The extended interface: the particles of a system, or of one group, by index.
class ZKERNEL_EXPORT IParticleObjectExt : public BaseInterface {
public:
    Interface_ID GetID() override { return PARTICLEOBJECTEXT_INTERFACE; }
    virtual bool UpdateParticles(INode* node, TimeValue t) = 0;
    virtual int NumParticles() = 0;
    // The group node of particle `index`; null when there is none.
    virtual INode* GetParticleGroup(int index) = 0;
    // Null when the particle has none.
    virtual Point3* GetParticlePositionByIndex(int index) = 0;
    virtual Point3* GetParticleSpeedByIndex(int index) = 0;
    virtual int GetParticleBornIndex(int index) = 0;
    virtual float GetParticleScaleByIndex(int index) = 0;
};
