/*
 * Loads an Alembic archive into a tree of objects, properties and sample slots, and can recompute
 * its hashes. HDF5 files are handed to another reader; an Ogawa file is read whole into memory,
 * where Reader checks offsets, Cursor walks single blocks and Parser descends from the top object.
 * The time samplings and the metadata table must be loaded before that descent, because property
 * headers refer to both by index. Verifier later walks the finished tree bottom-up and gathers
 * mismatches as text, whereas malformed structure throws Error during loading.
 */
#include "platform/alembic/reader/archive_reader.h"

#include "platform/alembic/reader/hdf5_reader.h"

#include "Alembic/Util/Murmur3.h"
#include "Alembic/Util/SpookyV2.h"

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace abcread {

namespace {

// The top bit of a child reference marks data and the other bits are the file offset. The bit
// alone means an empty data block, a plain 0 an empty group.
const uint64_t kDataBit = 0x8000000000000000ULL;
const int kMaxDepth = 512;
const int kNumPods = 14;
// Indexed by POD code. The two string types have no fixed size and hold 0, so they must be ruled
// out before a size is compared or divided by.
const size_t kPodBytes[kNumPods] = {1, 1, 1, 2, 2, 4, 4, 8, 8, 2, 4, 8, 0, 0};
const int kStringPod = 12;
const int kWstringPod = 13;
const char* const kZeroDigest = "00000000000000000000000000000000";

std::string hex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string hexOf(const Alembic::Util::Digest& d) {
    return d.str();
}

// Turns hex back into raw bytes, because the hashes are taken over bytes: "0aff" becomes the two
// bytes 0x0a and 0xff.
std::string unhex(const Digest& d) {
    std::string out;
    for (size_t i = 0; i + 1 < d.size(); i += 2)
        out += static_cast<char>(std::stoi(d.substr(i, 2), nullptr, 16));
    return out;
}

// Appends the value's bytes as they lie in memory. Callers name T because it fixes the width:
// put<uint8_t>(hashed, 0) adds one byte, where a deduced int would add four.
template <class T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

std::string spooky(const std::string& s) {
    return hexOf(Alembic::Util::SpookyHash128(s.data(), s.size()));
}

// Keeps a reference to the file bytes and hands out pointers into them, so the buffer must outlive
// the Reader and each Data taken from it.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& iFile) : m_file(iFile) {}

    // The size is compared by subtraction, after the offset is known to be inside the file; adding
    // sizeof(T) to a huge offset could wrap around and pass.
    template <class T>
    T at(uint64_t iOffset, const char* iWhat) const {
        if (iOffset > m_file.size() || m_file.size() - iOffset < sizeof(T))
            throw Error(std::string("Truncated archive: ") + iWhat + " at offset " + std::to_string(iOffset) +
                        " runs past the end of the file");
        T v;
        std::memcpy(&v, m_file.data() + iOffset, sizeof(T));
        return v;
    }

    // Returns the child references of a group: a u64 count followed by that many u64 values.
    // Offsets up to 8 fall inside the file header, and a group may not be its own parent. The
    // count is held against the bytes left in the file before the vector is allocated, so a
    // corrupt count cannot ask for a huge one.
    std::vector<uint64_t> group(uint64_t iRef, uint64_t iParent) const {
        if (iRef & kDataBit)
            throw Error("Expected a group at offset " + std::to_string(iRef & ~kDataBit) + ", found data");
        if (iRef == 0)
            return {};
        if (iRef <= 8 || iRef == iParent)
            throw Error("Invalid group offset " + std::to_string(iRef));
        const uint64_t n = at<uint64_t>(iRef, "group size");
        if (n == 0 || n > m_file.size() / 8 || (m_file.size() - iRef - 8) / 8 < n)
            throw Error("Group at offset " + std::to_string(iRef) + " claims " + std::to_string(n) +
                        " children, more than the file holds");
        std::vector<uint64_t> refs(n);
        std::memcpy(refs.data(), m_file.data() + iRef + 8, n * 8);
        return refs;
    }

    struct Data {
        uint64_t offset = 0;
        const uint8_t* bytes = nullptr;
        uint64_t size = 0;
    };

    // A block is a u64 size followed by its bytes. The size read has already shown that offset + 8
    // lies within the file, so the subtraction below cannot wrap. An empty block comes back with
    // size 0 and a null pointer.
    Data data(uint64_t iRef) const {
        if (!(iRef & kDataBit))
            throw Error("Expected data at offset " + std::to_string(iRef) + ", found a group");
        const uint64_t offset = iRef & ~kDataBit;
        if (offset == 0)
            return {};
        const uint64_t size = at<uint64_t>(offset, "data size");
        if (size > m_file.size() - offset - 8)
            throw Error("Data block at offset " + std::to_string(offset) + " claims " + std::to_string(size) +
                        " bytes, more than the file holds");
        return Data{offset, m_file.data() + offset + 8, size};
    }

private:
    const std::vector<uint8_t>& m_file;
};

// Sequential reads inside one data block.
class Cursor {
public:
    Cursor(const Reader::Data& iData, const char* iWhat) : m_data(iData), m_what(iWhat) {}

    bool done() const { return m_pos == m_data.size; }
    uint64_t remaining() const { return m_data.size - m_pos; }
    // Reads a number whose width the property header chose: hint 0 is one byte, 1 is two,
    // otherwise four. The header parser has rejected hint 3 by then.
    uint64_t sized(int iHint) {
        if (iHint == 0)
            return take<uint8_t>();
        if (iHint == 1)
            return take<uint16_t>();
        return take<uint32_t>();
    }
    template <class T>
    T take() {
        need(sizeof(T));
        T v;
        std::memcpy(&v, m_data.bytes + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return v;
    }
    std::string text(uint64_t n) {
        need(n);
        std::string s(reinterpret_cast<const char*>(m_data.bytes + m_pos), n);
        m_pos += n;
        return s;
    }

private:
    // m_pos stays at or below the block size, since each read passes here before it advances, so
    // the subtraction cannot wrap.
    void need(uint64_t n) const {
        if (n > m_data.size - m_pos)
            throw Error(std::string("Truncated ") + m_what + " in the data block at offset " +
                        std::to_string(m_data.offset));
    }

    Reader::Data m_data;
    const char* m_what;
    uint64_t m_pos = 0;
};

struct Parser {
    const Reader& reader;
    Archive& archive;
    std::vector<std::string> table;
    // Offsets of the sample blocks seen; a block shared by several samples is kept once.
    std::set<uint64_t> blocks;
    std::set<uint64_t> groups; // objects and compounds: each group is read once, so loops end

    void visit(uint64_t iRef) {
        if (iRef != 0 && !groups.insert(iRef).second)
            throw Error("Group at offset " + std::to_string(iRef) + " is used twice");
    }

    // Index 0 means no metadata, 255 means the text follows inline, and other values count from 1
    // into the table, so 1 is table[0]. Inline text has a length of the header's width, or a u32
    // when iHint is negative, as for object headers.
    std::string metaData(uint8_t iIndex, Cursor* iInline, int iHint) {
        if (iIndex == 0)
            return {};
        if (iIndex == 255)
            return iInline->text(iHint < 0 ? iInline->take<uint32_t>() : iInline->sized(iHint));
        if (iIndex > table.size())
            throw Error("Metadata index " + std::to_string(iIndex) + " beyond the table of " +
                        std::to_string(table.size()) + " entries");
        return table[iIndex - 1];
    }

    // A sample block is its 16-byte key followed by the content. An empty block gives a slot with
    // offset 0 and the zero key, which later checks take as "no stored sample". The content is
    // copied, so slots stay valid after the file buffer is gone.
    Slot slot(uint64_t iRef) {
        const Reader::Data d = reader.data(iRef);
        Slot s;
        if (d.size == 0)
            return Slot{0, kZeroDigest, {}, false, {}};
        if (d.size < 16)
            throw Error("Sample block at offset " + std::to_string(d.offset) + " is shorter than its key");
        s.dataOffset = d.offset;
        s.key = hex(d.bytes, 16);
        s.bytes.assign(d.bytes + 16, d.bytes + d.size);
        blocks.insert(d.offset);
        return s;
    }

    // An empty block leaves hasDims false; numPoints then derives the count from the size of the
    // content.
    void readDims(Slot& ioSlot, uint64_t iRef) {
        const Reader::Data d = reader.data(iRef);
        if (d.size == 0)
            return;
        if (d.size % 8 != 0)
            throw Error("Dimensions block at offset " + std::to_string(d.offset) +
                        " is not a whole number of u64");
        ioSlot.hasDims = true;
        ioSlot.dims.resize(d.size / 8);
        std::memcpy(ioSlot.dims.data(), d.bytes, d.size);
    }

    // One header of a compound's headers block.
    Property header(Cursor& c) {
        Property p;
        // 0x34A2 reads as type 2 (array), hint 0 (one-byte numbers), POD 10 (32-bit float),
        // homogenous, extent 3 and metadata index 0. The fields that follow have no offsets of
        // their own, so they must be read in exactly this order.
        const uint32_t info = c.take<uint32_t>();
        const int type = info & 3;
        const int hint = (info >> 2) & 3;
        if (hint == 3)
            throw Error("Invalid size hint in property header");
        if (info >> 28)
            throw Error("Invalid property header bits");
        const uint8_t mdIndex = static_cast<uint8_t>(info >> 20);
        if (type == 0) {
            p.kind = Kind::Compound;
        } else {
            p.kind = type == 1 ? Kind::Scalar : Kind::Array;
            // Type 3 is an array flagged as scalar-like; type 1 is a plain scalar.
            p.scalarLike = (type & 1) != 0;
            p.pod = (info >> 4) & 0xF;
            if (p.pod >= kNumPods)
                throw Error("Read invalid POD type " + std::to_string(p.pod));
            p.homogenous = (info & 0x400) != 0;
            p.extent = (info >> 12) & 0xFF;
            if (p.extent == 0)
                throw Error("Property header with extent 0");
            p.numSamples = c.sized(hint);
            // The range of changing samples is stored when 0x200 is set. With 0x800 it is 0 to 0,
            // a constant property; with neither flag every sample from 1 on has its own slot, so
            // 24 samples give 1 to 23.
            if (info & 0x200) {
                p.firstChanged = c.sized(hint);
                p.lastChanged = c.sized(hint);
            } else if (info & 0x800) {
                p.firstChanged = p.lastChanged = 0;
            } else {
                p.firstChanged = 1;
                p.lastChanged = p.numSamples == 0 ? 0 : p.numSamples - 1;
            }
            if (info & 0x100)
                p.timeSamplingIndex = static_cast<uint32_t>(c.sized(hint));
        }
        p.name = c.text(c.sized(hint));
        // Inline metadata comes right after the name, so the name has to be taken first.
        p.metaData = metaData(mdIndex, &c, hint);
        p.metaDataMap = ParseMetaData(p.metaData);
        return p;
    }

    void simple(Property& p, uint64_t iRef, uint64_t iParent) {
        if (p.timeSamplingIndex >= archive.timeSamplings.size())
            throw Error("Property " + p.name + " uses time sampling " + std::to_string(p.timeSamplingIndex) +
                        " of " + std::to_string(archive.timeSamplings.size()));
        const uint64_t n = p.numSamples, f = p.firstChanged, l = p.lastChanged;
        // Either both indices are 0 (constant), or 1 <= f <= l < n.
        if (n > 0 && !(f == 0 && l == 0) && !(f >= 1 && f <= l && l < n))
            throw Error("Property " + p.name + " has inconsistent changed indices");
        // One slot for the samples before f, plus one for each sample from f to l. With n = 10, f
        // = 3 and l = 5 that makes 4 slots; samples after l reuse the last one.
        const uint64_t slots = n == 0 ? 0 : (f == 0 && l == 0 ? 1 : l - f + 2);
        const std::vector<uint64_t> refs = reader.group(iRef, iParent);
        // Array slots take two references each, the data and then its dimensions; scalar slots
        // take one.
        const uint64_t perSlot = p.kind == Kind::Array ? 2 : 1;
        if (refs.size() != slots * perSlot)
            throw Error("Property " + p.name + " stores " + std::to_string(refs.size()) + " children for " +
                        std::to_string(slots) + " sample slots");
        for (uint64_t i = 0; i < slots; ++i) {
            Slot s = slot(refs[i * perSlot]);
            if (p.kind == Kind::Array)
                readDims(s, refs[i * perSlot + 1]);
            else if (p.pod != kStringPod && p.pod != kWstringPod && s.dataOffset != 0 &&
                     s.bytes.size() != kPodBytes[p.pod] * p.extent)
                throw Error("Scalar property " + p.name + " has a sample of " +
                            std::to_string(s.bytes.size()) + " bytes");
            p.slots.push_back(std::move(s));
        }
    }

    void compound(Property& p, uint64_t iRef, uint64_t iParent, int iDepth) {
        if (iDepth > kMaxDepth)
            throw Error("Properties nested too deeply");
        visit(iRef);
        const std::vector<uint64_t> refs = reader.group(iRef, iParent);
        if (refs.empty())
            return;
        // The last child holds the headers of all the others, in the same order. All headers are
        // read before any child is entered, so the vector no longer grows while references to its
        // elements are in use.
        Cursor c(reader.data(refs.back()), "property headers");
        while (!c.done())
            p.children.push_back(header(c));
        if (p.children.size() != refs.size() - 1)
            throw Error("Compound " + p.name + " lists " + std::to_string(p.children.size()) +
                        " headers for " + std::to_string(refs.size() - 1) + " properties");
        for (size_t i = 0; i < p.children.size(); ++i) {
            Property& child = p.children[i];
            if (child.kind == Kind::Compound)
                compound(child, refs[i], iRef, iDepth + 1);
            else
                simple(child, refs[i], iRef);
        }
    }

    // The group holds the property compound first, then one group per child object, and the child
    // headers last. Those headers end with two 16-byte hashes, of the properties and of the
    // children, which are cut off before the cursor walks the names. An object without children
    // still has two references.
    void object(Object& o, uint64_t iRef, uint64_t iParent, int iDepth) {
        if (iDepth > kMaxDepth)
            throw Error("Objects nested too deeply");
        visit(iRef);
        const std::vector<uint64_t> refs = reader.group(iRef, iParent);
        if (refs.size() < 2)
            throw Error("Object " + o.fullName + " is missing its child headers");
        compound(o.properties, refs[0], iRef, iDepth + 1);
        const Reader::Data d = reader.data(refs.back());
        if (d.size < 32)
            throw Error("Object " + o.fullName + " has child headers without their hashes");
        Cursor c(Reader::Data{d.offset, d.bytes, d.size - 32}, "child object headers");
        o.storedPropertiesHash = hex(d.bytes + d.size - 32, 16);
        o.storedChildrenHash = hex(d.bytes + d.size - 16, 16);
        while (!c.done()) {
            Object child;
            child.name = c.text(c.take<uint32_t>());
            if (child.name.empty() || child.name.find('/') != std::string::npos)
                throw Error("Invalid object name \"" + child.name + "\" under " + o.fullName);
            // The root's full name is "/", which is dropped here so that its child reads "/a" and
            // not "//a".
            child.fullName = (o.fullName == "/" ? "" : o.fullName) + "/" + child.name;
            child.metaData = metaData(c.take<uint8_t>(), &c, -1);
            child.metaDataMap = ParseMetaData(child.metaData);
            o.children.push_back(std::move(child));
        }
        if (o.children.size() != refs.size() - 2)
            throw Error("Object " + o.fullName + " lists " + std::to_string(o.children.size()) +
                        " children for " + std::to_string(refs.size() - 2) + " groups");
        for (size_t i = 0; i < o.children.size(); ++i)
            object(o.children[i], refs[i + 1], iRef, iDepth + 1);
    }
};

std::vector<uint8_t> readFile(const std::string& iFileName) {
    std::ifstream in(iFileName, std::ios::binary);
    if (!in)
        throw Error("Could not open file: " + iFileName);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// This huge but finite value marks samplings without a cycle, whose times are all stored; being
// finite and positive, it passes the check made on loading.
bool TimeSampling::acyclic() const {
    return timePerCycle == DBL_MAX / 32.0;
}

// Splits "a=1;b=2" into pairs at ';' and each pair at its first '=', so a value may itself contain
// '='. A repeated key keeps its last value. Empty input gives an empty map and one trailing ';' is
// accepted, but an empty pair in the middle throws.
std::map<std::string, std::string> ParseMetaData(const std::string& iSerialized) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    while (start < iSerialized.size()) {
        size_t end = iSerialized.find(';', start);
        if (end == std::string::npos)
            end = iSerialized.size();
        const std::string pair = iSerialized.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (eq == std::string::npos)
            throw Error("Metadata pair without '=': " + pair);
        out[pair.substr(0, eq)] = pair.substr(eq + 1);
        start = end + 1;
    }
    return out;
}

const Property* Property::child(const std::string& iName) const {
    for (const Property& c : children)
        if (c.name == iName)
            return &c;
    return nullptr;
}

// Follows the path from this property, one child name per '/' part, and gives null as soon as a
// part is not found. The path is relative: a leading '/' would look for a child with an empty
// name.
const Property* Property::find(const std::string& iPath) const {
    const Property* p = this;
    size_t start = 0;
    while (p && start <= iPath.size()) {
        size_t end = iPath.find('/', start);
        if (end == std::string::npos)
            end = iPath.size();
        p = p->child(iPath.substr(start, end - start));
        start = end + 1;
    }
    return p;
}

// Maps a sample to the slot that holds its value. With 10 samples and a changed range of 3 to 5,
// samples 0 to 2 use slot 0, 3 uses slot 1, 4 uses slot 2, and 5 to 9 use slot 3. A constant
// property uses slot 0 throughout.
size_t Property::slotIndex(uint64_t iSample) const {
    if (iSample >= numSamples)
        throw Error("Property " + name + " has no sample " + std::to_string(iSample) + " (it has " +
                    std::to_string(numSamples) + ")");
    if (iSample < firstChanged || (firstChanged == 0 && lastChanged == 0))
        return 0;
    if (iSample >= lastChanged)
        return lastChanged - firstChanged + 1;
    return iSample - firstChanged + 1;
}

const Slot& Property::sample(uint64_t iSample) const {
    return slots.at(slotIndex(iSample));
}

// The strings lie one after another, each closed by a NUL, so two NULs in a row yield an empty
// string and empty content yields no strings. Text left over at the end means the sample is cut
// short.
std::vector<std::string> Property::strings(uint64_t iSample) const {
    if (pod != kStringPod)
        throw Error("Property " + name + " does not hold strings");
    const Slot& s = sample(iSample);
    std::vector<std::string> out;
    std::string current;
    for (uint8_t b : s.bytes) {
        if (b == 0) {
            out.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(b);
        }
    }
    if (!current.empty())
        throw Error("Property " + name + ": string sample without its terminating NUL");
    return out;
}

// Stored dimensions win. Otherwise the count is the content size divided by the size of one point:
// 36 bytes of 32-bit floats with extent 3 are 3 points. Strings have no fixed size, so they are
// answered before the division.
uint64_t Property::numPoints(uint64_t iSample) const {
    const Slot& s = sample(iSample);
    if (s.hasDims) {
        uint64_t n = 1;
        for (uint64_t d : s.dims)
            n *= d;
        return s.dims.empty() ? 0 : n;
    }
    if (pod == kStringPod || pod == kWstringPod)
        return s.bytes.empty() ? 0 : 1;
    return s.bytes.size() / (kPodBytes[pod] * extent);
}

const Object* Object::child(const std::string& iName) const {
    for (const Object& c : children)
        if (c.name == iName)
            return &c;
    return nullptr;
}

Archive::Archive(const std::string& iFileName) {
    if (IsHdf5File(iFileName)) {
        storage = "HDF5";
        fileSize = std::filesystem::file_size(iFileName);
        ReadHdf5Archive(iFileName, *this);
        return;
    }
    storage = "Ogawa";
    const std::vector<uint8_t> file = readFile(iFileName);
    fileSize = file.size();
    if (file.size() < 16 || std::memcmp(file.data(), "Ogawa", 5) != 0)
        throw Error("Could not open as Ogawa file");
    if (file[5] != 0xFF)
        throw Error("Ogawa file not cleanly closed while being written");
    if (file[6] != 0 || file[7] != 1)
        throw Error("Could not open as Ogawa file");
    const Reader reader(file);
    const uint64_t rootRef = reader.at<uint64_t>(8, "root offset");
    const std::vector<uint64_t> root = reader.group(rootRef, 0);
    if (root.size() < 6)
        throw Error("Invalid Alembic file.");
    // The root's children are file version, library version, the top object's group, archive
    // metadata, time samplings and the metadata table. Child 2 alone must be a group, and not an
    // empty one.
    for (int i : {0, 1, 3, 4, 5})
        if (!(root[i] & kDataBit))
            throw Error("Invalid Alembic file.");
    if (root[2] & kDataBit || root[2] == 0)
        throw Error("Invalid Alembic file.");

    auto readInt = [&](uint64_t iRef) {
        const Reader::Data d = reader.data(iRef);
        if (d.size != 4)
            throw Error("Invalid Alembic file.");
        int32_t v;
        std::memcpy(&v, d.bytes, 4);
        return v;
    };
    fileVersion = readInt(root[0]);
    if (fileVersion != 0)
        throw Error("Unsupported file version detected: " + std::to_string(fileVersion));
    libraryVersion = readInt(root[1]);
    if (libraryVersion < 9999)
        throw Error("Unsupported Alembic version detected: " + std::to_string(libraryVersion));

    const Reader::Data md = reader.data(root[3]);
    metaData.assign(reinterpret_cast<const char*>(md.bytes), md.size);
    metaDataMap = ParseMetaData(metaData);

    Cursor times(reader.data(root[4]), "time samplings");
    while (!times.done()) {
        TimeSampling ts;
        ts.maxSamples = times.take<uint32_t>();
        ts.timePerCycle = times.take<double>();
        const uint32_t n = times.take<uint32_t>();
        // Checked before the loop, so an impossible count is reported as such and not as a
        // truncated block.
        if (n == 0 || n > times.remaining() / 8)
            throw Error("Time sampling " + std::to_string(timeSamplings.size()) + " claims " +
                        std::to_string(n) + " stored times");
        for (uint32_t i = 0; i < n; ++i) {
            const double t = times.take<double>();
            if (!std::isfinite(t) || (i > 0 && t <= ts.storedTimes.back()))
                throw Error("Time sampling " + std::to_string(timeSamplings.size()) +
                            " has stored times that are not finite and increasing");
            ts.storedTimes.push_back(t);
        }
        if (!std::isfinite(ts.timePerCycle) || ts.timePerCycle <= 0)
            throw Error("Time sampling " + std::to_string(timeSamplings.size()) +
                        " has an invalid time per cycle");
        timeSamplings.push_back(std::move(ts));
    }
    if (timeSamplings.empty())
        throw Error("Invalid Alembic file: no time samplings");

    // The parser holds a reference to this archive and checks time sampling indices against the
    // list filled above. Its table must be complete before object() runs, because headers look up
    // their metadata in it.
    Parser parser{reader, *this, {}, {}, {}};
    const Reader::Data tableData = reader.data(root[5]);
    if (tableData.size > 65536)
        throw Error("Indexed metadata table too large");
    Cursor table(tableData, "indexed metadata");
    while (!table.done())
        parser.table.push_back(table.text(table.take<uint8_t>()));

    top.name = "ABC";
    top.fullName = "/";
    top.metaData = metaData;
    top.metaDataMap = metaDataMap;
    parser.object(top, root[2], rootRef, 0);
    // Comes from a set, so the offsets are distinct and ascending.
    sampleBlocks.assign(parser.blocks.begin(), parser.blocks.end());
}

// Takes an absolute path: "/" gives the top object and "/a/b" goes down two levels. One trailing
// '/' makes no difference. An empty path or one without the leading '/' gives null.
const Object* Archive::object(const std::string& iPath) const {
    const Object* o = &top;
    size_t start = 1;
    while (o && start < iPath.size()) {
        size_t end = iPath.find('/', start);
        if (end == std::string::npos)
            end = iPath.size();
        o = o->child(iPath.substr(start, end - start));
        start = end + 1;
    }
    return iPath.empty() || iPath[0] != '/' ? nullptr : o;
}

namespace {

struct Verifier {
    const Archive& archive;
    std::vector<std::string> problems;

    // A scalar sample is represented by its key alone. For an array the shape is hashed in front
    // of the key, so equal content with different dimensions gives a different digest; without
    // stored dimensions the point count takes their place.
    std::string sampleDigest(const Property& p, uint64_t i) {
        const Slot& s = p.sample(i);
        if (p.kind == Kind::Scalar)
            return s.key;
        std::string hashed;
        if (s.hasDims) {
            for (uint64_t d : s.dims)
                put<uint64_t>(hashed, d);
        } else {
            put<uint64_t>(hashed, p.numPoints(i));
        }
        hashed += unhex(s.key);
        return spooky(hashed);
    }

    // Returns the hash of one property. A compound hashes its children's digests in order,
    // followed by its own name and metadata; other properties hash name, metadata, type, extent,
    // time sampling and their samples. The byte sequence must match what the stored hashes were
    // made from, so neither order nor widths may change.
    std::string property(const Property& p, const std::string& path) {
        if (p.kind == Kind::Compound) {
            std::string hashed;
            for (const Property& c : p.children)
                hashed += unhex(property(c, path + "/" + c.name));
            return spooky(hashed + p.name + p.metaData);
        }
        for (const Slot& s : p.slots) {
            // An empty slot has no content to check against its key.
            if (s.dataOffset == 0)
                continue;
            const size_t keyed = p.pod == kWstringPod ? s.bytes.size() / 4 : s.bytes.size();
            const std::string key = hexOf(Alembic::Util::MurmurHash3_x64_128(s.bytes.data(), keyed));
            if (key != s.key)
                problems.push_back(path + ": sample key " + s.key + " but content hashes to " + key);
        }
        const TimeSampling& ts = archive.timeSamplings[p.timeSamplingIndex];
        std::string hashed = p.name + p.metaData;
        put<uint8_t>(hashed, static_cast<uint8_t>(p.pod));
        put<uint8_t>(hashed, static_cast<uint8_t>(p.extent));
        if (p.kind == Kind::Scalar)
            put<uint8_t>(hashed, 0);
        put<double>(hashed, ts.timePerCycle);
        put<uint32_t>(hashed, static_cast<uint32_t>(ts.storedTimes.size()));
        for (double t : ts.storedTimes)
            put<double>(hashed, t);
        if (p.numSamples > 0) {
            const std::string first = unhex(sampleDigest(p, 0));
            uint64_t a[2];
            std::memcpy(a, first.data(), 16);
            // Folds the samples into a, which starts as the digest of sample 0. The digest of each
            // later sample enters as the other two words, and what the mixing leaves in those is
            // dropped. The loop runs over samples, not slots, so repeated values count each time.
            for (uint64_t i = 1; i < p.numSamples; ++i) {
                const std::string d = unhex(sampleDigest(p, i));
                uint64_t h2, h3;
                std::memcpy(&h2, d.data(), 8);
                std::memcpy(&h3, d.data() + 8, 8);
                Alembic::Util::SpookyShortEnd(a[0], a[1], h2, h3);
            }
            hashed.append(reinterpret_cast<const char*>(a), 16);
        }
        return spooky(hashed);
    }

    // Computes the hashes from the leaves up and passes on the computed digest, not the stored
    // one. A wrong sample key therefore also shows up in the properties hash of its object and in
    // the children hash of each ancestor, while damaged content under an intact key is reported
    // for that sample alone.
    std::string object(const Object& o) {
        std::string props;
        for (const Property& c : o.properties.children)
            props += unhex(property(c, o.fullName + "/" + c.name));
        const std::string propertiesHash = spooky(props);
        std::string children;
        for (const Object& c : o.children)
            children += unhex(object(c));
        const std::string childrenHash = o.children.empty() ? kZeroDigest : spooky(children);
        // The stored object hashes are compared for Ogawa only; for other storage the sample keys
        // are still checked on the way.
        if (archive.storage != "Ogawa")
            return spooky(children + unhex(propertiesHash) + o.metaData + o.name);
        if (propertiesHash != o.storedPropertiesHash)
            problems.push_back(o.fullName + ": stored properties hash " + o.storedPropertiesHash +
                               ", computed " + propertiesHash);
        if (childrenHash != o.storedChildrenHash)
            problems.push_back(o.fullName + ": stored children hash " + o.storedChildrenHash + ", computed " +
                               childrenHash);
        return spooky(children + unhex(propertiesHash) + o.metaData + o.name);
    }
};

} // namespace

// An empty result means that no mismatch was found. The digest of the top object itself is not
// compared with anything.
std::vector<std::string> Archive::verify() const {
    Verifier v{*this, {}};
    v.object(top);
    return v.problems;
}

} // namespace abcread
