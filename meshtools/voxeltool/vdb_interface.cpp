// The interface object, its handle table and the operations that create, copy, combine and filter grids.

#include "meshtools/voxeltool/vdb_interface.h"

#include "meshtools/voxeltool/mesh_workers.h"
#include "meshtools/voxeltool/volume_checks.h"
#include "platform/zkernel/notify.h"

#include <openvdb/tools/Composite.h>
#include <openvdb/tools/LevelSetFilter.h>

#include <cmath>

using namespace voxeltool;

namespace {

// Handle numbers are never reused while the module is loaded.
int g_nextHandle = 0;

// Host type codes of the published parameters.
constexpr int kInt = 0x1, kFloat = 0x0, kBool = 0x42, kPoint = 0x3, kTime = 0xc, kMap = 0xf, kIndex = 0x13,
              kString = 0x39, kEnum = 0x2d, kIntRef = 0x1001, kMatrixRef = 0x1014, kMeshRef = 0x1035,
              kBoolRef = 0x1042, kBitsRef = 0x1033, kFloatsRef = 0x1800, kPointsRef = 0x1803,
              kEnumsRef = 0x182d;

// Runs after a host reset and drops every grid, so handles kept from before the reset are unknown
// afterwards. Because the numbering goes on, such a stale handle cannot hit a grid made later.
void OnSystemReset(void*, NotifyInfo*) {
    if (auto* vdb = dynamic_cast<VDBInterface*>(GetCOREInterface(OPENVDB_INTERFACE_ID));
        vdb && vdb->HandleCount())
        vdb->DisposeAll();
}

struct Param {
    const char16_t* name;
    int type;
    int flags = 0;
    FPValue defaultValue{};
    int enumID = -1;
};

FPFunctionDef Fn(FunctionID id, const char16_t* name, std::vector<Param> params) {
    FPFunctionDef def;
    def.ID = id;
    def.internal_name = name;
    def.result_type = TYPE_bool;
    for (auto& p : params) {
        def.params.push_back(
            FPParamDef{p.name, 0, ParamType2(p.type), p.enumID, p.flags, std::move(p.defaultValue)});
    }
    return def;
}

// Builds the description that the constructor hands to the base class. The parameter order
// published here is not always that of the C++ method: MeshToVolume publishes gridHandle before
// voxelSize, while the method takes voxelSize first.
FPInterfaceDeclaration Declaration() {
    FPInterfaceDeclaration d;
    d.id = OPENVDB_INTERFACE_ID;
    d.internal_name = u"OpenVDBInterface";
    d.flags = FP_CORE;
    // The keys 22, 23 and 24 are what the enum parameters below give as enumID. The values must
    // keep step with the methods: those of key 22 choose the branch in VolumeBoolean, those of key
    // 23 the branch in FilterVolume.
    d.enumerations = {
        {22, {{u"union", 0}, {u"AMinusB", 1}, {u"intersection", 2}}},
        {23, {{u"gaussian", 0}, {u"median", 1}, {u"mean", 2}}},
        {24, {{u"unknown", 0}, {u"levelSet", 1}, {u"fogVolume", 2}, {u"staggered", 3}}},
    };
    const FPValue one = FPValue::Float(1.0f), zero = FPValue::Float(0.0f), no = FPValue::Bool(false),
                  identity = FPValue::Matrix(Matrix3());
    constexpr int in = FPP_IN_PARAM, out = FPP_OUT_PARAM, inOut = FPP_IN_OUT_PARAM;
    d.functions = {
        Fn(0, u"PrepareVolume",
           {{u"gridHandleOut", kIntRef, out},
            {u"voxelSize", kFloat, 0, one},
            {u"halfWidth", kFloat, 0, FPValue::Float(3.0f)}}),
        Fn(1, u"CloneVolume", {{u"gridHandle", kInt}, {u"cloneGridHandleOut", kIntRef, out}}),
        Fn(2, u"VolumeFileInfo",
           {{u"filename", kString},
            {u"numberOfGrids", kIntRef, out},
            {u"gridTypes", kEnumsRef, out, {}, 24}}),
        Fn(3, u"LoadVolume", {{u"gridHandle", kInt}, {u"filename", kString}, {u"index", kIndex}}),
        Fn(4, u"SaveVolume",
           {{u"gridHandle", kInt}, {u"filename", kString, FPP_WRITES_FILE}, {u"gridname", kString}}),
        Fn(5, u"DisposeVolume", {{u"gridHandle", kInt}}),
        Fn(6, u"VolumeBoolean",
           {{u"gridHandleA", kInt}, {u"gridHandleB", kInt}, {u"operation", kEnum, 0, {}, 22}}),
        Fn(7, u"DilateVolume", {{u"gridHandle", kInt}, {u"amount", kFloat}, {u"maskHandle", kInt}}),
        Fn(8, u"ErodeVolume", {{u"gridHandle", kInt}, {u"amount", kFloat}, {u"maskHandle", kInt}}),
        Fn(9, u"FilterVolume",
           {{u"gridHandle", kInt},
            {u"filterType", kEnum, 0, {}, 23},
            {u"size", kInt},
            {u"maskHandle", kInt}}),
        Fn(10, u"CreateMask",
           {{u"gridHandle", kInt},
            {u"voxelSize", kFloat},
            {u"tm", kMatrixRef, in},
            {u"threshold", kFloat},
            {u"map", kMap},
            {u"time", kTime},
            {u"maskHandle", kInt}}),
        Fn(11, u"ClearVolume", {{u"gridHandle", kInt}}),
        Fn(12, u"VolumeToMesh",
           {{u"gridHandle", kInt},
            {u"meshOut", kMeshRef, inOut},
            {u"tm", kMatrixRef, in, identity},
            {u"adaptivity", kFloat, 0, zero},
            {u"relaxDisoriented", kBool, 0, no}}),
        Fn(13, u"PointsSRToVolume",
           {{u"points", kPointsRef, in},
            {u"radius", kFloat},
            {u"gridHandle", kInt},
            {u"voxelSize", kFloat, 0, one}}),
        Fn(14, u"PointsMRToVolume",
           {{u"points", kPointsRef, in},
            {u"radii", kFloatsRef, in},
            {u"gridHandle", kInt},
            {u"voxelSize", kFloat, 0, one}}),
        Fn(15, u"MeshToVolume",
           {{u"meshIn", kMeshRef, in},
            {u"gridHandle", kInt},
            {u"voxelSize", kFloat, 0, one},
            {u"tm", kMatrixRef, in, identity}}),
        Fn(16, u"MeshPointsSingleRadius",
           {{u"points", kPointsRef, in},
            {u"radius", kFloat},
            {u"meshOut", kMeshRef, inOut},
            {u"voxelSize", kFloat, 0, one},
            {u"adaptivity", kFloat, 0, zero},
            {u"relaxDisoriented", kBool, 0, no}}),
        Fn(17, u"MeshPointsMultiRadius",
           {{u"points", kPointsRef, in},
            {u"radii", kFloatsRef, in},
            {u"meshOut", kMeshRef, inOut},
            {u"voxelSize", kFloat, 0, one},
            {u"adaptivity", kFloat, 0, zero},
            {u"relaxDisoriented", kBool, 0, no}}),
        Fn(18, u"MeshToVolumeToMesh",
           {{u"meshIn", kMeshRef, in},
            {u"meshOut", kMeshRef, inOut},
            {u"voxelSize", kFloat, 0, one},
            {u"adaptivity", kFloat, 0, zero},
            {u"relaxDisoriented", kBool, 0, no}}),
        Fn(19, u"TestPointInsideLevelSet",
           {{u"gridHandle", kInt}, {u"location", kPoint}, {u"insideVolumeOut", kBoolRef, out}}),
        Fn(20, u"TestPointsInsideLevelSet",
           {{u"gridHandle", kInt}, {u"locations", kPointsRef, in}, {u"insideVolumeOut", kBitsRef, out}}),
    };
    return d;
}

// Refuses NaN and the infinities with a log entry. Zero and negative amounts pass, so a negative
// dilation erodes and a negative erosion dilates.
bool FiniteAmount(float amount, const char* operation) {
    if (std::isfinite(amount))
        return true;
    ReportFailure(operation, "the amount must be a finite number");
    return false;
}

} // namespace

