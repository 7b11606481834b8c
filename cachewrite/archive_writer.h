#pragma once
// The archive of one export run: opened over the file the run writes (a temporary file beside the
// target), with the archive information, the run's time sampling and the node tree. Close completes
// the file and reports a failure to write it; destroying an archive that was not closed leaves an
// incomplete file behind, which the run then removes.

#include "cachewrite/node_entry.h"
#include "platform/alembic/Alembic/Abc/All.h"

#include <memory>
#include <string>
#include <vector>

class INode;

namespace cachewrite {

// The archive information's application: the host product, its release year and version.
extern const char* const kApplicationText;

class ZarnAlembicArchive {
public:
    // Opens `file` (UTF-8) with the back-end of ArchiveType (0 HDF5, 1 Ogawa), records the archive
    // information and registers the run's time sampling, which starts at `startSeconds`. Errors of the
    // back-end are thrown.
    ZarnAlembicArchive(INode* root, const std::string& file, double startSeconds);
    ~ZarnAlembicArchive();
    ZarnAlembicArchive(const ZarnAlembicArchive&) = delete;
    ZarnAlembicArchive& operator=(const ZarnAlembicArchive&) = delete;

    bool IsValid() const { return valid_; }
    Alembic::Abc::OArchive& Archive() { return archive_; }

    // The top-level entries for the scanned children of the root, with their subtrees.
    void BuildNodeTree();
    // Every entry at one time, depth first.
    void WriteSample(TimeValue t);
    // Releases the node tree and completes the file; throws when it could not be written.
    void Close();

    const std::vector<std::unique_ptr<ZarnAlembicNode>>& Nodes() const { return nodes_; }

private:
    INode* root_;
    std::vector<std::unique_ptr<ZarnAlembicNode>> nodes_;
    Alembic::Abc::OArchive archive_;
    bool valid_ = false;
};

// "zarnVersion" and "Units" on the archive's top object; an unknown unit type throws.
void WriteArchiveInfo(Alembic::Abc::OObject top);

} // namespace cachewrite
