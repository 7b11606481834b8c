#pragma once
// Opening an archive that records who wrote it, when, and at what frame rate.

#include "Alembic/Abc/OArchive.h"

namespace Alembic::Abc {

// The archive metadata of CreateArchiveWithInfo: "_ai_Application" (when not empty),
// "_ai_DateWritten" (the local time, C ctime form), "_ai_Description" (when not empty),
// "_ai_DCC_FPS" (when above 0), on top of iMetaData.
MetaData ArchiveInfoMetaData(const std::string& iApplicationWriter, const std::string& iUserDescription,
                             double iDCCFPS, MetaData iMetaData = MetaData());

template <class ARCHIVE_CTOR>
OArchive CreateArchiveWithInfo(ARCHIVE_CTOR iCtor, const std::string& iFileName, double iDCCFPS,
                               const std::string& iApplicationWriter, const std::string& iUserDescription,
                               const Argument& iArg0 = Argument(), const Argument& iArg1 = Argument()) {
    const Arguments args = GetArguments(ErrorHandler::kThrowPolicy, iArg0, iArg1);
    return OArchive(iCtor, iFileName,
                    ArchiveInfoMetaData(iApplicationWriter, iUserDescription, iDCCFPS, args.getMetaData()),
                    args.getErrorHandlerPolicy());
}

template <class ARCHIVE_CTOR>
OArchive CreateArchiveWithInfo(ARCHIVE_CTOR iCtor, const std::string& iFileName,
                               const std::string& iApplicationWriter, const std::string& iUserDescription,
                               const Argument& iArg0 = Argument(), const Argument& iArg1 = Argument()) {
    return CreateArchiveWithInfo(iCtor, iFileName, 0.0, iApplicationWriter, iUserDescription, iArg0, iArg1);
}

} // namespace Alembic::Abc
