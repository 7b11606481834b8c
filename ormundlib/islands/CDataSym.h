#pragma once
// The mirror map of the mesh with islands ("DataSym"): for every vertex id the id of its mirror
// vertex across the symmetry plane, -1 for none, the vertex itself for a vertex on the plane. Empty
// while the plane is disabled. A pair counts only when it is consistent: M[M[v]] = v. The map
// recomputes on its next read after a topology change, a move of any island's 3D positions or a
// change of the plane.

#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CVal.h"

#include <vector>

namespace NOMD {

class UVSOLVE_EXPORT CDataSym : public CVal {
public:
    explicit CDataSym(CVal* owner);
    CDataSym(const CDataSym& other);
    ~CDataSym() override;
    CDataSym* Clone() const override;
    void Update() override;

    const std::vector<int>& GetMirrorMap() const;

    // Meshes with at least this many polygons pair their polygons in parallel loops.
    static constexpr unsigned kParallelFrom = 4096;
};

// A node of the mesh that would cast rays against its XYZ or its UVW. No ray caster is built into
// this library: every cast raises.
class UVSOLVE_EXPORT CDataRayTrace : public CVal {
public:
    CDataRayTrace(CVal* owner, bool xyz);
    CDataRayTrace(const CDataRayTrace& other);
    ~CDataRayTrace() override;
    CDataRayTrace* Clone() const override;
    void Update() override;

    bool IsXYZ() const { return xyz; }
    unsigned RayCast(const CVector3& from, const CVector3& to, double tolerance) const;

private:
    void* handle = nullptr;
    bool xyz;
};

} // namespace NOMD
