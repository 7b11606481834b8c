/*
 * Opens an Alembic archive, fills it with the node tree and its samples, and completes the file.
 * The constructor leaves the index of the time sampling in CurrentRun(), and the archive
 * information is written with that index, so construction must succeed before BuildNodeTree runs.
 * WriteSample then passes a time to the entries built there, and Close releases them before it
 * closes the archive.
 */
#include "cachewrite/archive_writer.h"

#include "cachewrite/export_options.h"
#include "cachewrite/run_state.h"
#include "platform/alembic/Alembic/AbcCoreHDF5/All.h"
#include "platform/alembic/Alembic/AbcCoreOgawa/All.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/units.h"

#include <cstdio>
#include <stdexcept>

namespace cachewrite {

using namespace Alembic::Abc;

const char* const kApplicationText = "Zarn 2025 version 27.0.0.0";

ZarnAlembicArchive::ZarnAlembicArchive(INode* root, const std::string& file, double startSeconds)
    : root_(root) {
    const ZarnAlembicOptions& o = GetExportOptions();
    // With an ArchiveType other than 0 or 1, archive_ stays empty, valid_ becomes false and no
    // time sampling is registered.
    if (o.ArchiveType == 0)
        archive_ = CreateArchiveWithInfo(Alembic::AbcCoreHDF5::WriteArchive(), file, 0.0, kApplicationText,
                                         "", ErrorHandler::kThrowPolicy);
    else if (o.ArchiveType == 1)
        archive_ = CreateArchiveWithInfo(Alembic::AbcCoreOgawa::WriteArchive(), file, 0.0, kApplicationText,
                                         "", ErrorHandler::kThrowPolicy);
    valid_ = archive_.valid() && archive_.getPtr() != nullptr;
    if (!valid_)
        return;
    // Seconds between samples: 2 samples per frame at 30 frames per second give 1/60.
    const double timePerCycle = 1.0 / (double(o.AnimSamplesPerFrame) * GetFrameRate());
    const TimeSampling sampling(timePerCycle, startSeconds);
    CurrentRun().timeSamplingIndex = archive_.addTimeSampling(sampling);
}

ZarnAlembicArchive::~ZarnAlembicArchive() {
    // The entries first: the file is completed (or left incomplete) when the last handle goes.
    nodes_.clear();
    archive_.reset();
}

void ZarnAlembicArchive::BuildNodeTree() {
    OObject top = archive_.getTop();
    InstanceTable instances;
    WriteArchiveInfo(top);
    AddChildEntries(root_, top, instances, nodes_);
    // Counts the top-level entries alone, not those in their subtrees.
    CurrentRun().nodeCount = static_cast<int32_t>(nodes_.size());
}

void ZarnAlembicArchive::WriteSample(TimeValue t) {
    for (const auto& node : nodes_)
        node->Write(t);
}

void ZarnAlembicArchive::Close() {
    nodes_.clear();
    if (valid_)
        archive_.close();
    archive_.reset();
}

void WriteArchiveInfo(OObject top) {
    OCompoundProperty props = top.getProperties();
    OStringProperty version(props, "zarnVersion", props.getErrorHandlerPolicy(),
                            CurrentRun().timeSamplingIndex);
    char text[32];
    // Gives "1.1.0"; the casts match the %hu conversions.
    std::snprintf(text, sizeof(text), "%hu.%hu.%hu", static_cast<unsigned short>(1),
                  static_cast<unsigned short>(1), static_cast<unsigned short>(0));
    version.set(text);
    int type = 0;
    GetSystemUnitInfo(&type, nullptr);
    // Indexed by the unit type, so the range check below must follow any change to this table.
    static const char* const names[] = {"in", "ft", "mi", "mm", "cm", "m", "km"};
    if (type < 0 || type > 6)
        throw std::runtime_error("Invalid unit type");
    OStringProperty units(props, "Units", props.getErrorHandlerPolicy(), CurrentRun().timeSamplingIndex);
    units.set(names[type]);
}

} // namespace cachewrite