VDBInterface::VDBInterface() : ZarnOpenVDBInterface(Declaration()) {
    RegisterNotification(OnSystemReset, nullptr, NOTIFY_SYSTEM_POST_RESET);
}

VDBInterface::~VDBInterface() {
    Shutdown();
}

// The object still accepts new grids after this, but a host reset no longer clears them, since
// only the constructor registers the callback. On a second run the table is already empty and
// DisposeAll has nothing to do.
void VDBInterface::Shutdown() {
    DisposeAll();
    UnRegisterNotification(OnSystemReset, nullptr, NOTIFY_SYSTEM_POST_RESET);
}

VDBInterface& TheVDBInterface() {
    // Built on the first call, which is also when the reset callback is registered.
    static VDBInterface vdb;
    return vdb;
}

// Uses find so that an unknown handle adds no entry to the table. The caller gets a shared pointer
// and so keeps the grid alive even if its handle is disposed of meanwhile. A grid emptied by
// ClearVolume still comes back as a non-null pointer.
openvdb::FloatGrid::Ptr VDBInterface::Grid(int gridHandle) const {
    auto it = grids_.find(gridHandle);
    return it == grids_.end() ? nullptr : it->second;
}

int VDBInterface::Insert(openvdb::FloatGrid::Ptr grid) {
    // The first handle is 0, so 0 is a real handle and negative numbers stay free to mean "no
    // mask" in the filters.
    const int handle = g_nextHandle++;
    grids_[handle] = std::move(grid);
    return handle;
}

