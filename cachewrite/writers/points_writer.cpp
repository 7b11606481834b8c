/*
 * Adds one points sample at each export time. Write asks BeginSample for the object, fills a
 * Particles record through ReadGroups or ReadSimple and sets it on the schema; when there is
 * nothing new or nothing usable, Repeat takes its place, so the sample count stays in step with
 * the times. The lists in Particles run parallel: entry i of each belongs to the same particle.
 */
#include "cachewrite/writers/points_writer.h"

#include "cachewrite/export_options.h"
#include "cachewrite/node_entry.h"
#include "cachewrite/object_attributes.h"
#include "cachewrite/run_state.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/particle.h"

namespace cachewrite {

using namespace Alembic::AbcGeom;

namespace {

Imath::V3f V3(const Point3& p) {
    return Imath::V3f(p.x, p.y, p.z);
}

IParticleObjectExt* Extended(Object* object) {
    return object ? static_cast<IParticleObjectExt*>(object->GetInterface(PARTICLEOBJECTEXT_INTERFACE)) : nullptr;
}

} // namespace

// schema_ is a reference into points_, so points_ must stay declared, and therefore built, before
// it.
ZarnPointPrimitiveWriter::ZarnPointPrimitiveWriter(ZarnAlembicNode& entry, INode* node, const std::string& name)
    : points_(entry.GetParentObject(), name, CurrentRun().timeSamplingIndex),
      transformProperties_(entry.GetTransformProperties()), node_(node), schema_(points_.getSchema()), log_(node) {
    WriteLayerNameProperty(transformProperties_, node_);
    WriteMaterialNameProperty(schema_.getUserProperties(), node_);
    WriteObjectIdProperty(schema_.getUserProperties(), node_);
}

void ZarnPointPrimitiveWriter::Write(TimeValue t) {
    Interval valid;
    Object* object = BeginSample(node_, t, schema_.getUserProperties(), transformProperties_, attributes_, last_, valid);
    if (!object) {
        Repeat();
        return;
    }
    CurrentRun().particleDataSeen = true;
    if (!WriteParticleSample(t, object))
        Repeat();
    // Kept even when the sample was refused: later times with the same validity repeat at once
    // instead of reading the same particles again.
    last_ = valid;
}

void ZarnPointPrimitiveWriter::Repeat() {
    // Before the first sample there is nothing to repeat, so empty positions and ids start the
    // series.
    if (schema_.getNumSamples() == 0)
        schema_.set(OPointsSchema::Sample(EmptyArray<P3fArraySample>(), EmptyArray<UInt64ArraySample>()));
    else
        schema_.setFromPrevious();
}

bool ZarnPointPrimitiveWriter::WriteParticleSample(TimeValue t, Object* object) {
    if (!object->GetInterface(I_PARTICLEOBJ))
        return false;
    const bool velocity = GetExportOptions().ExportVelocity;
    Particles p;
    if (Extended(object))
        ReadGroups(t, object, velocity, p);
    else
        ReadSimple(t, object, velocity, p);
    bool finite = AllFinite(p.positions) && AllFinite(p.velocities);
    for (const float w : p.widths)
        finite = finite && std::isfinite(w);
    // One bad value rejects the whole sample, not just its particle.
    if (!finite) {
        log_.Warn("a particle's position, velocity or size is not a finite number; the previous sample is kept");
        return false;
    }
    // The array samples point into p without copying, so p must live until schema_.set returns.
    OPointsSchema::Sample sample(Given<P3fArraySample>(p.positions), Given<UInt64ArraySample>(p.ids));
    if (!p.positions.empty())
        sample.setWidths(OFloatGeomParam::Sample(FloatArraySample(p.widths), kVaryingScope));
    // An empty system still gets an empty velocity array; particles whose velocities ReadSimple
    // left out get none.
    if (velocity && (p.positions.empty() || !p.velocities.empty()))
        sample.setVelocities(Given<V3fArraySample>(p.velocities));
    schema_.set(sample);
    return true;
}

void ZarnPointPrimitiveWriter::ReadGroups(TimeValue t, Object* object, bool velocity, Particles& out) {
    IParticleObjectExt* system = Extended(object);
    system->UpdateParticles(node_, t);
    const int n = system->NumParticles();
    // h counts particles over the whole system and moves on by a whole group: with groups of 3 and
    // 2 it goes 0, 3, 5 and stops at n = 5. A group that cannot be resolved ends the reading, and
    // the particles gathered so far are kept.
    for (int h = 0; h < n;) {
        INode* groupNode = system->GetParticleGroup(h);
        Object* ref = groupNode ? groupNode->GetObjectRef() : nullptr;
        if (!ref)
            break;
        Object* base = ref->FindBaseObject();
        IParticleObjectExt* group = Extended(base ? base : ref);
        const int u = group ? group->NumParticles() : 0;
        // A group without particles would leave h where it is and the loop would never end.
        if (u <= 0)
            break;
        for (int i = 0; i < u; ++i) {
            const Point3* position = group->GetParticlePositionByIndex(i);
            // A missing position or speed becomes zero rather than being skipped, which keeps the
            // lists the same length.
            out.positions.push_back(position ? V3(*position) : Imath::V3f(0, 0, 0));
            if (velocity) {
                const Point3* speed = group->GetParticleSpeedByIndex(i);
                out.velocities.push_back(speed ? V3(*speed) : Imath::V3f(0, 0, 0));
            }
            out.ids.push_back(uint64_t(int64_t(group->GetParticleBornIndex(i))));
            out.widths.push_back(group->GetParticleScaleByIndex(i));
        }
        h += u;
    }
}

void ZarnPointPrimitiveWriter::ReadSimple(TimeValue t, Object* object, bool velocity, Particles& out) {
    auto* system = static_cast<ParticleObject*>(object->GetInterface(I_PARTICLEOBJ));
    system->UpdateParticles(t, node_);
    const ParticleSys& parts = system->parts;
    const int c = parts.points.Count();
    // Ages and radii count only when there is one per particle; otherwise every particle is taken
    // as live, with radius 1.
    const bool ages = parts.ages.Count() == c;
    const bool radii = parts.radius.Count() == c;
    const float size = system->ParticleSize();
    for (int j = 0; j < c; ++j) {
        if (ages && parts.ages[j] < 0)
            continue;
        out.positions.push_back(V3(parts.points[j]));
        // Numbers the live particles without gaps: ages 5, -1, 3 give ids 0 and 1, for particles 0
        // and 2.
        out.ids.push_back(uint64_t(out.ids.size()));
        out.widths.push_back((radii ? parts.radius[j] : 1.0f) * size);
    }
    if (!velocity || out.positions.empty())
        return;
    // Velocities only when there is one for each particle.
    if (parts.vels.Count() != c) {
        log_.Warn("the particle velocities are not one per particle; they are left out");
        return;
    }
    // Must skip the same particles as the loop above, or the velocities would shift against the
    // positions.
    for (int j = 0; j < c; ++j) {
        if (!(ages && parts.ages[j] < 0))
            out.velocities.push_back(V3(parts.vels[j]));
    }
}

} // namespace cachewrite
