#pragma once
// An archive open for writing: the file, its top object and its time samplings.

#include "Alembic/Abc/Base.h"

namespace Alembic::Abc {

class OObject;

class OArchive : public Base {
public:
    OArchive() = default;
    // Opens iFileName through a storage's writer (AbcCoreOgawa::WriteArchive, ...). Arguments:
    // an error policy and the archive metadata.
    template <class ARCHIVE_CTOR>
    OArchive(ARCHIVE_CTOR iCtor, const std::string& iFileName, const Argument& iArg0 = Argument(),
             const Argument& iArg1 = Argument()) {
        const Arguments args = GetArguments(ErrorHandler::kThrowPolicy, iArg0, iArg1);
        m_errorHandler.setPolicy(args.getErrorHandlerPolicy());
        safeCall(*this, "OArchive::OArchive( iFileName )",
                 [&] { m_archive = iCtor(iFileName, args.getMetaData()); });
    }
    OArchive(ArchiveWriterPtr iPtr, WrapExistingFlag,
             ErrorHandler::Policy iPolicy = ErrorHandler::kThrowPolicy)
        : Base(iPolicy), m_archive(std::move(iPtr)) {}

    const std::string& getName() const;
    OObject getTop();
    // Equal samplings share an index; uniform 1.0 from 0.0 is index 0.
    uint32_t addTimeSampling(const TimeSampling& iTs);
    TimeSamplingPtr getTimeSampling(uint32_t iIndex);
    uint32_t getNumTimeSamplings();
    index_t getMaxNumSamplesForTimeSamplingIndex(uint32_t iIndex);

    ArchiveWriterPtr getPtr() const { return m_archive; }
    // Releases this handle; the file is completed once nothing inside it is held either.
    void reset() { m_archive.reset(); }
    // Completes the file now, and reports through the error handler what kept it from being
    // written; release every object and property first (a transform records its animated
    // channels when its last copy goes). Nothing can be written afterwards.
    void close();
    bool valid() const { return m_archive != nullptr && m_errorHandler.valid(); }
    explicit operator bool() const { return valid(); }

    ArchiveWriterPtr archivePtr() const { return m_archive; }

private:
    ArchiveWriterPtr m_archive;
};

} // namespace Alembic::Abc