void VDBInterface::DisposeAll() {
    // Each pass erases the lowest handle, so the loop ends. The key is passed by value and
    // outlives the entry it came from.
    while (!grids_.empty())
        DisposeVolume(grids_.begin()->first);
}

bool VDBInterface::PrepareVolume(int& gridHandleOut, float voxelSize, float halfWidth) {
    if (!ValidVoxelSize(voxelSize) || !ValidHalfWidth(halfWidth)) {
        ReportFailure("PrepareVolume", "the voxel size and half width must be positive numbers");
        return false;
    }
    return Guarded("PrepareVolume", [&] {
        openvdb::initialize();
        // The level set's background is the voxel size times the half width, in world units: 0.5
        // and 3 give 1.5. The handle is written only once the grid is in the table, so a failed
        // call leaves gridHandleOut as it was.
        gridHandleOut = Insert(openvdb::createLevelSet<openvdb::FloatGrid>(voxelSize, halfWidth));
        return true;
    });
}

bool VDBInterface::CloneVolume(int gridHandle, int& cloneGridHandleOut) {
    auto grid = Grid(gridHandle);
    if (!grid)
        return false;
    return Guarded("CloneVolume", [&] {
        // A deep copy has a tree of its own, so filtering or combining the clone leaves the source
        // grid unchanged.
        cloneGridHandleOut = Insert(grid->deepCopy());
        return true;
    });
}

bool VDBInterface::DisposeVolume(int gridHandle) {
    return grids_.erase(gridHandle) == 1;
}

bool VDBInterface::ClearVolume(int gridHandle) {
    auto grid = Grid(gridHandle);
    if (!grid)
        return false;
    // Drops the voxels but keeps the handle, the transform and the grid class, so the grid can
    // still be used as a level set.
    grid->clear();
    return true;
}

// Leaves the result in grid A. The library builds it out of B's nodes and leaves B empty under its
// still valid handle, so a caller who needs B afterwards must clone it first.
bool VDBInterface::VolumeBoolean(int gridHandleA, int gridHandleB, int operation) {
    const char* name = "VolumeBoolean";
    auto a = Grid(gridHandleA);
    auto b = Grid(gridHandleB);
    // The range test matters because the last branch below takes whatever is not 0 or 1: without
    // it, 7 would run an intersection.
    if (!a || !b || operation < 0 || operation > 2)
        return false;
    // B is emptied while A is written, so one grid cannot play both parts. The test compares the
    // grids themselves, not the handles.
    if (a == b) {
        ReportFailure(name, "a grid cannot be combined with itself");
        return false;
    }
    if (!UsableLevelSet(*a, name) || !UsableLevelSet(*b, name))
        return false;
    return Guarded(name, [&] {
        if (operation == 0)
            openvdb::tools::csgUnion(*a, *b, true, false);
        else if (operation == 1)
            openvdb::tools::csgDifference(*a, *b, true, false);
        else
            openvdb::tools::csgIntersection(*a, *b, true, false);
        return true;
    });
}

