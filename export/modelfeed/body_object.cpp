/*
 * Wraps a kit body as a framework B-rep. Construction gathers the shells to present, settles the
 * id, then reads the tolerances and body kind; the later queries answer from those results. Lumps
 * are created on request, one for each gathered shell, with this body as their parent. The kit
 * body is held by raw pointer and must outlive the adapter.
 */
#include "export/modelfeed/body_object.h"

#include "export/modelfeed/body_topology.h"
#include "export/modelfeed/producer_services.h"
#include "platform/qvx/api/string_util.h"
#include "platform/solidkit/iw_brep.h"

#include <mutex>
#include <set>

namespace QVX {

std::unique_ptr<IBrep> CreateBodyObject(IwObject* object, UnitTypeEnum unit) {
    if (!object || object->GetType() != IW_TYPE_BREP)
        return nullptr;
    return std::make_unique<BodyObjectBrep>(static_cast<IwBrep*>(object), unit);
}

UTF8String TopologyEntityId(IwTopology* entity) {
    if (!entity)
        return NewObjectId();
    // Zero means no id has been stored yet. A stored 50 while LastObjectId() is 20 is likewise
    // replaced.
    unsigned long id = entity->GetUserIndex2();
    // A value stored before this run's counter reached it names nothing of this run: the entity
    // gets a new id, and keeps it, so that every later request answers the same.
    if (id == 0 || id > LastObjectId()) {
        id = ObjectIdNumber(NewObjectId());
        entity->SetUserIndex2(id);
    }
    return StringUtil::FromUnsignedlong(id, "%lu");
}

BodyObjectBrep::BodyObjectBrep(IwBrep* body, UnitTypeEnum unit)
    : IBodyData(nullptr), m_body(body), m_unit(unit) {
    CollectBodyShells();
    m_id = TopologyEntityId(m_body);
    SetupBodyTolerances();
}

BodyObjectBrep::~BodyObjectBrep() = default;

// Takes the shells of the finite regions first and remembers their faces, since the second pass
// compares the infinite region's shells against that set.
void BodyObjectBrep::CollectBodyShells() {
    IwTA<IwShell*> shells;
    m_body->GetShells(shells);
    const IwRegion* infinite = m_body->GetInfiniteRegion();
    std::set<const IwFace*> bounding;
    for (IwShell* shell : shells) {
        if (shell->GetRegion() == infinite)
            continue;
        IwTA<IwFace*> faces;
        shell->GetFaces(faces);
        bounding.insert(faces.begin(), faces.end());
        m_shells.Add(shell);
    }
    if (m_body->IsManifoldSolid())
        return;
    // The outside of a solid bounds no finite region of its own; sheets and shells without faces do.
    IwTA<IwShell*> outside;
    infinite->GetShells(outside);
    for (IwShell* shell : outside) {
        IwTA<IwFace*> faces;
        shell->GetFaces(faces);
        // A shell without faces starts as false and is therefore kept. One with faces A and B is
        // skipped only when both already bound a finite region.
        bool allBound = faces.GetSize() > 0;
        for (const IwFace* face : faces)
            allBound = allBound && bounding.count(face);
        if (!allBound)
            m_shells.Add(shell);
    }
}

void BodyObjectBrep::SetupBodyTolerances() {
    std::lock_guard lock(ProducerLock());
    m_linearTolerance = m_body->GetTolerance();
    m_fitTolerance = m_body->GetTolerance();
    // One degree, in radians.
    m_angularTolerance = MathUtil::kPI / 180.0;
    if (m_body->IsManifoldSolid()) {
        m_kind = 2;
        return;
    }
    IwTA<IwSurface*> surfaces;
    m_body->GetSurfaces(surfaces);
    IwTA<IwShell*> shells;
    m_body->GetShells(shells);
    // The conditional applies to the whole "or": three surfaces in one shell give 3, while a
    // single surface, or two shells, gives 4.
    m_kind = surfaces.GetSize() == 1 || shells.GetSize() != 1 ? 4 : 3;
}

IsValueSpecifiedEnum BodyObjectBrep::LengthUnit(UnitTypeEnum& unit) const {
    return Specified(unit, m_unit);
}

const IBodyData* BodyObjectBrep::BodyData() const {
    std::lock_guard lock(ProducerLock());
    return this;
}

DataReturnCodeEnum BodyObjectBrep::NumLumps(int& count) const {
    count = m_shells.GetSize() == 0 ? 1 : static_cast<int>(m_shells.GetSize());
    return kDataSuccess;
}

DataReturnCodeEnum BodyObjectBrep::Lump(int index, std::unique_ptr<ILumpData>& lump) const {
    lump.reset();
    // Matches NumLumps, which reports one lump when no shell was gathered; that lump is built from
    // the body itself.
    if (m_shells.GetSize() == 0) {
        lump = std::make_unique<BodyObjectLumpData>(m_body, this);
        return kDataSuccess;
    }
    if (index < 0 || static_cast<unsigned long>(index) >= m_shells.GetSize())
        return kDataNotExist;
    lump = std::make_unique<BodyObjectLumpData>(m_shells[static_cast<unsigned long>(index)], this);
    return kDataSuccess;
}

} // namespace QVX
