/*
 * Collects objects, properties and samples in a tree of records and writes them in two phases.
 * Sample data goes to the file as it is set, by way of setValues and addSample, with equal content
 * written once; the records keep references, counts and running hashes. finish then walks the tree
 * from the children up, since a group can be written only when the references it holds are known,
 * and ends with the archive's tables. An error raised through fail makes finish abandon the file
 * instead.
 */
#include "Alembic/AbcCoreOgawa/ArchiveState.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iostream>
#include <numeric>
#include <sstream>

static_assert(std::endian::native == std::endian::little, "the archive layout is written in host byte order");

namespace Alembic::AbcCoreOgawa {

using namespace Alembic::Util;

namespace {

// Part of the sample key, so that text and numbers with the same bytes do not share a block.
enum PodClass { kNumericClass = 0, kStringClass = 1, kWstringClass = 2 };
// What the key of a string sample counts per string, whatever the host's string size.
const uint64_t kStringKeyBytes = 32;

template <class T>
void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

void putDigest(std::string& out, const Digest& d) {
    uint8_t bytes[16];
    d.toBytes(bytes);
    out.append(reinterpret_cast<const char*>(bytes), 16);
}

// Hints 0, 1 and 2 mean 1, 2 and 4 bytes: 300 with hint 1 becomes the bytes 2C 01. The value must
// fit, which propertyHeaderBytes ensures by choosing the hint from the widest number.
void putSized(std::string& out, uint64_t value, int hint) {
    if (hint == 0)
        put<uint8_t>(out, static_cast<uint8_t>(value));
    else if (hint == 1)
        put<uint16_t>(out, static_cast<uint16_t>(value));
    else
        put<uint32_t>(out, static_cast<uint32_t>(value));
}

Digest spooky(const std::string& s) {
    return SpookyHash128(s.data(), s.size());
}

// Empty when the name is usable.
std::string nameProblem(const std::string& iName, const char* iWhat) {
    if (iName.empty())
        return std::string(iWhat) + " names can not be empty";
    if (iName.find('/') != std::string::npos)
        return std::string(iWhat) + " names can not contain '/': " + iName;
    return {};
}

// A sample without dimensions is treated as a one-dimensional one of length 0.
Dimensions normalised(const Dimensions& iDims) {
    return iDims.rank() == 0 ? Dimensions(0) : iDims;
}

// Eight bytes per dimension, both for the shape stored in the file and for the sample's hash.
std::string dimsBytes(const Dimensions& iDims) {
    std::string out;
    for (size_t i = 0; i < iDims.rank(); ++i)
        put<uint64_t>(out, iDims[i]);
    return out;
}

bool isStringPod(PlainOldDataType iPod) {
    return iPod == kStringPOD || iPod == kWstringPOD;
}

} // namespace

ArchiveState::ArchiveState(const std::string& iFileName, const AbcA::MetaData& iMetaData)
    : m_file(iFileName), m_metaData(iMetaData) {
    // A version that the caller has already set is kept.
    if (!m_metaData.hasKey("_ai_AlembicVersion"))
        m_metaData.set("_ai_AlembicVersion", AbcA::GetLibraryVersion());
    const int32_t fileVersion = 0;
    const int32_t libraryVersion = ALEMBIC_LIBRARY_VERSION;
    // The two versions are the first data written; their references wait here until finish puts
    // them into the root group.
    m_fileVersionRef = m_file.writeData(&fileVersion, sizeof(fileVersion));
    m_libraryVersionRef = m_file.writeData(&libraryVersion, sizeof(libraryVersion));
    // Takes index 0, the sampling that properties use by default.
    m_timeSamplings.push_back(std::make_shared<AbcA::TimeSampling>());
    // Registers one empty block per class, with no points and kEmptyData as its reference, so that
    // matching samples need no write.
    for (int podClass : {kNumericClass, kStringClass, kWstringClass})
        m_blocks[SampleKey{0, podClass, Digest()}] = Block{kEmptyData, 0};
    m_top.header = AbcA::ObjectHeader("ABC", "/", m_metaData);
    m_top.top.header = AbcA::PropertyHeader("", AbcA::MetaData());
    // Points into this very object, so the state must stay at its address while records exist. The
    // top's missing parent is what createObject uses to recognise it.
    m_top.top.object = &m_top;
}

// An exception leaving a destructor would end the program, so a failed finish is printed and the
// file given up.
ArchiveState::~ArchiveState() {
    try {
        finish();
    } catch (const std::exception& e) {
        // Nobody is left to throw to; the file stays without its completion mark.
        std::cerr << "Alembic: could not complete " << m_file.fileName() << ": " << e.what() << "\n";
        m_file.abandon();
    }
}

// Records the failure before throwing, because the caller may catch the error and carry on.
// Nothing here clears the flag again, so finish will abandon the file.
void ArchiveState::fail(const std::string& iWhat) {
    m_failed = true;
    ABCA_THROW(iWhat);
}

// Returns the index of an equal sampling if there is one. Indices stay valid, as samplings are
// only appended.
uint32_t ArchiveState::addTimeSampling(const AbcA::TimeSampling& iTs) {
    for (size_t i = 0; i < m_timeSamplings.size(); ++i)
        if (*m_timeSamplings[i] == iTs)
            return static_cast<uint32_t>(i);
    m_timeSamplings.push_back(std::make_shared<AbcA::TimeSampling>(iTs));
    return static_cast<uint32_t>(m_timeSamplings.size() - 1);
}

AbcA::TimeSamplingPtr ArchiveState::timeSampling(uint32_t iIndex) const {
    return iIndex < m_timeSamplings.size() ? m_timeSamplings[iIndex] : nullptr;
}

// Walks the whole tree for the largest sample count among properties that use the sampling, and
// gives 0 if there is none.
index_t ArchiveState::maxNumSamples(uint32_t iIndex) {
    index_t most = 0;
    auto visitProps = [&](auto&& self, const PropRec& p) -> void {
        if (p.header.isCompound()) {
            for (const auto& c : p.children)
                self(self, *c);
        } else if (p.timeSamplingIndex == iIndex) {
            // Samples that all equal the first count as one: ten equal samples give 1, ten with a
            // change at index 4 give 10.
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

// Checks the name, then links the new record both ways: the parent owns the child, and the child
// points back.
ObjectRec& ArchiveState::createObject(ObjectRec& iParent, const AbcA::ObjectHeader& iHeader) {
    if (const std::string problem = nameProblem(iHeader.getName(), "Object"); !problem.empty())
        fail(problem);
    if (iParent.childIndex.count(iHeader.getName()))
        fail("Already have an Object named: " + iHeader.getName());
    auto rec = std::make_unique<ObjectRec>();
    rec->header = iHeader;
    // The top adds nothing to the path: a child "a" of the top is "/a", and "b" below it is
    // "/a/b".
    rec->header.setFullName((iParent.parent ? iParent.header.getFullName() : std::string()) + "/" +
                            iHeader.getName());
    rec->parent = &iParent;
    rec->top.header = AbcA::PropertyHeader("", AbcA::MetaData());
    rec->top.object = rec.get();
    // The size before the append is the position the new record will take.
    iParent.childIndex[iHeader.getName()] = iParent.children.size();
    iParent.children.push_back(std::move(rec));
    // Records live on the heap, so the reference stays valid when the vector grows and moves its
    // pointers.
    return *iParent.children.back();
}

PropRec& ArchiveState::createProperty(PropRec& iParent, const AbcA::PropertyHeader& iHeader,
                                      uint32_t iTsIndex) {
    if (const std::string problem = nameProblem(iHeader.getName(), "Property"); !problem.empty())
        fail(problem);
    if (iParent.childIndex.count(iHeader.getName()))
        fail("Already have a property named: " + iHeader.getName());
    auto rec = std::make_unique<PropRec>();
    rec->header = iHeader;
    // Compounds have no samples, so the data type and the time sampling index are neither checked
    // nor kept for them.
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
    // Passed down from the parent, so that a property at any depth knows the object it belongs to.
    rec->object = iParent.object;
    iParent.childIndex[iHeader.getName()] = iParent.children.size();
    iParent.children.push_back(std::move(rec));
    return *iParent.children.back();
}

void ArchiveState::setTimeSamplingIndex(PropRec& iProp, uint32_t iTsIndex) {
    if (iTsIndex >= m_timeSamplings.size())
        fail("Invalid time sampling index " + std::to_string(iTsIndex) +
             " for property: " + iProp.header.getName());
    // The index and the sampling in the header are changed together, since both describe the same
    // choice.
    iProp.timeSamplingIndex = iTsIndex;
    iProp.header.setTimeSampling(m_timeSamplings[iTsIndex]);
}

void ArchiveState::setScalarSample(PropRec& iProp, const void* iSamp) {
    if (!iSamp)
        fail("No sample data for property: " + iProp.header.getName());
    // A scalar is treated as a single point that holds as many values as the extent.
    setValues(iProp, iSamp, iProp.header.getDataType().getExtent(), Dimensions(1));
}

void ArchiveState::setArraySample(PropRec& iProp, const AbcA::ArraySample& iSamp) {
    const AbcA::DataType& dt = iProp.header.getDataType();
    if (!(iSamp.getDataType() == dt)) {
        std::ostringstream os;
        os << "DataType on ArraySample: " << iSamp.getDataType()
           << ", is not compatible with the DataType of property " << iProp.header.getName() << ": " << dt;
        fail(os.str());
    }
    const Dimensions dims = normalised(iSamp.getDimensions());
    // Counts values, not points: 4 points of extent 3 are 12. A null pointer is accepted only when
    // this is 0.
    const size_t count = dims.numPoints() * dt.getExtent();
    if (count > 0 && !iSamp.getData())
        fail("ArraySample without data for property: " + iProp.header.getName());
    setValues(iProp, iSamp.getData(), count, dims);
}

// Flattens values of any type into one run of bytes for addSample, with the number of bytes to
// hash and the size used in the key.
void ArchiveState::setValues(PropRec& iProp, const void* iValues, size_t iCount, const Dimensions& iDims) {
    const PlainOldDataType pod = iProp.header.getDataType().getPod();
    auto noNul = [&](bool iOk) {
        if (!iOk)
            fail("Strings can not contain NUL characters, property: " + iProp.header.getName());
    };
    // Texts are joined with a NUL after each: {"ab", "c"} becomes 5 bytes, while the key counts 2
    // * 32 = 64.
    if (pod == kStringPOD) {
        std::string bytes;
        const auto* strings = static_cast<const std::string*>(iValues);
        for (size_t i = 0; i < iCount; ++i) {
            // A NUL inside a text would look like its end and split it in two when read back.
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
            // Widens each character to 32 bits, so the stored layout does not depend on the size
            // of wchar_t.
            units.insert(units.end(), strings[i].begin(), strings[i].end());
            units.push_back(0);
        }
        // The key covers as many bytes as there are code units: kept so equal files stay equal.
        addSample(iProp, units.data(), units.size() * 4, units.size(), kWstringClass,
                  kStringKeyBytes * iCount, iDims);
    } else {
        // Numbers are used as they lie in memory: 12 floats make 48 bytes to store, to hash and to
        // count in the key.
        const size_t numBytes = iCount * PODNumBytes(pod);
        addSample(iProp, iValues, numBytes, numBytes, kNumericClass, numBytes, iDims);
    }
}

// Chains the sample digests into one that depends on their order. It must run before numSamples is
// raised, since a count of 0 is how it knows the first digest, which is taken as it is.
void ArchiveState::foldDigest(PropRec& iProp, const Digest& iDigest) {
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

uint64_t ArchiveState::writeDims(const PropRec& iProp, const Dimensions& iDims) {
    // Plain one-dimensional arrays need no shape: readers derive the count from the data size.
    if (!isStringPod(iProp.header.getDataType().getPod()) && iDims.rank() <= 1)
        return kEmptyData;
    const std::string bytes = dimsBytes(iDims);
    return m_file.writeData(bytes.data(), bytes.size());
}

// Adds one sample. A value that differs from the previous one gets a reference in slots, while a
// repeat only raises the count and the running hash. Slots for repeats are filled in later, and
// only if another change follows.
void ArchiveState::addSample(PropRec& iProp, const void* iBytes, size_t iNumBytes, size_t iDigestBytes,
                             int iPodClass, uint64_t iKeyBytes, const Dimensions& iDims) {
    const AbcA::TimeSamplingPtr& ts = m_timeSamplings[iProp.timeSamplingIndex];
    // An acyclic sampling has one stored time per sample, so a further sample would have no time.
    if (ts->getTimeSamplingType().isAcyclic() && iProp.numSamples >= ts->getNumStoredTimes())
        fail("Property " + iProp.header.getName() +
             " has more samples than its acyclic time sampling has times");

    const bool isArray = iProp.header.isArray();
    const SampleKey key{iKeyBytes, iPodClass, MurmurHash3_x64_128(iBytes, iDigestBytes)};
    Digest sampleDigest = key.digest;
    // An array's digest covers its shape as well as its content; the block key leaves the shape
    // out, so that differently shaped samples can share data.
    if (isArray) {
        std::string hashed = dimsBytes(iDims);
        putDigest(hashed, key.digest);
        sampleDigest = spooky(hashed);
    }

    {
        if (iProp.numSamples == 0 || !(key == iProp.prevKey)) {
            // Repeats before the first change and after the last get no slot. For A A A B B C the
            // first change is 3 and the last is 5, and slots becomes A B B C: when C arrives, the
            // loop adds the second B. Within that range sample i is found at slot i - 3 + 1.
            if (iProp.firstChanged != 0) {
                // Repeats since the last change each get a slot of their own.
                for (uint64_t s = iProp.lastChanged + 1; s < iProp.numSamples; ++s) {
                    iProp.slots.push_back(iProp.prevRef);
                    // Arrays take two slots per stored sample, data and then shape, so a filled-in
                    // repeat needs both.
                    if (isArray)
                        iProp.slots.push_back(writeDims(iProp, iProp.prevDims));
                }
            }
            Block block;
            // The table serves the whole archive, so equal content is shared between properties
            // too.
            auto found = m_blocks.find(key);
            if (found != m_blocks.end()) {
                block = found->second;
            } else {
                uint8_t digestBytes[16];
                key.digest.toBytes(digestBytes);
                const uint64_t pointCount = iDims.numPoints() * iProp.header.getDataType().getExtent();
                // In the file the digest's 16 bytes come directly before the data.
                block = Block{m_file.writeData({{digestBytes, 16}, {iBytes, iNumBytes}}), pointCount};
                m_blocks.emplace(key, block);
            }
            iProp.slots.push_back(block.ref);
            if (isArray) {
                iProp.slots.push_back(writeDims(iProp, iDims));
                // One stored sample with more or fewer than one point clears this for good.
                if (iDims.numPoints() != 1)
                    iProp.scalarLike = false;
                if (iDims.numPoints() != block.pointCount)
                    iProp.homogenous = false;
            }
            // Sample 0 leaves this at 0, so 0 goes on meaning that nothing has changed since the
            // first sample.
            if (iProp.firstChanged == 0)
                iProp.firstChanged = iProp.numSamples;
            iProp.lastChanged = iProp.numSamples;
            iProp.prevKey = key;
            iProp.prevRef = block.ref;
            iProp.prevDims = iDims;
        }
    }
    // Kept so that setFromPrevious can continue the hash without having the data.
    iProp.prevDigest = sampleDigest;
    foldDigest(iProp, sampleDigest);
    ++iProp.numSamples;
}

// Has the effect of a repeat in addSample: the hash and the count advance, and no slot is added.
// It needs an earlier sample to refer to and obeys the same acyclic limit.
void ArchiveState::setFromPrevious(PropRec& iProp) {
    if (iProp.numSamples == 0)
        fail("Can not set from previous sample before any sample was set, property: " +
             iProp.header.getName());
    const AbcA::TimeSamplingPtr& ts = m_timeSamplings[iProp.timeSamplingIndex];
    if (ts->getTimeSamplingType().isAcyclic() && iProp.numSamples >= ts->getNumStoredTimes())
        fail("Property " + iProp.header.getName() +
             " has more samples than its acyclic time sampling has times");
    foldDigest(iProp, iProp.prevDigest);
    ++iProp.numSamples;
}

// ---------------------------------------------------------------------------------------------
// Writing the tree when the archive closes.

uint8_t ArchiveState::metaDataIndex(const std::string& iSerialized) {
    // Index 0 stands for no metadata, 1 to 254 for an entry of the shared table, and 255 for text
    // written inline by the caller.
    if (iSerialized.empty())
        return 0;
    // The table stores lengths in one byte, so longer text can not go into it.
    if (iSerialized.size() < 256) {
        auto found = m_metaDataIndex.find(iSerialized);
        if (found != m_metaDataIndex.end())
            return found->second;
        // Stopping at 254 entries keeps 255 free as the inline mark. Text that comes later is
        // written inline unless it is already in the table.
        if (m_metaDataTable.size() < 254) {
            m_metaDataTable.push_back(iSerialized);
            const auto index = static_cast<uint8_t>(m_metaDataTable.size());
            m_metaDataIndex[iSerialized] = index;
            return index;
        }
    }
    return 255;
}

// Packs a property into a flag word, then its counts, name and any inline metadata. It may add to
// the metadata table, so it has to run before that table is written.
std::string ArchiveState::propertyHeaderBytes(const PropRec& iProp) {
    const AbcA::PropertyHeader& h = iProp.header;
    const std::string md = h.getMetaData().serialize();
    const uint8_t mdIndex = metaDataIndex(md);
    // One width serves all the numbers in the header, so the largest decides: a 5-letter name with
    // 300 samples gives hint 1, and even the name's length takes 2 bytes.
    uint64_t widest = std::max(md.size(), h.getName().size());
    if (!h.isCompound())
        widest = std::max({widest, iProp.numSamples, static_cast<uint64_t>(iProp.timeSamplingIndex)});
    const int hint = widest <= 0xFF ? 0 : widest <= 0xFFFF ? 1 : 2;

    // The width hint sits at bit 2 and the metadata index at bit 20. For scalars and arrays the
    // kind goes in the low two bits, the pod number at bit 4 and the extent at bit 12; a compound
    // leaves them 0.
    uint32_t info = static_cast<uint32_t>(hint) << 2 | static_cast<uint32_t>(mdIndex) << 20;
    bool explicitChanges = false;
    if (!h.isCompound()) {
        const uint64_t n = iProp.numSamples, f = iProp.firstChanged, l = iProp.lastChanged;
        const bool constant = f == 0 && l == 0;
        // With 10 samples, f = l = 0 is constant and f = 1, l = 9 is implied by the count; f = 3,
        // l = 9 must be written out.
        explicitChanges = !constant && !(f == 1 && l == n - 1);
        const uint32_t type = h.isScalar() ? 1u : (iProp.scalarLike ? 3u : 2u);
        info |= type;
        info |= static_cast<uint32_t>(h.getDataType().getPod()) << 4;
        if (iProp.timeSamplingIndex != 0)
            info |= 0x100;
        if (explicitChanges)
            info |= 0x200;
        if (h.isScalar() || iProp.homogenous)
            info |= 0x400;
        if (constant)
            info |= 0x800;
        info |= static_cast<uint32_t>(h.getDataType().getExtent()) << 12;
    }

    std::string out;
    put<uint32_t>(out, info);
    if (!h.isCompound()) {
        putSized(out, iProp.numSamples, hint);
        if (explicitChanges) {
            putSized(out, iProp.firstChanged, hint);
            putSized(out, iProp.lastChanged, hint);
        }
        if (iProp.timeSamplingIndex != 0)
            putSized(out, iProp.timeSamplingIndex, hint);
    }
    putSized(out, h.getName().size(), hint);
    out += h.getName();
    if (mdIndex == 255) {
        putSized(out, md.size(), hint);
        out += md;
    }
    return out;
}

// Writes the children in the order of closeSeq, with ties in creation order, but returns the
// results in creation order. If a has closeSeq 2 and b has 1, b reaches the file first and the
// result is still {a, b}.
std::vector<ArchiveState::Finished> ArchiveState::finishChildren(PropRec& iCompound) {
    std::vector<size_t> order(iCompound.children.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return iCompound.children[a]->closeSeq < iCompound.children[b]->closeSeq;
    });
    std::vector<Finished> done(iCompound.children.size());
    for (size_t i : order)
        done[i] = finishProperty(*iCompound.children[i]);
    return done;
}

// Writes a property's group and returns its reference with a hash of its content. m_maxSamples
// must already have an entry for each time sampling.
ArchiveState::Finished ArchiveState::finishProperty(PropRec& iProp) {
    const AbcA::PropertyHeader& h = iProp.header;
    const std::string md = h.getMetaData().serialize();
    if (h.isCompound()) {
        const std::vector<Finished> children = finishChildren(iProp);
        std::string hashed;
        // The hash of a compound is built from its children's hashes, then its own name and
        // metadata, so a change deep in the tree reaches the top.
        for (const Finished& c : children)
            putDigest(hashed, c.hash);
        hashed += h.getName();
        hashed += md;
        // A compound without children writes no group and uses the shared empty reference, but
        // still has a hash.
        if (children.empty())
            return Finished{kEmptyGroup, spooky(hashed)};
        std::string headers;
        // Headers follow creation order, the same as the references, so that the two match by
        // position. The header block is the group's last entry.
        for (const auto& c : iProp.children)
            headers += propertyHeaderBytes(*c);
        std::vector<uint64_t> refs;
        for (const Finished& c : children)
            refs.push_back(c.ref);
        refs.push_back(m_file.writeData(headers.data(), headers.size()));
        return Finished{m_file.writeGroup(refs), spooky(hashed)};
    }

    // Counts as maxNumSamples does: a property that does not change after its first sample adds
    // only 1.
    const uint64_t counted = iProp.numSamples > 0 && iProp.lastChanged == 0 ? 1 : iProp.numSamples;
    uint32_t& most = m_maxSamples[iProp.timeSamplingIndex];
    most = std::max(most, static_cast<uint32_t>(counted));

    const AbcA::TimeSampling& ts = *m_timeSamplings[iProp.timeSamplingIndex];
    // The hash takes in the description and the times as well as the samples, so equal values
    // sampled at other times hash differently.
    std::string hashed = h.getName() + md;
    put<uint8_t>(hashed, static_cast<uint8_t>(h.getDataType().getPod()));
    put<uint8_t>(hashed, h.getDataType().getExtent());
    // The extra byte keeps a scalar's hash apart from that of an array with the same description.
    if (h.isScalar())
        put<uint8_t>(hashed, 0);
    put<double>(hashed, ts.getTimeSamplingType().getTimePerCycle());
    put<uint32_t>(hashed, static_cast<uint32_t>(ts.getNumStoredTimes()));
    for (double t : ts.getStoredTimes())
        put<double>(hashed, t);
    if (iProp.numSamples > 0)
        putDigest(hashed, iProp.accumulated);
    return Finished{m_file.writeGroup(iProp.slots), spooky(hashed)};
}

// Writes properties, then children, then the object's own group, and returns a hash over all of
// them for the parent to use.
ArchiveState::Finished ArchiveState::finishObject(ObjectRec& iObject) {
    const std::vector<Finished> props = finishChildren(iObject.top);

    std::vector<size_t> order(iObject.children.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return iObject.children[a]->closeSeq < iObject.children[b]->closeSeq;
    });
    std::vector<Finished> children(iObject.children.size());
    // Finished in closing order but stored by creation index, as in finishChildren.
    for (size_t i : order)
        children[i] = finishObject(*iObject.children[i]);

    std::string propHashes;
    for (const Finished& p : props)
        putDigest(propHashes, p.hash);
    const Digest propertiesHash = spooky(propHashes);
    std::string childHashes;
    for (const Finished& c : children)
        putDigest(childHashes, c.hash);
    const Digest childrenHash = children.empty() ? Digest() : spooky(childHashes);

    std::string childHeaders;
    for (const auto& c : iObject.children) {
        const std::string& name = c->header.getName();
        const std::string md = c->header.getMetaData().serialize();
        // For each child the block holds the name's length, the name and the metadata index,
        // followed by the text itself if the index is 255.
        put<uint32_t>(childHeaders, static_cast<uint32_t>(name.size()));
        childHeaders += name;
        const uint8_t mdIndex = metaDataIndex(md);
        put<uint8_t>(childHeaders, mdIndex);
        if (mdIndex == 255) {
            put<uint32_t>(childHeaders, static_cast<uint32_t>(md.size()));
            childHeaders += md;
        }
    }
    // The block ends with two digests, one over this object's properties and one over its
    // children.
    putDigest(childHeaders, propertiesHash);
    putDigest(childHeaders, childrenHash);
    const uint64_t childHeadersRef = m_file.writeData(childHeaders.data(), childHeaders.size());

    uint64_t topRef = kEmptyGroup;
    if (!props.empty()) {
        std::string headers;
        for (const auto& p : iObject.top.children)
            headers += propertyHeaderBytes(*p);
        std::vector<uint64_t> refs;
        for (const Finished& p : props)
            refs.push_back(p.ref);
        refs.push_back(m_file.writeData(headers.data(), headers.size()));
        topRef = m_file.writeGroup(refs);
    }

    // The top compound comes first, then the children in creation order, then their headers: an
    // object with two children has four entries.
    std::vector<uint64_t> refs{topRef};
    for (const Finished& c : children)
        refs.push_back(c.ref);
    refs.push_back(childHeadersRef);
    const uint64_t objectRef = m_file.writeGroup(refs);

    // Covers the children, the properties, the metadata and the name, in that order.
    std::string own = childHashes;
    putDigest(own, propertiesHash);
    own += iObject.header.getMetaData().serialize();
    own += iObject.header.getName();
    return Finished{objectRef, spooky(own)};
}

// One record per sampling, index 0 included: largest sample count, time per cycle, number of
// times, times. The counts are right only after finishObject has visited the whole tree.
std::string ArchiveState::timeSamplingTable() const {
    std::string out;
    for (size_t i = 0; i < m_timeSamplings.size(); ++i) {
        const AbcA::TimeSampling& ts = *m_timeSamplings[i];
        put<uint32_t>(out, m_maxSamples[i]);
        put<double>(out, ts.getTimeSamplingType().getTimePerCycle());
        put<uint32_t>(out, static_cast<uint32_t>(ts.getNumStoredTimes()));
        for (double t : ts.getStoredTimes())
            put<double>(out, t);
    }
    return out;
}

// An entry's index is its position plus one, since 0 means no metadata.
std::string ArchiveState::indexedMetaDataTable() const {
    std::string out;
    for (const std::string& md : m_metaDataTable) {
        put<uint8_t>(out, static_cast<uint8_t>(md.size()));
        out += md;
    }
    return out;
}

void ArchiveState::finish() {
    if (m_failed) {
        m_file.abandon();
        return;
    }
    // One zeroed count per sampling, which finishProperty raises as it goes.
    m_maxSamples.assign(m_timeSamplings.size(), 0);
    // Comes before the tables because this walk fills in the sample counts and the shared metadata
    // that they contain.
    const Finished top = finishObject(m_top);
    const std::string md = m_metaData.serialize();
    const std::string times = timeSamplingTable();
    const std::string table = indexedMetaDataTable();
    // Separate statements fix the order of these blocks in the file; as arguments of one call they
    // could be evaluated in any order.
    const uint64_t r3 = m_file.writeData(md.data(), md.size());
    const uint64_t r4 = m_file.writeData(times.data(), times.size());
    const uint64_t r5 = m_file.writeData(table.data(), table.size());
    // The root group names the six parts by position, and its reference completes the file, so
    // this is the last step.
    m_file.finish(m_file.writeGroup({m_fileVersionRef, m_libraryVersionRef, top.ref, r3, r4, r5}));
}

} // namespace Alembic::AbcCoreOgawa
