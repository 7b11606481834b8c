/*
 * Copies, clears and checks the imported polygon mesh, and answers which polygons use a texture
 * id. Copy and move assignment share one template, so both handle the same members, and each
 * assigns Props separately. The reverse table from texture ids to polygons is built by its first
 * lookup and reused until Clear or an assignment replaces it.
 */
#include "ormundlib/meshio/CMeshIO.h"

#include "ormundlib/meshio/MeshFileText.h"

#include <cmath>
#include <utility>

namespace NOMD {

namespace {

// Every member but Props, copied or moved as the source is given.
template <class From>
void AssignArrays(CMeshIO& to, From&& from) {
    // Forwarding the same source repeatedly works because each statement takes one member from it,
    // so nothing is read after being moved from. A member added to the class must be added here
    // too, or assignment drops it.
    to.XYZCoords = std::forward<From>(from).XYZCoords;
    to.UVWCoords = std::forward<From>(from).UVWCoords;
    to.NormalCoords = std::forward<From>(from).NormalCoords;
    to.PolyXYZIDs = std::forward<From>(from).PolyXYZIDs;
    to.PolyUVWIDs = std::forward<From>(from).PolyUVWIDs;
    to.PolyNormalIDs = std::forward<From>(from).PolyNormalIDs;
    to.ReadProblem = std::forward<From>(from).ReadProblem;
    to.UVWVertPolys = std::forward<From>(from).UVWVertPolys;
    to.MaterialLib = std::forward<From>(from).MaterialLib;
    to.Objects = std::forward<From>(from).Objects;
    to.Materials = std::forward<From>(from).Materials;
    to.Groups = std::forward<From>(from).Groups;
    to.SmoothingGroups = std::forward<From>(from).SmoothingGroups;
    to.FatalErrorVerts = std::forward<From>(from).FatalErrorVerts;
    to.ErrorVerts = std::forward<From>(from).ErrorVerts;
}

} // namespace

CMeshIO::CMeshIO() : Props(VT_NONE, none) {}

CMeshIO::CMeshIO(const CMeshIO& other) : Props(VT_NONE, none) {
    *this = other;
}

CMeshIO& CMeshIO::operator=(const CMeshIO& other) {
    if (&other != this) {
        AssignArrays(*this, other);
        Props = other.Props;
    }
    return *this;
}

CMeshIO& CMeshIO::operator=(CMeshIO&& other) {
    // A self-move would leave the containers with unspecified contents.
    if (&other != this) {
        AssignArrays(*this, std::move(other));
        Props = other.Props;
    }
    return *this;
}

CMeshIO::~CMeshIO() = default;

// Tests x, y and z in turn and words the first bad one. The limit itself passes; NaN already fails
// the finite test.
std::string CMeshIO::CoordinateProblem(const char* what, std::size_t index, const CVector3& c) {
    for (int k = 0; k < 3; ++k) {
        const double v = c[k];
        if (std::isfinite(v) && std::fabs(v) <= kCoordinateLimit)
            continue;
        std::string value;
        MeshFile::AppendNumber(value, v); // the shortest text that reads back to it
        return std::string(what) + " " + std::to_string(index) + " has the coordinate " + value +
               (std::isfinite(v) ? ", beyond the 1e70 the engine computes with" : ", not a finite number");
    }
    return {};
}

void CMeshIO::Clear() {
    ReadProblem.clear();
    XYZCoords.clear();
    UVWCoords.clear();
    NormalCoords.clear();
    PolyXYZIDs.clear();
    PolyUVWIDs.clear();
    PolyNormalIDs.clear();
    UVWVertPolys.clear();
    MaterialLib.clear();
    Objects.clear();
    Materials.clear();
    Groups.clear();
    SmoothingGroups.clear();
    FatalErrorVerts.clear();
    Props = CVal(VT_TABLE, none);
}

void CMeshIO::SetUVWFromXYZ() {
    UVWCoords = XYZCoords;
    PolyUVWIDs = PolyXYZIDs;
}

const CMeshIO::IDs& CMeshIO::GetUVWVertPolys(unsigned id) {
    // Emptiness marks a table not yet built. With polygons {0, 1, 2} and {2, 1, 3}, id 1 yields
    // {0, 1} and id 3 yields {1}.
    if (UVWVertPolys.empty()) {
        UVWVertPolys.resize(UVWCoords.size());
        for (unsigned p = 0; p < PolyUVWIDs.size(); ++p)
            for (unsigned k = 0; k < PolyUVWIDs[p].size(); ++k)
                if (PolyUVWIDs[p][k] < UVWVertPolys.size())
                    UVWVertPolys[PolyUVWIDs[p][k]].push_back(p);
    }
    // The result is a reference, so the empty answer needs an object that outlives the call.
    static const IDs kNone;
    return id < UVWVertPolys.size() ? UVWVertPolys[id] : kNone;
}

} // namespace NOMD
