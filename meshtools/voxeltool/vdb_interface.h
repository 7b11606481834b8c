/*
 * Declares the volume interface as the host sees it and the one class that implements it. Callers
 * hold grids as plain integers: PrepareVolume or CloneVolume hands out a number, methods that take
 * a handle work on the grid stored under it in grids_, and DisposeVolume ends it. A call from the
 * host comes in through Dispatch by function id, while C++ callers can use the virtual methods
 * directly. The returned bool reports success; new handles, meshes and test answers come back
 * through reference parameters.
 */
#pragma once
// The "OpenVDBInterface" core interface: volume grids kept under integer handles.

#include "geometry/bitarray.h"
#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "platform/zarnutil/tab.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/mtl.h"
#include "platform/ztrimesh/mesh.h"

#include <openvdb/openvdb.h>

#include <map>

// The key under which the host finds the interface: Declaration publishes it and OnSystemReset
// looks it up. Being inline, it is one object for all sources that include this header.
inline const Interface_ID OPENVDB_INTERFACE_ID(0x198b0c3e, 0x6a1b6f15);

// The abstract side, free of the handle table. A pure virtual method added here must be overridden
// in VDBInterface, or TheVDBInterface no longer compiles; publishing it to the host also takes an
// entry in Declaration.
class ZarnOpenVDBInterface : public FPInterfaceDesc {
public:
    using FPInterfaceDesc::FPInterfaceDesc;
    virtual bool PrepareVolume(int& gridHandleOut, float voxelSize, float halfWidth) = 0;
    virtual bool CloneVolume(int gridHandle, int& cloneGridHandleOut) = 0;
    virtual bool VolumeFileInfo(const WStr& filename, int& numberOfGrids, Tab<int>& gridTypes) = 0;
    // The handle is passed by value, so this cannot hand out a new one: the caller needs one from
    // PrepareVolume or CloneVolume first.
    virtual bool LoadVolume(int gridHandle, const WStr& filename, int index) = 0;
    virtual bool SaveVolume(int gridHandle, const WStr& filename, const WStr& gridname) = 0;
    virtual bool DisposeVolume(int gridHandle) = 0;
    virtual bool VolumeBoolean(int gridHandleA, int gridHandleB, int operation) = 0;
    virtual bool DilateVolume(int gridHandle, float amount, int maskHandle) = 0;
    virtual bool ErodeVolume(int gridHandle, float amount, int maskHandle) = 0;
    virtual bool FilterVolume(int gridHandle, int filterType, int size, int maskHandle) = 0;
    virtual bool ClearVolume(int gridHandle) = 0;
    virtual bool VolumeToMesh(int gridHandle, Mesh& meshOut, Matrix3& tm, float adaptivity,
                              bool relaxDisoriented) = 0;
    virtual bool CreateMask(int gridHandle, float voxelSize, Matrix3& tm, float threshold, Texmap* map,
                            TimeValue time, int maskHandle) = 0;
    // voxelSize comes before gridHandle here but after it in the published function. Numbers
    // convert silently, so a call written as (points, 2.0f, 5, 0.1f) for handle 5 would compile
    // and mean voxel size 5 and handle 0.
    virtual bool PointsSRToVolume(Tab<Point3>& points, float radius, float voxelSize, int gridHandle) = 0;
    virtual bool PointsSRToVolume(Tab<Point3*>& points, float radius, float voxelSize, int gridHandle) = 0;
    virtual bool PointsMRToVolume(Tab<Point3>& points, Tab<float>& radii, float voxelSize,
                                  int gridHandle) = 0;
    virtual bool PointsMRToVolume(Tab<Point3*>& points, Tab<float>& radii, float voxelSize,
                                  int gridHandle) = 0;
    virtual bool MeshToVolume(Mesh& meshIn, float voxelSize, int gridHandle, Matrix3& tm) = 0;
    virtual bool MeshPointsSingleRadius(Tab<Point3>& points, float radius, float voxelSize, Mesh& meshOut,
                                        float adaptivity, bool relaxDisoriented) = 0;
    virtual bool MeshPointsSingleRadius(Tab<Point3*>& points, float radius, float voxelSize, Mesh& meshOut,
                                        float adaptivity, bool relaxDisoriented) = 0;
    virtual bool MeshPointsMultiRadius(Tab<Point3>& points, Tab<float>& radii, float voxelSize, Mesh& meshOut,
                                       float adaptivity, bool relaxDisoriented) = 0;
    virtual bool MeshPointsMultiRadius(Tab<Point3*>& points, Tab<float>& radii, float voxelSize,
                                       Mesh& meshOut, float adaptivity, bool relaxDisoriented) = 0;
    virtual bool MeshToVolumeToMesh(Mesh& meshIn, float voxelSize, Mesh& meshOut, float adaptivity,
                                    bool relaxDisoriented) = 0;
    // The answer has its own parameter, apart from the returned bool, so that "outside" and "could
    // not be tested" can be told apart.
    virtual bool TestPointInsideLevelSet(int gridHandle, Point3 location, bool& insideVolumeOut) = 0;
    virtual bool TestPointsInsideLevelSet(int gridHandle, const Tab<Point3*>& locations,
                                          BitArray& insideVolumeOut) = 0;
    virtual bool TestPointsInsideLevelSet(int gridHandle, const Tab<Point3>& locations,
                                          BitArray& insideVolumeOut) = 0;
};

