/*
 * Turns a tree of objects and properties into an Ogawa file. Sample bytes are written as they
 * arrive, and a map from content key to block lets equal content reuse an earlier block, so a
 * property holds only references. finishFile then walks the tree depth first: each finish step
 * returns the reference of the group it wrote, which its parent lists, and a hash, which its
 * parent folds into its own. Building headers also fills the shared metadata table, so that table
 * can be written only after the whole tree.
 */
#include "Alembic/AbcCoreOgawa/OgawaArchive.h"

namespace Alembic::AbcCoreOgawa {

using namespace Alembic::Util;

namespace {

// The stored slots of a property: a data reference per slot, arrays followed by their shape.
struct OgawaProp : StorageData {
    // Scalars add one entry per stored sample and arrays two, so three stored array samples give
    // six entries.
    std::vector<uint64_t> slots;
    // Block of the latest changed sample, which storeRepeat lists again without looking up the
    // content.
    uint64_t prevRef = kEmptyData;
};

// The cast is unchecked: it relies on propertyCreated having attached an OgawaProp to this
// property.
OgawaProp& slotsOf(PropRec& iProp) {
    return static_cast<OgawaProp&>(*iProp.storage);
}

// Hints 0, 1 and 2 mean one, two and four bytes. The value is cut to that width, so the hint must
// come from the largest number in the same header.
void putSized(std::string& out, uint64_t value, int hint) {
    if (hint == 0)
        Put<uint8_t>(out, static_cast<uint8_t>(value));
    else if (hint == 1)
        Put<uint16_t>(out, static_cast<uint16_t>(value));
    else
        Put<uint32_t>(out, static_cast<uint32_t>(value));
}

Digest spooky(const std::string& s) {
    return SpookyHash128(s.data(), s.size());
}

bool isStringPod(PlainOldDataType iPod) {
    return iPod == kStringPOD || iPod == kWstringPOD;
}

} // namespace

// Writes the two version blocks ahead of any sample and keeps their references until finishFile
// lists them in the root group.
OgawaArchive::OgawaArchive(const std::string& iFileName, const AbcA::MetaData& iMetaData)
    : ArchiveTree(iMetaData), m_file(iFileName) {
    const int32_t fileVersion = 0;
    const int32_t libraryVersion = ALEMBIC_LIBRARY_VERSION;
    m_fileVersionRef = m_file.writeData(&fileVersion, sizeof(fileVersion));
    m_libraryVersionRef = m_file.writeData(&libraryVersion, sizeof(libraryVersion));
    // Empty samples of every class refer to empty data.
    for (int podClass : {kNumericClass, kStringClass, kWstringClass})
        m_blocks[SampleKey{0, podClass, Digest()}] = Block{kEmptyData, 0};
}

void OgawaArchive::propertyCreated(PropRec& iProp) {
    iProp.storage = std::make_unique<OgawaProp>();
}

// Returns the reference of a block with one 64-bit number per dimension, so a 2 x 3 shape takes 16
// bytes. Strings get a shape even at rank one, because their length varies and the byte size does
// not give the count.
uint64_t OgawaArchive::writeDims(const PropRec& iProp, const Dimensions& iDims) {
    // Plain one-dimensional arrays need no shape: readers derive the count from the data size.
    if (!isStringPod(iProp.header.getDataType().getPod()) && iDims.rank() <= 1)
        return kEmptyData;
    std::string bytes;
    for (size_t i = 0; i < iDims.rank(); ++i)
        Put<uint64_t>(bytes, iDims[i]);
    return m_file.writeData(bytes.data(), bytes.size());
}

// Records a sample that differs from the one before. The content may still exist elsewhere in the
// archive, in which case only its reference is added and no sample bytes are written.
void OgawaArchive::storeChange(PropRec& iProp, uint64_t, const SampleContent& iContent) {
    OgawaProp& stored = slotsOf(iProp);
    Block block;
    auto found = m_blocks.find(iContent.key);
    if (found != m_blocks.end()) {
        block = found->second;
    } else {
        // The 16 digest bytes come before the sample bytes in the same block, so 12 bytes of
        // content make a 28-byte block.
        uint8_t digestBytes[16];
        iContent.key.digest.toBytes(digestBytes);
        block = Block{m_file.writeData({{digestBytes, 16}, {iContent.bytes, iContent.numBytes}}),
                      iContent.pointCount};
        m_blocks.emplace(iContent.key, block);
    }
    stored.slots.push_back(block.ref);
    if (iProp.header.isArray()) {
        stored.slots.push_back(writeDims(iProp, iContent.dims));
        // Kept only so that files equal the library's: no reader looks at it.
        if (iContent.dims.numPoints() != block.pointCount)
            iProp.homogenous = false;
    }
    stored.prevRef = block.ref;
}

void OgawaArchive::storeRepeat(PropRec& iProp, uint64_t) {
    OgawaProp& stored = slotsOf(iProp);
    stored.slots.push_back(stored.prevRef);
    // Each repeated slot gets a shape of its own, as the library writes it.
    if (iProp.header.isArray())
        stored.slots.push_back(writeDims(iProp, iProp.prevDims));
}

// Returns 0 for empty metadata, 1 to 254 for a place in the shared table, and 255 when the caller
// must write the text itself. Numbers are given in order of first use, so the order of header
// building decides them.
uint8_t OgawaArchive::metaDataIndex(const std::string& iSerialized) {
    if (iSerialized.empty())
        return 0;
    // The table stores each length in one byte, so longer text can't go in.
    if (iSerialized.size() < 256) {
        auto found = m_metaDataIndex.find(iSerialized);
        if (found != m_metaDataIndex.end())
            return found->second;
        // The 254th entry gets index 254, the highest possible, since 255 is reserved for inline
        // text. Strings already in the table are still found once it is full.
        if (m_metaDataTable.size() < 254) {
            m_metaDataTable.push_back(iSerialized);
            const auto index = static_cast<uint8_t>(m_metaDataTable.size());
            m_metaDataIndex[iSerialized] = index;
            return index;
        }
    }
    return 255;
}

std::string OgawaArchive::propertyHeaderBytes(const PropRec& iProp) {
    const AbcA::PropertyHeader& h = iProp.header;
    const std::string md = h.getMetaData().serialize();
    const uint8_t mdIndex = metaDataIndex(md);
    // One width serves every sized number in the header. A short name with 300 samples gives hint
    // 1, so even the name length takes two bytes. Counting indexed metadata here is harmless, as
    // it is under 256 bytes and never widens the result.
    uint64_t widest = std::max(md.size(), h.getName().size());
    if (!h.isCompound())
        widest = std::max({widest, iProp.numSamples, static_cast<uint64_t>(iProp.timeSamplingIndex)});
    const int hint = widest <= 0xFF ? 0 : widest <= 0xFFFF ? 1 : 2;

    // Bits 0-1 hold the type, which stays 0 for compounds, 2-3 the width hint, 4-7 the data type,
    // 8-11 the flags, 12-19 the extent and 20-27 the metadata index.
    uint32_t info = static_cast<uint32_t>(hint) << 2 | static_cast<uint32_t>(mdIndex) << 20;
    bool explicitChanges = false;
    if (!h.isCompound()) {
        const uint64_t n = iProp.numSamples, f = iProp.firstChanged, l = iProp.lastChanged;
        const bool constant = f == 0 && l == 0;
        // The range is written out only when it can't be inferred. With 10 samples, changes from 1
        // to 9 need no numbers, while 3 to 7 set the flag and store both.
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
    Put<uint32_t>(out, info);
    if (!h.isCompound()) {
        // The order of these fields is fixed, and each optional one must appear exactly when its
        // flag is set above, or everything after it would be misread.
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

// Children are written in close order, but each result is stored at its creation index, so
// references line up with headers, which are built in creation order.
std::vector<OgawaArchive::Finished> OgawaArchive::finishChildren(PropRec& iCompound) {
    std::vector<Finished> done(iCompound.children.size());
    for (size_t i : CloseOrder(iCompound.children))
        done[i] = finishProperty(*iCompound.children[i]);
    return done;
}

// Writes a property and returns its reference and hash. A compound recurses first because its
// group needs its children's references; a scalar or array just writes its collected slots as a
// group, so no sample may be added afterwards.
OgawaArchive::Finished OgawaArchive::finishProperty(PropRec& iProp) {
    const AbcA::PropertyHeader& h = iProp.header;
    const std::string md = h.getMetaData().serialize();
    if (h.isCompound()) {
        const std::vector<Finished> children = finishChildren(iProp);
        std::string hashed;
        for (const Finished& c : children)
            PutDigest(hashed, c.hash);
        hashed += h.getName();
        hashed += md;
        // An empty compound writes nothing, yet its name and metadata still count in the hash.
        if (children.empty())
            return Finished{kEmptyGroup, spooky(hashed)};
        std::string headers;
        for (const auto& c : iProp.children)
            headers += propertyHeaderBytes(*c);
        std::vector<uint64_t> refs;
        for (const Finished& c : children)
            refs.push_back(c.ref);
        // The headers block is the last member of the group, after one reference per child.
        refs.push_back(m_file.writeData(headers.data(), headers.size()));
        return Finished{m_file.writeGroup(refs), spooky(hashed)};
    }

    const AbcA::TimeSampling& ts = *timeSamplings()[iProp.timeSamplingIndex];
    std::string hashed = h.getName() + md;
    Put<uint8_t>(hashed, static_cast<uint8_t>(h.getDataType().getPod()));
    Put<uint8_t>(hashed, h.getDataType().getExtent());
    // The extra zero byte makes a scalar's hash input differ from that of an otherwise equal
    // array.
    if (h.isScalar())
        Put<uint8_t>(hashed, 0);
    Put<double>(hashed, ts.getTimeSamplingType().getTimePerCycle());
    Put<uint32_t>(hashed, static_cast<uint32_t>(ts.getNumStoredTimes()));
    for (double t : ts.getStoredTimes())
        Put<double>(hashed, t);
    if (iProp.numSamples > 0)
        PutDigest(hashed, iProp.accumulated);
    return Finished{m_file.writeGroup(slotsOf(iProp).slots), spooky(hashed)};
}

// Writes properties, then child objects, then the group that ties them together. The top compound
// is handled here instead of in finishProperty, as it has no header of its own to store.
OgawaArchive::Finished OgawaArchive::finishObject(ObjectRec& iObject) {
    const std::vector<Finished> props = finishChildren(iObject.top);
    std::vector<Finished> children(iObject.children.size());
    for (size_t i : CloseOrder(iObject.children))
        children[i] = finishObject(*iObject.children[i]);

    std::string propHashes;
    for (const Finished& p : props)
        PutDigest(propHashes, p.hash);
    const Digest propertiesHash = spooky(propHashes);
    std::string childHashes;
    for (const Finished& c : children)
        PutDigest(childHashes, c.hash);
    // Without children this is the default digest, not the hash of an empty string; the properties
    // hash has no such exception.
    const Digest childrenHash = children.empty() ? Digest() : spooky(childHashes);

    std::string childHeaders;
    for (const auto& c : iObject.children) {
        const std::string& name = c->header.getName();
        const std::string md = c->header.getMetaData().serialize();
        // Sizes here are plain 32-bit numbers, with no width hint as in property headers.
        Put<uint32_t>(childHeaders, static_cast<uint32_t>(name.size()));
        childHeaders += name;
        const uint8_t mdIndex = metaDataIndex(md);
        Put<uint8_t>(childHeaders, mdIndex);
        if (mdIndex == 255) {
            Put<uint32_t>(childHeaders, static_cast<uint32_t>(md.size()));
            childHeaders += md;
        }
    }
    PutDigest(childHeaders, propertiesHash);
    PutDigest(childHeaders, childrenHash);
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

    // Group order is top compound, child objects, child headers, so an object with two children
    // has four members.
    std::vector<uint64_t> refs{topRef};
    for (const Finished& c : children)
        refs.push_back(c.ref);
    refs.push_back(childHeadersRef);
    const uint64_t objectRef = m_file.writeGroup(refs);

    // The object's own hash takes the children's hashes one by one, not the combined childrenHash
    // stored above.
    std::string own = childHashes;
    PutDigest(own, propertiesHash);
    own += iObject.header.getMetaData().serialize();
    own += iObject.header.getName();
    return Finished{objectRef, spooky(own)};
}

// Entries stand in index order, because property headers refer to a time sampling by its position.
// One with a single stored time takes 24 bytes.
std::string OgawaArchive::timeSamplingTable() const {
    std::string out;
    for (uint32_t i = 0; i < numTimeSamplings(); ++i) {
        const AbcA::TimeSampling& ts = *timeSamplings()[i];
        Put<uint32_t>(out, static_cast<uint32_t>(maxNumSamples(i)));
        Put<double>(out, ts.getTimeSamplingType().getTimePerCycle());
        Put<uint32_t>(out, static_cast<uint32_t>(ts.getNumStoredTimes()));
        for (double t : ts.getStoredTimes())
            Put<double>(out, t);
    }
    return out;
}

// Position gives the index, starting at 1; index 0, for empty metadata, has no entry here.
std::string OgawaArchive::indexedMetaDataTable() const {
    std::string out;
    for (const std::string& md : m_metaDataTable) {
        Put<uint8_t>(out, static_cast<uint8_t>(md.size()));
        out += md;
    }
    return out;
}

void OgawaArchive::finishFile() {
    // Must come before indexedMetaDataTable, since building the headers is what fills that table.
    const Finished top = finishObject(this->top());
    const std::string md = metaData().serialize();
    const std::string times = timeSamplingTable();
    const std::string table = indexedMetaDataTable();
    const uint64_t r3 = m_file.writeData(md.data(), md.size());
    const uint64_t r4 = m_file.writeData(times.data(), times.size());
    const uint64_t r5 = m_file.writeData(table.data(), table.size());
    // The root group lists its six members by position, so their order must not change.
    m_file.finish(m_file.writeGroup({m_fileVersionRef, m_libraryVersionRef, top.ref, r3, r4, r5}));
}

} // namespace Alembic::AbcCoreOgawa