namespace {

using Filter = openvdb::tools::LevelSetFilter<openvdb::FloatGrid, openvdb::FloatGrid>;

// The grid and the optional mask of a filter call; false when either handle is unknown or the grid is
// one the filter refuses.
bool FilterInputs(const VDBInterface& vdb, int gridHandle, int maskHandle, const char* name,
                  openvdb::FloatGrid::Ptr& grid, openvdb::FloatGrid::Ptr& mask) {
    grid = vdb.Grid(gridHandle);
    if (!grid)
        return false;
    // A negative mask handle means no mask and leaves the pointer null, which the filters take as
    // unmasked. From 0 upwards the handle must exist, or the call ends without a log entry. Only
    // the grid, not the mask, goes through UsableLevelSet.
    if (maskHandle >= 0 && !(mask = vdb.Grid(maskHandle)))
        return false;
    return UsableLevelSet(*grid, name);
}

} // namespace

bool VDBInterface::DilateVolume(int gridHandle, float amount, int maskHandle) {
    openvdb::FloatGrid::Ptr grid, mask;
    if (!FilterInputs(*this, gridHandle, maskHandle, "DilateVolume", grid, mask) ||
        !FiniteAmount(amount, "DilateVolume"))
        return false;
    return Guarded("DilateVolume", [&] {
        // Distances are negative inside, so lowering them moves the surface outwards: with amount
        // 0.5, a voxel at 0.3 goes to -0.2 and is now inside. The amount is in world units, not
        // voxels.
        Filter(*grid).offset(-amount, mask.get());
        return true;
    });
}

bool VDBInterface::ErodeVolume(int gridHandle, float amount, int maskHandle) {
    openvdb::FloatGrid::Ptr grid, mask;
    if (!FilterInputs(*this, gridHandle, maskHandle, "ErodeVolume", grid, mask) ||
        !FiniteAmount(amount, "ErodeVolume"))
        return false;
    return Guarded("ErodeVolume", [&] {
        // Raising the distances shrinks the shape: with amount 0.5, a voxel at -0.2 ends at 0.3,
        // outside.
        Filter(*grid).offset(amount, mask.get());
        return true;
    });
}

bool VDBInterface::FilterVolume(int gridHandle, int filterType, int size, int maskHandle) {
    openvdb::FloatGrid::Ptr grid, mask;
    if (filterType < 0 || filterType > 2)
        return false;
    if (size < 1) {
        ReportFailure("FilterVolume", "the filter size must be at least 1");
        return false;
    }
    if (!FilterInputs(*this, gridHandle, maskHandle, "FilterVolume", grid, mask))
        return false;
    return Guarded("FilterVolume", [&] {
        // For the median and mean, the size is a reach in voxels to each side: 1 gives a window 3
        // voxels wide, 2 gives 5.
        Filter filter(*grid);
        if (filterType == 0)
            filter.gaussian(size, mask.get());
        else if (filterType == 1)
            filter.median(size, mask.get());
        else
            filter.mean(size, mask.get());
        return true;
    });
}

bool VDBInterface::VolumeToMesh(int gridHandle, Mesh& meshOut, Matrix3& tm, float adaptivity,
                                bool relaxDisoriented) {
    auto grid = Grid(gridHandle);
    return grid && VolumeToMeshWorker(grid, 3.0f, meshOut, tm, adaptivity, relaxDisoriented);
}

bool VDBInterface::MeshToVolume(Mesh& meshIn, float voxelSize, int gridHandle, Matrix3& tm) {
    auto grid = Grid(gridHandle);
    // The worker gets a copy of the table's pointer, so its result has to go into this same grid
    // object; a new grid put into the local pointer would not reach the table.
    return grid && MeshToVolumeWorker(meshIn, voxelSize, 3.0f, grid, tm);
}

bool VDBInterface::MeshToVolumeToMesh(Mesh& meshIn, float voxelSize, Mesh& meshOut, float adaptivity,
                                      bool relaxDisoriented) {
    return MeshToVolumeToMeshWorker(meshIn, voxelSize, 3.0f, meshOut, adaptivity, relaxDisoriented);
}
