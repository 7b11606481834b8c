// Reading and writing volume files.

#include "meshtools/voxeltool/vdb_interface.h"
#include "meshtools/voxeltool/volume_checks.h"
#include "meshtools/voxeltool/volume_file_reader.h"
#include "platform/zarnutil/fileutil.h"

#include <openvdb/io/Stream.h>

#include <sstream>

using namespace voxeltool;

// The types come back as OpenVDB grid class numbers, one per grid in file order: a level set
// followed by a fog volume gives 1, 2. When Open fails, neither output has been touched.
bool VDBInterface::VolumeFileInfo(const WStr& filename, int& numberOfGrids, Tab<int>& gridTypes) {
    const char* name = "VolumeFileInfo";
    VolumeFile file;
    if (std::string why; !file.Open(filename.ToUTF8(), why)) {
        ReportFailure(name, why.c_str());
        return false;
    }
    numberOfGrids = file.GridCount();
    gridTypes.SetCount(numberOfGrids);
    for (int i = 0; i < numberOfGrids; ++i)
        gridTypes[i] = int(file.GridClass(i));
    return true;
}

// Replaces the grid under an existing handle. The slot is written last, so after any failure the
// handle still holds its former grid.
bool VDBInterface::LoadVolume(int gridHandle, const WStr& filename, int index) {
    const char* name = "LoadVolume";
    auto slot = grids_.find(gridHandle);
    // The handle must already hold a grid; an unknown handle or an empty slot returns false
    // without a report.
    if (slot == grids_.end() || !slot->second)
        return false;
    VolumeFile file;
    std::string why;
    if (!file.Open(filename.ToUTF8(), why)) {
        ReportFailure(name, why.c_str());
        return false;
    }
    // Grids are counted by their place in the file, as VolumeFileInfo lists them.
    if (index < 0 || index >= file.GridCount()) {
        ReportFailure(name, ("the file holds no grid " + std::to_string(index)).c_str());
        return false;
    }
    // GridType leaves out the half-float suffix, so float grids stored as halves pass too. With
    // the type settled before the read, a null grid below means that ReadGrid failed and filled in
    // the reason.
    if (file.GridType(index) != openvdb::FloatTree::treeType()) {
        ReportFailure(name, "the grid does not hold float values");
        return false;
    }
    openvdb::FloatGrid::Ptr grid = openvdb::gridPtrCast<openvdb::FloatGrid>(file.ReadGrid(index, why));
    if (!grid) {
        ReportFailure(name, why.c_str());
        return false;
    }
    slot->second = std::move(grid);
    return true;
}

bool VDBInterface::SaveVolume(int gridHandle, const WStr& filename, const WStr& gridname) {
    const char* name = "SaveVolume";
    auto grid = Grid(gridHandle);
    if (!grid)
        return false;
    // The whole file is built in memory first, so a failed serialization never reaches the file on
    // disk.
    std::ostringstream bytes(std::ios::binary);
    const bool written = Guarded(name, [&] {
        openvdb::initialize();
        grid->setName(gridname.ToUTF8());
        openvdb::GridPtrVec grids{grid};
        // Stream writes no grid offsets, so VolumeFile::Open will check a file saved here whole.
        openvdb::io::Stream(bytes).write(grids, openvdb::MetaMap());
        return bool(bytes);
    });
    if (!written)
        return false;
    std::string error;
    if (!ZarnSDK::Util::ReplaceFileContents(filename.ToUTF8(), bytes.str(), &error)) {
        ReportFailure(name, (filename.ToUTF8() + ": " + error).c_str());
        return false;
    }
    return true;
}