// Owns the grids and the reset callback, which the constructor registers and the destructor takes
// back. Use the single object of TheVDBInterface: a second one would have its own table but draw
// its numbers from the same counter.
class VDBInterface : public ZarnOpenVDBInterface {
public:
    VDBInterface();
    ~VDBInterface() override;

    bool PrepareVolume(int& gridHandleOut, float voxelSize, float halfWidth) override;
    bool CloneVolume(int gridHandle, int& cloneGridHandleOut) override;
    bool VolumeFileInfo(const WStr& filename, int& numberOfGrids, Tab<int>& gridTypes) override;
    bool LoadVolume(int gridHandle, const WStr& filename, int index) override;
    bool SaveVolume(int gridHandle, const WStr& filename, const WStr& gridname) override;
    bool DisposeVolume(int gridHandle) override;
    bool VolumeBoolean(int gridHandleA, int gridHandleB, int operation) override;
    bool DilateVolume(int gridHandle, float amount, int maskHandle) override;
    bool ErodeVolume(int gridHandle, float amount, int maskHandle) override;
    bool FilterVolume(int gridHandle, int filterType, int size, int maskHandle) override;
    bool ClearVolume(int gridHandle) override;
    bool VolumeToMesh(int gridHandle, Mesh& meshOut, Matrix3& tm, float adaptivity,
                      bool relaxDisoriented) override;
    bool CreateMask(int gridHandle, float voxelSize, Matrix3& tm, float threshold, Texmap* map,
                    TimeValue time, int maskHandle) override;
    bool PointsSRToVolume(Tab<Point3>& points, float radius, float voxelSize, int gridHandle) override;
    bool PointsSRToVolume(Tab<Point3*>& points, float radius, float voxelSize, int gridHandle) override;
    bool PointsMRToVolume(Tab<Point3>& points, Tab<float>& radii, float voxelSize, int gridHandle) override;
    bool PointsMRToVolume(Tab<Point3*>& points, Tab<float>& radii, float voxelSize, int gridHandle) override;
    bool MeshToVolume(Mesh& meshIn, float voxelSize, int gridHandle, Matrix3& tm) override;
    bool MeshPointsSingleRadius(Tab<Point3>& points, float radius, float voxelSize, Mesh& meshOut,
                                float adaptivity, bool relaxDisoriented) override;
    bool MeshPointsSingleRadius(Tab<Point3*>& points, float radius, float voxelSize, Mesh& meshOut,
                                float adaptivity, bool relaxDisoriented) override;
    bool MeshPointsMultiRadius(Tab<Point3>& points, Tab<float>& radii, float voxelSize, Mesh& meshOut,
                               float adaptivity, bool relaxDisoriented) override;
    bool MeshPointsMultiRadius(Tab<Point3*>& points, Tab<float>& radii, float voxelSize, Mesh& meshOut,
                               float adaptivity, bool relaxDisoriented) override;
    bool MeshToVolumeToMesh(Mesh& meshIn, float voxelSize, Mesh& meshOut, float adaptivity,
                            bool relaxDisoriented) override;
    bool TestPointInsideLevelSet(int gridHandle, Point3 location, bool& insideVolumeOut) override;
    bool TestPointsInsideLevelSet(int gridHandle, const Tab<Point3*>& locations,
                                  BitArray& insideVolumeOut) override;
    bool TestPointsInsideLevelSet(int gridHandle, const Tab<Point3>& locations,
                                  BitArray& insideVolumeOut) override;

    // The grid of a handle; null for an unknown handle and for one whose grid is empty.
    openvdb::FloatGrid::Ptr Grid(int gridHandle) const;
    // Counts handles, not filled grids: one emptied by ClearVolume still counts until it is
    // disposed of. OnSystemReset asks this to skip a needless DisposeAll.
    int HandleCount() const { return int(grids_.size()); }
    void DisposeAll();
    // What unloading the module takes back: every grid and the reset callback (also run by the
    // destructor, which may come after the host has checked the module's callbacks).
    void Shutdown();

protected:
    // Receives the function ids 0 to 20 of Declaration with their arguments in the published
    // order, so a change to a list there has to be matched here.
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;

private:
    // Adds a new entry on each call and never replaces one, since the handle comes fresh from the
    // counter.
    int Insert(openvdb::FloatGrid::Ptr grid);
    // The template lets one body serve both table types of the public overloads, Tab<Point3> and
    // Tab<Point3*>.
    template <class Points>
    bool StampPoints(const Points& points, const Tab<float>* radii, float radius, int gridHandle);
    template <class Points>
    bool MeshPoints(const Points& points, const Tab<float>* radii, float radius, float voxelSize,
                    Mesh& meshOut, float adaptivity, bool relaxDisoriented);
    template <class Points>
    bool TestPoints(int gridHandle, const Points& locations, BitArray& insideVolumeOut);

    // Each entry shares ownership, so erasing it frees the grid unless a running call still holds
    // a pointer. No lock guards the table, so changes must come from one thread at a time.
    std::map<int, openvdb::FloatGrid::Ptr> grids_;
};

// The module's one interface object.
VDBInterface& TheVDBInterface();
