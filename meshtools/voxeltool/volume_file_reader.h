#pragma once
// Volume files taken apart before the library reads them. The library trusts what a file declares:
// a damaged length becomes a huge allocation or a read past a buffer, a damaged count a loop of
// minutes, a damaged flag a byte loaded as a bool that is none. This reader walks every part of the
// file the library would read (header, metadata, grid records, transforms, the trees' masks, flags and
// compressed blocks) and checks each against the file's length and the format's rules; the library then
// reads one grid at a time from a stream made of the checked parts only.

#include <openvdb/openvdb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace voxeltool {

class VolumeFile {
public:
    VolumeFile();
    ~VolumeFile();
    VolumeFile(const VolumeFile&) = delete;
    VolumeFile& operator=(const VolumeFile&) = delete;

    // Opens the file and checks its header, its grid records and each grid's metadata and transform;
    // a file without grid offsets (a streamed one) is checked whole, since the grids can only be
    // found by walking their trees. False with the reason when the file is not a volume file this
    // reader takes, or is damaged.
    bool Open(const std::string& path, std::string& why);

    // The grids in the order the file holds them.
    int GridCount() const;
    // The grid's type without the half-float suffix ("Tree_float_5_4_3").
    const std::string& GridType(int index) const;
    openvdb::GridClass GridClass(int index) const;

    // The grid at that position, read by the library once every byte of it has been checked; null with
    // the reason when it is damaged.
    openvdb::GridBase::Ptr ReadGrid(int index, std::string& why);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace voxeltool
