// Reading and writing volume files.

#include "meshtools/voxeltool/vdb_interface.h"
#include "meshtools/voxeltool/volume_checks.h"
#include "meshtools/voxeltool/volume_file_guard.h"
#include "platform/zarnutil/fileutil.h"

#include <openvdb/io/File.h>
#include <openvdb/io/Stream.h>

#include <sstream>

using namespace voxeltool;

namespace {

// Opens the file for reading grids on demand; false when the library cannot open it or the file declares
// sizes it cannot hold.
bool OpenFile(openvdb::io::File& file, const char* operation) {
    if (std::string why; !DeclaredSizesFit(file.filename(), why)) {
        ReportFailure(operation, why.c_str());
        return false;
    }
    try {
        file.open(true);
        return true;
    } catch (const std::exception& e) {
        ReportFailure(operation, e.what());
        return false;
    }
}

// The grids of a file by position: the names the file lists, twins told apart by the library's
// unique names.
std::vector<std::string> GridNames(openvdb::io::File& file) {
    std::vector<std::string> names;
    for (auto it = file.beginName(); it != file.endName(); ++it)
        names.push_back(it.gridName());
    return names;
}

} // namespace

bool VDBInterface::VolumeFileInfo(const WStr& filename, int& numberOfGrids, Tab<int>& gridTypes) {
    const char* name = "VolumeFileInfo";
    openvdb::initialize();
    openvdb::io::File file(filename.ToUTF8());
    if (!OpenFile(file, name))
        return false;
    std::vector<int> classes;
    try {
        // Metadata only: the trees of large grids stay on disk.
        for (const std::string& grid : GridNames(file))
            classes.push_back(int(file.readGridMetadata(grid)->getGridClass()));
        file.close();
    } catch (const std::exception& e) {
        ReportFailure(name, e.what());
        return false;
    }
    numberOfGrids = int(classes.size());
    gridTypes.SetCount(numberOfGrids);
    for (int i = 0; i < numberOfGrids; ++i)
        gridTypes[i] = classes[size_t(i)];
    return true;
}

bool VDBInterface::LoadVolume(int gridHandle, const WStr& filename, int index) {
    const char* name = "LoadVolume";
    auto slot = grids_.find(gridHandle);
    if (slot == grids_.end() || !slot->second)
        return false;
    openvdb::initialize();
    openvdb::io::File file(filename.ToUTF8());
    if (!OpenFile(file, name))
        return false;
    openvdb::FloatGrid::Ptr grid;
    try {
        const std::vector<std::string> names = GridNames(file);
        if (index < 0 || size_t(index) >= names.size())
            return false;
        openvdb::GridBase::Ptr read = file.readGrid(names[size_t(index)]);
        grid = openvdb::gridPtrCast<openvdb::FloatGrid>(read);
        file.close();
    } catch (const std::exception& e) {
        ReportFailure(name, e.what());
        return false;
    }
    if (!grid) {
        ReportFailure(name, "the grid does not hold float values");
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
    std::ostringstream bytes(std::ios::binary);
    const bool written = Guarded(name, [&] {
        openvdb::initialize();
        grid->setName(gridname.ToUTF8());
        openvdb::GridPtrVec grids{grid};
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
