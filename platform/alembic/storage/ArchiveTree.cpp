/*
 * Keeps the tree of objects and properties for an archive being written and turns incoming samples
 * into calls on a storage. Objects and properties must exist before samples arrive, since a sample
 * is checked against its property's data type and time sampling. Scalar and array samples both
 * pass through setValues, which flattens them to bytes, and addSample, which compares them with
 * the last change and calls storeChange or merely counts a repeat. An error raised through fail
 * sets a flag shared by the whole tree. At closing, that flag decides whether finishFile or
 * abandonFile runs.
 */
#include "platform/alembic/storage/ArchiveTree.h"

#include <bit>
#include <exception>
#include <iostream>
#include <sstream>

// Put copies integers into the output as they lie in memory, so the host's byte order ends up in
// the data.
static_assert(std::endian::native == std::endian::little, "archives are written in host byte order");

namespace Alembic::Storage {

using namespace Alembic::Util;

namespace {

// What the key of a string sample counts per string, whatever the host's string size.
const uint64_t kStringKeyBytes = 32;

// Empty when the name is usable.
std::string nameProblem(const std::string& iName, const char* iWhat) {
    if (iName.empty())
        return std::string(iWhat) + " names can not be empty";
    // Full names join the parts with '/', so a child named "a/b" could not be told from a child
    // "b" of "a".
    if (iName.find('/') != std::string::npos)
        return std::string(iWhat) + " names can not contain '/': " + iName;
    return {};
}

} // namespace

// Appends exactly 16 bytes, with no length or separator, so the reader of the string must know
// where the digest starts.
void PutDigest(std::string& ioOut, const Digest& iDigest) {
    uint8_t bytes[16];
    iDigest.toBytes(bytes);
    ioOut.append(reinterpret_cast<const char*>(bytes), 16);
}

ArchiveTree::ArchiveTree(const AbcA::MetaData& iMetaData)
    : m_metaData(iMetaData), m_uncaughtAtOpen(std::uncaught_exceptions()) {
    // This has to come before the top object's header is built, because that header takes the same
    // metadata. A version the caller supplied is kept.
    if (!m_metaData.hasKey("_ai_AlembicVersion"))
        m_metaData.set("_ai_AlembicVersion", AbcA::GetLibraryVersion());
    // Index 0 is the default time sampling in every tree; samplings added later count up from 1.
    m_timeSamplings.push_back(std::make_shared<AbcA::TimeSampling>());
    m_top.header = AbcA::ObjectHeader("ABC", "/", m_metaData);
    m_top.top.header = AbcA::PropertyHeader("", AbcA::MetaData());
    // The top records are members, not heap records, so this pointer ties them to the address of
    // this tree.
    m_top.top.object = &m_top;
}

// Runs at most one of finishFile and abandonFile. Being noexcept, it reports a std::exception from
// finishing on stderr instead of passing it on. The count of exceptions in flight is compared with
// the count at opening, so a tree opened during unwinding can still complete: 1 at opening and 1
// now is no new error, 2 now is.
void ArchiveTree::close() noexcept {
    if (m_closed)
        return;
    m_closed = true;
    // Released while an exception propagates: the writing was cut short.
    if (m_failed || std::uncaught_exceptions() > m_uncaughtAtOpen) {
        abandonFile();
        return;
    }
    try {
        finishFile();
    } catch (const std::exception& e) {
        // Nobody is left to throw to; the file stays without its completion mark.
        std::cerr << "Alembic: could not complete " << fileName() << ": " << e.what() << "\n";
        abandonFile();
    }
}

// The throwing counterpart of close. The closed flag is set before any work, so a later close from
// a destructor returns at once and does not finish or abandon the file a second time.
void ArchiveTree::closeNow() {
    if (m_closed)
        return;
    m_closed = true;
    if (m_failed) {
        abandonFile();
        ABCA_THROW("Could not complete " + fileName() + ": an error was raised while writing it");
    }
    try {
        finishFile();
    } catch (...) {
        m_failed = true;
        abandonFile();
        throw;
    }
}

void ArchiveTree::checkOpen() {
    if (m_closed)
        fail("The archive " + fileName() + " is closed");
}

void ArchiveTree::fail(const std::string& iWhat) {
    // The mark is set before the throw, so a caller who catches the exception and goes on still
    // ends with an abandoned file.
    m_failed = true;
    ABCA_THROW(iWhat);
}

uint32_t ArchiveTree::addTimeSampling(const AbcA::TimeSampling& iTs) {
    checkOpen();
    // Equal samplings share an index: adding the default one again returns 0 and leaves the list
    // as it was. Indices stay valid because entries are not removed or reordered.
    for (size_t i = 0; i < m_timeSamplings.size(); ++i)
        if (*m_timeSamplings[i] == iTs)
            return static_cast<uint32_t>(i);
    m_timeSamplings.push_back(std::make_shared<AbcA::TimeSampling>(iTs));
    return static_cast<uint32_t>(m_timeSamplings.size() - 1);
}

AbcA::TimeSamplingPtr ArchiveTree::timeSampling(uint32_t iIndex) const {
    return iIndex < m_timeSamplings.size() ? m_timeSamplings[iIndex] : nullptr;
}

// Walks every object and, within it, every property below the top compound. Compounds carry no
// samples and only pass the walk on. The result is 0 when no property uses the index.
index_t ArchiveTree::maxNumSamples(uint32_t iIndex) const {
    index_t most = 0;
    auto visitProps = [&](auto&& self, const PropRec& p) -> void {
        if (p.header.isCompound()) {
            for (const auto& c : p.children)
                self(self, *c);
        } else if (p.timeSamplingIndex == iIndex) {
            // With lastChanged still 0, all samples equal the first. Ten equal samples count as 1,
            // while ten samples with one change at index 4 count as 10.
            const uint64_t n = p.numSamples > 0 && p.lastChanged == 0 ? 1 : p.numSamples;
            most = std::max(most, static_cast<index_t>(n));
        }
    };
    auto visitObjects = [&](auto&& self, const ObjectRec& o) -> void {
        visitProps(visitProps, o.top);
        for (const auto& c : o.children)
            self(self, *c);
    };
    visitObjects(visitObjects, m_top);
    return most;
}

ObjectRec& ArchiveTree::createObject(ObjectRec& iParent, const AbcA::ObjectHeader& iHeader) {
    checkOpen();
    if (const std::string problem = nameProblem(iHeader.getName(), "Object"); !problem.empty())
        fail(problem);
    if (iParent.childIndex.count(iHeader.getName()))
        fail("Already have an Object named: " + iHeader.getName());
    auto rec = std::make_unique<ObjectRec>();
    rec->header = iHeader;
    // The top object's own full name is "/", so it is left out as a prefix: a child "a" becomes
    // "/a" and its child "b" becomes "/a/b", without a doubled slash.
    rec->header.setFullName((iParent.parent ? iParent.header.getFullName() : std::string()) + "/" +
                            iHeader.getName());
    rec->parent = &iParent;
    rec->top.header = AbcA::PropertyHeader("", AbcA::MetaData());
    rec->top.object = rec.get();
    // The storage sees the record with its header and parent filled in but not yet linked. If it
    // throws, the record is destroyed and the parent is unchanged.
    objectCreated(*rec);
    iParent.childIndex[iHeader.getName()] = iParent.children.size();
    // Records are held by pointer, so the returned reference stays valid when the vector grows.
    iParent.children.push_back(std::move(rec));
    return *iParent.children.back();
}

PropRec& ArchiveTree::createProperty(PropRec& iParent, const AbcA::PropertyHeader& iHeader,
                                     uint32_t iTsIndex) {
    checkOpen();
    if (const std::string problem = nameProblem(iHeader.getName(), "Property"); !problem.empty())
        fail(problem);
    if (iParent.childIndex.count(iHeader.getName()))
        fail("Already have a property named: " + iHeader.getName());
    auto rec = std::make_unique<PropRec>();
    rec->header = iHeader;
    // A compound has no data type or sampling, so iTsIndex is ignored for it.
    if (!iHeader.isCompound()) {
        const AbcA::DataType& dt = iHeader.getDataType();
        if (dt.getPod() < 0 || dt.getPod() >= kNumPlainOldDataTypes || dt.getExtent() == 0)
            fail("Invalid data type for property: " + iHeader.getName());
        if (iTsIndex >= m_timeSamplings.size())
            fail("Invalid time sampling index " + std::to_string(iTsIndex) +
                 " for property: " + iHeader.getName());
        rec->timeSamplingIndex = iTsIndex;
        rec->header.setTimeSampling(m_timeSamplings[iTsIndex]);
    }
    rec->parent = &iParent;
    rec->object = iParent.object;
    propertyCreated(*rec);
    iParent.childIndex[iHeader.getName()] = iParent.children.size();
    iParent.children.push_back(std::move(rec));
    return *iParent.children.back();
}

void ArchiveTree::setTimeSamplingIndex(PropRec& iProp, uint32_t iTsIndex) {
    checkOpen();
    if (iTsIndex >= m_timeSamplings.size())
        fail("Invalid time sampling index " + std::to_string(iTsIndex) +
             " for property: " + iProp.header.getName());
    iProp.timeSamplingIndex = iTsIndex;
    iProp.header.setTimeSampling(m_timeSamplings[iTsIndex]);
}

void ArchiveTree::setScalarSample(PropRec& iProp, const void* iSamp) {
    // A scalar sample is one point of extent values, so a null pointer can not stand for an empty
    // sample as it can for an array.
    if (!iSamp)
        fail("No sample data for property: " + iProp.header.getName());
    setValues(iProp, iSamp, iProp.header.getDataType().getExtent(), Dimensions(1));
}

void ArchiveTree::setArraySample(PropRec& iProp, const AbcA::ArraySample& iSamp) {
    const AbcA::DataType& dt = iProp.header.getDataType();
    if (!(iSamp.getDataType() == dt)) {
        std::ostringstream os;
        os << "DataType on ArraySample iSamp: " << iSamp.getDataType()
           << ", does not match the DataType of the Array property: " << dt;
        fail(os.str());
    }
    const Dimensions& dims = iSamp.getDimensions();
    if (dims.rank() == 0)
        fail("Cannot have a rank-0 array sample");
    // Counts single values, not points: 4 points of extent 3 give 12. A count of 0 is a valid
    // empty array and may come without data.
    const size_t count = dims.numPoints() * dt.getExtent();
    if (count > 0 && !iSamp.getData())
        fail("ArraySample without data for property: " + iProp.header.getName());
    setValues(iProp, iSamp.getData(), count, dims);
}

void ArchiveTree::setValues(PropRec& iProp, const void* iValues, size_t iCount, const Dimensions& iDims) {
    const PlainOldDataType pod = iProp.header.getDataType().getPod();
    // NUL ends each stored string, so one inside a string would split it in two when read.
    auto noNul = [&](bool iOk) {
        if (!iOk)
            fail("Strings can not contain NUL characters, property: " + iProp.header.getName());
    };
    // The strings "ab" and "" become the 4 bytes a, b, NUL, NUL, while the key counts 2 x 32 = 64
    // bytes. The buffer lives only until addSample returns, so a storage must write or copy the
    // bytes within storeChange.
    if (pod == kStringPOD) {
        std::string bytes;
        const auto* strings = static_cast<const std::string*>(iValues);
        for (size_t i = 0; i < iCount; ++i) {
            noNul(strings[i].find('\0') == std::string::npos);
            bytes += strings[i];
            bytes += '\0';
        }
        addSample(iProp, bytes.data(), bytes.size(), bytes.size(), kStringClass, kStringKeyBytes * iCount,
                  iDims);
    } else if (pod == kWstringPOD) {
        std::vector<uint32_t> units;
        const auto* strings = static_cast<const std::wstring*>(iValues);
        for (size_t i = 0; i < iCount; ++i) {
            noNul(strings[i].find(L'\0') == std::wstring::npos);
            units.insert(units.end(), strings[i].begin(), strings[i].end());
            units.push_back(0);
        }
        // The key covers as many bytes as there are code units: kept so equal files stay equal.
        addSample(iProp, units.data(), units.size() * 4, units.size(), kWstringClass,
                  kStringKeyBytes * iCount, iDims);
    } else {
        const size_t numBytes = iCount * PODNumBytes(pod);
        addSample(iProp, iValues, numBytes, numBytes, kNumericClass, numBytes, iDims);
    }
}

void ArchiveTree::foldDigest(PropRec& iProp, const Digest& iDigest) {
    // Depends on numSamples still being the count before this sample, so callers raise it
    // afterwards. The first digest is taken as it is; later ones are mixed into the running value,
    // repeats included.
    if (iProp.numSamples == 0) {
        iProp.accumulated = iDigest;
        return;
    }
    uint64_t h0 = iProp.accumulated.words[0], h1 = iProp.accumulated.words[1];
    uint64_t h2 = iDigest.words[0], h3 = iDigest.words[1];
    SpookyShortEnd(h0, h1, h2, h3);
    iProp.accumulated.words[0] = h0;
    iProp.accumulated.words[1] = h1;
}

void ArchiveTree::checkSampleFits(const PropRec& iProp) {
    checkOpen();
    const AbcA::TimeSamplingPtr& ts = m_timeSamplings[iProp.timeSamplingIndex];
    // An acyclic sampling lists its times one by one. With 3 stored times, samples 0 to 2 pass and
    // the fourth is refused, since numSamples is then 3.
    if (ts->getTimeSamplingType().isAcyclic() && iProp.numSamples >= ts->getNumStoredTimes())
        fail("Property " + iProp.header.getName() +
             " has more samples than its acyclic time sampling has times");
}

void ArchiveTree::addSample(PropRec& iProp, const void* iBytes, size_t iNumBytes, size_t iDigestBytes,
                            int iPodClass, uint64_t iKeyBytes, const Dimensions& iDims) {
    checkSampleFits(iProp);
    const bool isArray = iProp.header.isArray();
    const SampleKey key{iKeyBytes, iPodClass, MurmurHash3_x64_128(iBytes, iDigestBytes)};
    Digest sampleDigest = key.digest;
    if (isArray) {
        std::string hashed;
        // The shape goes into the digest ahead of the data's own: two dimensions give 16 + 16 = 32
        // hashed bytes, and the same values shaped 6 or 2 x 3 add differently to the property
        // hash.
        for (size_t i = 0; i < iDims.rank(); ++i)
            Put<uint64_t>(hashed, iDims[i]);
        PutDigest(hashed, key.digest);
        sampleDigest = SpookyHash128(hashed.data(), hashed.size());
    }

    // Say samples 0 to 2 are equal, 3 differs, 4 and 5 repeat it and 6 differs. At 3 firstChanged
    // is still 0, so 1 and 2 are not stored and firstChanged becomes 3. At 6 the repeats 4 and 5
    // are stored first, then the change, which keeps storage calls in index order. Repeats at the
    // end stay unstored, and only numSamples tells of them.
    if (iProp.numSamples == 0 || !(key == iProp.prevKey)) {
        // Repeats since the last change are stored once a change follows them.
        if (iProp.firstChanged != 0)
            for (uint64_t s = iProp.lastChanged + 1; s < iProp.numSamples; ++s)
                storeRepeat(iProp, s);
        const uint64_t pointCount = iDims.numPoints() * iProp.header.getDataType().getExtent();
        storeChange(iProp, iProp.numSamples, SampleContent{iBytes, iNumBytes, key, iDims, pointCount});
        if (isArray && iDims.numPoints() != 1)
            iProp.scalarLike = false;
        if (iProp.firstChanged == 0)
            iProp.firstChanged = iProp.numSamples;
        iProp.lastChanged = iProp.numSamples;
        iProp.prevKey = key;
        iProp.prevDims = iDims;
    }
    iProp.prevDigest = sampleDigest;
    foldDigest(iProp, sampleDigest);
    ++iProp.numSamples;
}

// Counts a repeat without looking at data: the last digest is folded in again and no storage call
// is made, so the next change has to catch up on it.
void ArchiveTree::setFromPrevious(PropRec& iProp) {
    if (iProp.numSamples == 0)
        fail("Can not set from previous sample before any sample was set, property: " +
             iProp.header.getName());
    checkSampleFits(iProp);
    foldDigest(iProp, iProp.prevDigest);
    ++iProp.numSamples;
}

} // namespace Alembic::Storage
