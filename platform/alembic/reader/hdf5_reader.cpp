/*
 * Loads an HDF5 scene archive into an Archive, turning groups, attributes and datasets into
 * objects, properties and sample slots. ReadHdf5Archive rehearses the read in a child process and
 * then runs ReadInProcess, which checks the version, fills the time samplings and hands the top
 * group to Hdf5Parser. The parser walks objects down to their compounds; each property's header is
 * decoded first, because its kind and sample counts decide what is read next. Time samplings have
 * to be complete before that walk, since headers are checked against them. Data the reader refuses
 * surfaces as Error.
 */
#include "platform/alembic/reader/hdf5_reader.h"

#include "Alembic/Util/Murmur3.h"

#include "platform/alembic/storage/Hdf5QuietErrors.h"

#include <hdf5.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

// The sanitizers' hook run at a report (libFuzzer writes its crash input there); absent elsewhere.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace abcread {

namespace {

// Size of kFileKinds and the bound header() applies before a code indexes that table. The header's
// code field is four bits wide, so 14 and 15 can occur in a file and have to be refused.
const int kNumPods = 14;
const int kStringPod = 12;
const int kWstringPod = 13;
const char kSignature[8] = {'\x89', 'H', 'D', 'F', '\r', '\n', '\x1a', '\n'};

// Owns one HDF5 id of whatever kind, as H5Idec_ref releases files, groups, types and spaces alike.
// A negative id throws from the constructor, so the destructor never runs for a failed open.
// Copying is deleted because two owners would drop the same reference twice.
class Hid {
public:
    explicit Hid(hid_t iId, const std::string& iWhat) : m_id(iId) {
        if (iId < 0)
            throw Error("HDF5 archive: could not open " + iWhat);
    }
    ~Hid() { H5Idec_ref(m_id); }
    Hid(const Hid&) = delete;
    Hid& operator=(const Hid&) = delete;
    operator hid_t() const { return m_id; }

private:
    hid_t m_id;
};

// The library answers a negative number on failure and 0 for absence; both count as "not there".
bool hasAttribute(hid_t iLoc, const std::string& iName) {
    return H5Aexists(iLoc, iName.c_str()) > 0;
}

bool hasLink(hid_t iLoc, const std::string& iName) {
    return H5Lexists(iLoc, iName.c_str(), H5P_DEFAULT) > 0;
}

// The raw bytes of an attribute or a dataset, in its own file type.
std::vector<uint8_t> attributeBytes(hid_t iLoc, const std::string& iName) {
    Hid attr(H5Aopen(iLoc, iName.c_str(), H5P_DEFAULT), "attribute " + iName);
    Hid type(H5Aget_type(attr), "type of " + iName);
    Hid space(H5Aget_space(attr), "shape of " + iName);
    const hssize_t n = H5Sget_simple_extent_npoints(space);
    const size_t size = H5Tget_size(type);
    // A damaged shape may claim far more than the file stores: nothing is allocated beyond that.
    if (n < 0 || size == 0 || static_cast<uint64_t>(n) > H5Aget_storage_size(attr) / size)
        throw Error("HDF5 archive: attribute " + iName + " has an invalid size");
    // The check above divides the storage size instead of multiplying n, so this product can
    // neither overflow nor exceed what is stored. An attribute without elements gives an empty
    // vector and is not read.
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * size);
    if (!bytes.empty() && H5Aread(attr, type, bytes.data()) < 0)
        throw Error("HDF5 archive: could not read attribute " + iName);
    return bytes;
}

// Unlike attributeBytes, lets the library convert the stored numbers to iMemType. T must have the
// size of iMemType, because H5Aread writes that many bytes for each element into the vector.
template <class T>
std::vector<T> attributeValues(hid_t iLoc, const std::string& iName, hid_t iMemType) {
    Hid attr(H5Aopen(iLoc, iName.c_str(), H5P_DEFAULT), "attribute " + iName);
    Hid space(H5Aget_space(attr), "shape of " + iName);
    Hid type(H5Aget_type(attr), "type of " + iName);
    const hssize_t n = H5Sget_simple_extent_npoints(space);
    const size_t stored = H5Tget_size(type);
    // The storage check alone does not bound the memory used: one-byte numbers read as double take
    // eight times their stored size. Hence the further cap of 1 << 24 elements.
    if (n < 0 || n > (1 << 24) || stored == 0 ||
        static_cast<uint64_t>(n) > H5Aget_storage_size(attr) / stored)
        throw Error("HDF5 archive: attribute " + iName + " has an invalid size");
    std::vector<T> values(static_cast<size_t>(n));
    if (!values.empty() && H5Aread(attr, iMemType, values.data()) < 0)
        throw Error("HDF5 archive: attribute " + iName + " does not hold numbers");
    return values;
}

std::string stringAttribute(hid_t iLoc, const std::string& iName) {
    Hid attr(H5Aopen(iLoc, iName.c_str(), H5P_DEFAULT), "attribute " + iName);
    Hid type(H5Aget_type(attr), "type of " + iName);
    if (H5Tget_class(type) != H5T_STRING)
        throw Error("HDF5 archive: attribute " + iName + " is not a string");
    // Opens the attribute a second time by name; the class check above has to come first, since
    // attributeBytes accepts every type.
    const std::vector<uint8_t> bytes = attributeBytes(iLoc, iName);
    std::string text(bytes.begin(), bytes.end());
    if (!text.empty() && text.back() == '\0')
        text.pop_back(); // the one-byte form of the empty string
    return text;
}

// Link or attribute names of a group in creation order (name order for files without it).
std::vector<std::string> names(hid_t iGroup, bool iAttributes) {
    std::vector<std::string> out;
    // Clears the list at its start, so names gathered by a failed pass do not appear twice when
    // the second index is tried. The callbacks capture nothing, as the C interface needs plain
    // function pointers; the vector reaches them through the data pointer. Returning 0 continues
    // the iteration.
    auto collect = [&](H5_index_t iIndex) {
        out.clear();
        hsize_t at = 0;
        if (iAttributes) {
            auto cb = [](hid_t, const char* name, const H5A_info_t*, void* data) -> herr_t {
                static_cast<std::vector<std::string>*>(data)->push_back(name);
                return 0;
            };
            return H5Aiterate2(iGroup, iIndex, H5_ITER_INC, &at, cb, &out) >= 0;
        }
        auto cb = [](hid_t, const char* name, const H5L_info_t*, void* data) -> herr_t {
            static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        };
        return H5Literate(iGroup, iIndex, H5_ITER_INC, &at, cb, &out) >= 0;
    };
    if (!collect(H5_INDEX_CRT_ORDER) && !collect(H5_INDEX_NAME))
        throw Error("HDF5 archive: could not list a group");
    return out;
}

// Reads exactly 16 bytes, high half of each byte first, so 0xA3 becomes "a3" and the result has 32
// digits.
std::string digestHex(const uint8_t* p) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// The class, size and signedness a sample of the plain data type is stored with. Strings are
// 8-bit integers (one text of a scalar: a C string), wide strings 32-bit integers.
struct FileKind {
    H5T_class_t typeClass;
    size_t size;
    // Compared for integers only; the value in the floating-point rows has no effect.
    bool isSigned;
};

// By plain data type code: bool, u8, i8, u16, i16, u32, i32, u64, i64, f16, f32, f64, string, wstring.
const FileKind kFileKinds[kNumPods] = {
    {H5T_INTEGER, 1, false}, {H5T_INTEGER, 1, false}, {H5T_INTEGER, 1, true}, {H5T_INTEGER, 2, false},
    {H5T_INTEGER, 2, true},  {H5T_INTEGER, 4, false}, {H5T_INTEGER, 4, true}, {H5T_INTEGER, 8, false},
    {H5T_INTEGER, 8, true},  {H5T_FLOAT, 2, true},    {H5T_FLOAT, 4, true},   {H5T_FLOAT, 8, true},
    {H5T_INTEGER, 1, true},  {H5T_INTEGER, 4, true},
};

// Throws "File DataType clash for <what>" when the stored type is not the property's.
void checkFileType(hid_t iType, const FileKind& iKind, const std::string& iWhat) {
    const H5T_class_t typeClass = H5Tget_class(iType);
    // The size must match exactly and only little-endian data passes, since the bytes are later
    // read in the file's own type, without conversion.
    bool same = typeClass == iKind.typeClass && H5Tget_size(iType) == iKind.size &&
                H5Tget_order(iType) == H5T_ORDER_LE;
    if (same && typeClass == H5T_INTEGER)
        same = (H5Tget_sign(iType) == H5T_SGN_2) == iKind.isSigned;
    if (!same)
        throw Error("File DataType clash for " + iWhat);
}

// Fills the Property and Object passed to each method. The archive reference serves header(),
// which checks time sampling indices against the list loaded earlier.
struct Hdf5Parser {
    Archive& archive;

    // Builds a slot from an attribute. The key is computed here, whereas arraySlot reads a stored
    // one, and dataOffset stays 0, which keeps scalars out of collectBlocks.
    Slot scalarSlot(const Property& p, hid_t iLoc, const std::string& iName) {
        Slot s;
        {
            Hid attr(H5Aopen(iLoc, iName.c_str(), H5P_DEFAULT), "attribute " + iName);
            Hid type(H5Aget_type(attr), "type of " + iName);
            // Strings have two stored forms: a single text must be an HDF5 string, while an extent
            // above 1 must be an integer array. All other types go through the exact check of
            // checkFileType.
            if (p.pod == kStringPod && p.extent == 1) {
                if (H5Tget_class(type) != H5T_STRING)
                    throw Error("Invalid datatype for string scalar attribute: " + iName);
            } else if (p.pod == kStringPod) {
                if (H5Tget_class(type) != H5T_INTEGER)
                    throw Error("Invalid datatype for stringT");
            } else {
                checkFileType(type, kFileKinds[p.pod], "scalar attribute: " + iName);
            }
        }
        std::vector<uint8_t> bytes = attributeBytes(iLoc, iName);
        // Has to precede the hashing, so that the NUL is part of the key: "abc" stored as three
        // bytes is hashed as four. Data already ending in NUL gets no second one.
        if (p.pod == kStringPod && (bytes.empty() || bytes.back() != 0))
            bytes.push_back(0); // stored without the final NUL, except the empty string
        s.bytes = bytes;
        // For wide strings the length given to the hash is the number of 4-byte characters, not of
        // bytes: 12 bytes give 3. Changing this changes the keys.
        const size_t keyed = p.pod == kWstringPod ? bytes.size() / 4 : bytes.size();
        s.key = Alembic::Util::MurmurHash3_x64_128(bytes.data(), keyed).str();
        return s;
    }

    Slot arraySlot(const Property& p, hid_t iLoc, const std::string& iName) {
        Slot s;
        Hid set(H5Dopen2(iLoc, iName.c_str(), H5P_DEFAULT), "dataset " + iName);
        H5O_info_t info;
        // The address of the dataset's object header identifies the block; links to one dataset
        // share it and later collapse to one entry in sampleBlocks. A failed query is no error and
        // leaves 0.
        if (H5Oget_info2(set, &info, H5O_INFO_BASIC) >= 0)
            s.dataOffset = info.addr;
        Hid type(H5Dget_type(set), "type of " + iName);
        checkFileType(type, kFileKinds[p.pod], "array dataset: " + iName);
        Hid space(H5Dget_space(set), "shape of " + iName);
        const size_t size = H5Tget_size(type);
        const hssize_t n =
            H5Sget_simple_extent_type(space) == H5S_NULL ? 0 : H5Sget_simple_extent_npoints(space);
        // The writer stores every sample whole and uncompressed: a shape larger than the storage behind
        // it is damage, and nothing is allocated for it.
        if (n < 0 || size == 0 || static_cast<uint64_t>(n) > H5Dget_storage_size(set) / size)
            throw Error("HDF5 archive: dataset " + iName + " has an invalid size");
        s.bytes.resize(static_cast<size_t>(n) * size);
        if (n > 0 && H5Dread(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, s.bytes.data()) < 0)
            throw Error("HDF5 archive: could not read dataset " + iName);
        // The key is an attribute of the dataset itself and is taken as stored, not recomputed
        // from the bytes.
        const std::vector<uint8_t> key = attributeBytes(set, "key");
        if (key.size() != 16)
            throw Error("HDF5 archive: dataset " + iName + " has a key of " + std::to_string(key.size()) +
                        " bytes");
        s.key = digestHex(key.data());
        // Empty data has a dataset address too; resetting it keeps the meaning of 0 in Slot and
        // lets collectBlocks skip it.
        if (n == 0)
            s.dataOffset = 0;
        // The dimensions sit beside the dataset in its group, not on it: sample "0003" has them in
        // "0003.dims".
        if (hasAttribute(iLoc, iName + ".dims")) {
            s.hasDims = true;
            for (uint32_t d : attributeValues<uint32_t>(iLoc, iName + ".dims", H5T_NATIVE_UINT32))
                s.dims.push_back(d);
        }
        return s;
    }

    // Needs a decoded header. The first sample lies in the property's own group as "<name>.smp0",
    // the later ones in the subgroup "<name>.smpi", and slots are appended in that order.
    void samples(Property& p, hid_t iGroup) {
        const std::string first = p.name + ".smp0";
        const bool array = p.kind == Kind::Array;
        const bool stored = array ? hasLink(iGroup, first) : hasAttribute(iGroup, first);
        // A header count of 0 or 1 does not settle whether a sample exists, as header() also
        // answers 1 when no count is stored. The presence of the first sample decides.
        if (p.numSamples <= 1)
            p.numSamples = stored ? 1 : 0;
        if (p.numSamples == 0)
            return;
        if (!stored)
            throw Error("HDF5 archive: property " + p.name + " lacks its first sample");
        p.slots.push_back(array ? arraySlot(p, iGroup, first) : scalarSlot(p, iGroup, first));
        // Both indices 0 mean that the value never changes, so one slot stands for all samples.
        if (p.firstChanged == 0 && p.lastChanged == 0)
            return;
        Hid later(H5Gopen2(iGroup, (p.name + ".smpi").c_str(), H5P_DEFAULT), "samples of " + p.name);
        // Only the changed range is stored. With firstChanged 2 and lastChanged 4 the names are
        // "0002", "0003" and "0004", which gives four slots together with the first sample.
        for (uint64_t i = p.firstChanged; i <= p.lastChanged; ++i) {
            char name[24];
            std::snprintf(name, sizeof(name), "%04llu", static_cast<unsigned long long>(i));
            p.slots.push_back(array ? arraySlot(p, later, name) : scalarSlot(p, later, name));
        }
    }

    // Decodes the info word: bits 0-1 kind, 2-5 data type, 6 time sampling index present, 7 all
    // samples changed, 8-15 extent. For the words 0x3EA, 24, 1 this gives an array of type 10
    // (f32) with extent 3, time sampling 1, 24 samples, and changes from 1 to 23.
    void header(Property& p, const std::vector<uint32_t>& iInfo) {
        if (iInfo.empty() || iInfo.size() > 5)
            throw Error("HDF5 archive: property " + p.name + " has " + std::to_string(iInfo.size()) +
                        " header words");
        const uint32_t info = iInfo[0];
        const int type = info & 3;
        if (type == 0) {
            p.kind = Kind::Compound;
            return;
        }
        p.kind = type == 1 ? Kind::Scalar : Kind::Array;
        // Kinds 1 and 3 set this; kind 3 is thus an array that is marked scalar-like.
        p.scalarLike = (type & 1) != 0;
        p.pod = (info >> 2) & 0xF;
        if (p.pod >= kNumPods)
            throw Error("Read invalid POD type " + std::to_string(p.pod));
        p.extent = (info >> 8) & 0xFF;
        if (p.extent == 0)
            throw Error("HDF5 archive: property " + p.name + " has extent 0");
        // The time sampling index is the last word when present. Once it is removed, the number of
        // words left tells the form: none, a count, or a count with the first and last changed
        // index.
        std::vector<uint32_t> rest(iInfo.begin() + 1, iInfo.end());
        if (info & 0x40) {
            if (rest.empty())
                throw Error("HDF5 archive: property " + p.name + " lacks its time sampling index");
            p.timeSamplingIndex = rest.back();
            rest.pop_back();
        }
        // Two words would be a count with half a changed range, which has no meaning.
        if (rest.size() == 2 || rest.size() > 3)
            throw Error("HDF5 archive: property " + p.name + " has an invalid header");
        p.numSamples = rest.empty() ? 1 : rest[0];
        if (rest.size() == 3) {
            p.firstChanged = rest[1];
            p.lastChanged = rest[2];
        } else if (info & 0x80) {
            p.firstChanged = 1;
            p.lastChanged = p.numSamples - 1;
        }
        if (p.timeSamplingIndex >= archive.timeSamplings.size())
            throw Error("Property " + p.name + " uses time sampling " + std::to_string(p.timeSamplingIndex) +
                        " of " + std::to_string(archive.timeSamplings.size()));
        // With a stored count, the range must be 0 and 0 or satisfy 1 <= first <= last < count;
        // for 5 samples, 2 to 4 passes and 2 to 5 does not. A count of 0 with bit 7 set wraps
        // lastChanged to a huge value, which is refused here as well.
        const uint64_t n = p.numSamples, f = p.firstChanged, l = p.lastChanged;
        if (rest.size() > 0 && !(f == 0 && l == 0) && !(f >= 1 && f <= l && l < n))
            throw Error("Property " + p.name + " has inconsistent changed indices");
    }

    // Finds properties by their "<name>.info" attributes, so their order is that of names(). The
    // depth limit also ends the recursion when links in a damaged file lead back to an enclosing
    // group.
    void compound(Property& p, hid_t iGroup, int iDepth) {
        if (iDepth > 512)
            throw Error("Properties nested too deeply");
        for (const std::string& attr : names(iGroup, true)) {
            // The size test also passes over a bare ".info", which would give a property without a
            // name.
            if (attr.size() <= 5 || attr.compare(attr.size() - 5, 5, ".info") != 0)
                continue;
            Property child;
            child.name = attr.substr(0, attr.size() - 5);
            header(child, attributeValues<uint32_t>(iGroup, attr, H5T_NATIVE_UINT32));
            if (hasAttribute(iGroup, child.name + ".meta"))
                child.metaData = stringAttribute(iGroup, child.name + ".meta");
            child.metaDataMap = ParseMetaData(child.metaData);
            // A nested compound has a subgroup of its own name, while scalars and arrays keep
            // their data in the current group.
            if (child.kind == Kind::Compound) {
                Hid sub(H5Gopen2(iGroup, child.name.c_str(), H5P_DEFAULT), "compound " + child.name);
                compound(child, sub, iDepth + 1);
            } else {
                samples(child, iGroup);
            }
            p.children.push_back(std::move(child));
        }
    }

    // The link ".prop" holds the properties and every other link is taken as a child object.
    // Property nesting counts on from the object's depth, so both share the limit of 512.
    void object(Object& o, hid_t iGroup, int iDepth) {
        if (iDepth > 512)
            throw Error("Objects nested too deeply");
        if (hasAttribute(iGroup, ".prop.meta"))
            o.metaData = stringAttribute(iGroup, ".prop.meta");
        o.metaDataMap = ParseMetaData(o.metaData);
        for (const std::string& link : names(iGroup, false)) {
            if (link == ".prop") {
                Hid props(H5Gopen2(iGroup, ".prop", H5P_DEFAULT), "properties of " + o.fullName);
                compound(o.properties, props, iDepth + 1);
                continue;
            }
            Object child;
            child.name = link;
            // The top's "/" is dropped before joining, giving "/a" and then "/a/b" instead of
            // "//a".
            child.fullName = (o.fullName == "/" ? "" : o.fullName) + "/" + link;
            Hid group(H5Gopen2(iGroup, link.c_str(), H5P_DEFAULT), "object " + child.fullName);
            object(child, group, iDepth + 1);
            o.children.push_back(std::move(child));
        }
    }

    void collectBlocks(const Property& p, std::vector<uint64_t>& oBlocks) {
        for (const Slot& s : p.slots)
            if (s.dataOffset != 0)
                oBlocks.push_back(s.dataOffset);
        for (const Property& c : p.children)
            collectBlocks(c, oBlocks);
    }
    // Visits properties before children and may add an offset repeatedly; the caller removes
    // duplicates.
    void collectBlocks(const Object& o, std::vector<uint64_t>& oBlocks) {
        collectBlocks(o.properties, oBlocks);
        for (const Object& c : o.children)
            collectBlocks(c, oBlocks);
    }
};

} // namespace

// Answers false, without throwing, for a file that cannot be opened or has fewer than eight bytes.
bool IsHdf5File(const std::string& iFileName) {
    std::ifstream in(iFileName, std::ios::binary);
    char head[8] = {};
    in.read(head, 8);
    return in.gcount() == 8 && std::memcmp(head, kSignature, 8) == 0;
}

namespace {

void ReadInProcess(const std::string& iFileName, Archive& oArchive) {
    Alembic::Storage::Hdf5QuietErrors quiet;
    // A damaged file can leave objects open inside the library on its error paths; closing the file
    // closes them too, so that nothing of it outlives the read.
    Hid access(H5Pcreate(H5P_FILE_ACCESS), "file access properties");
    H5Pset_fclose_degree(access, H5F_CLOSE_STRONG);
    // Opened before the ids of everything inside it, so those are released first and the strong
    // close comes after them.
    Hid file(H5Fopen(iFileName.c_str(), H5F_ACC_RDONLY, access), "the file " + iFileName);
    Hid root(H5Gopen2(file, "/", H5P_DEFAULT), "the root group");
    if (!hasAttribute(root, "abc_version"))
        throw Error("HDF5 file without abc_version: not a complete archive");
    const std::vector<int32_t> version = attributeValues<int32_t>(root, "abc_version", H5T_NATIVE_INT32);
    if (version.size() != 1 || version[0] != -8)
        throw Error("Unsupported HDF5 archive version");
    oArchive.fileVersion = version[0];
    // Stays in place unless the file holds exactly one release number.
    oArchive.libraryVersion = 9999;
    if (hasAttribute(root, "abc_release_version")) {
        const std::vector<int32_t> release =
            attributeValues<int32_t>(root, "abc_release_version", H5T_NATIVE_INT32);
        if (release.size() == 1)
            oArchive.libraryVersion = release[0];
    }
    const std::vector<int64_t> maxSamples =
        attributeValues<int64_t>(root, "abc_max_samples", H5T_NATIVE_INT64);
    // Runs at least once, because index 0 exists even when the stored list is empty. Its single
    // time 0.0 and cycle length 1.0 are fixed here; only later indices read attributes, starting
    // with "1.time".
    for (size_t i = 0; i < std::max<size_t>(maxSamples.size(), 1); ++i) {
        TimeSampling ts;
        ts.maxSamples = i < maxSamples.size() ? static_cast<uint32_t>(maxSamples[i]) : 0;
        ts.timePerCycle = 1.0;
        ts.storedTimes = {0.0};
        if (i > 0) {
            const std::string prefix = std::to_string(i);
            ts.storedTimes = attributeValues<double>(root, prefix + ".time", H5T_NATIVE_DOUBLE);
            if (ts.storedTimes.empty())
                throw Error("Time sampling " + prefix + " has no stored times");
            if (hasAttribute(root, prefix + ".ttpc"))
                ts.timePerCycle = attributeValues<double>(root, prefix + ".ttpc", H5T_NATIVE_DOUBLE).at(0);
            // Has to follow the ".ttpc" step, because this marker overrides any cycle length read
            // there. Other values of ".tspc" are ignored.
            if (hasAttribute(root, prefix + ".tspc") &&
                attributeValues<uint32_t>(root, prefix + ".tspc", H5T_NATIVE_UINT32).at(0) == 0xFFFFFFFFu)
                ts.timePerCycle = DBL_MAX / 32.0;
        }
        oArchive.timeSamplings.push_back(std::move(ts));
    }

    Hid top(H5Gopen2(root, "ABC", H5P_DEFAULT), "the top object");
    oArchive.top.name = "ABC";
    // object() compares against this "/" when it builds the children's paths.
    oArchive.top.fullName = "/";
    Hdf5Parser parser{oArchive};
    parser.object(oArchive.top, top, 0);
    oArchive.metaData = oArchive.top.metaData;
    oArchive.metaDataMap = oArchive.top.metaDataMap;
    parser.collectBlocks(oArchive.top, oArchive.sampleBlocks);
    // unique drops only neighbouring duplicates, so the sort is required: 80, 40, 80 becomes 40,
    // 80.
    std::sort(oArchive.sampleBlocks.begin(), oArchive.sampleBlocks.end());
    oArchive.sampleBlocks.erase(std::unique(oArchive.sampleBlocks.begin(), oArchive.sampleBlocks.end()),
                                oArchive.sampleBlocks.end());
}

} // namespace

// The HDF5 library trusts the file: a damaged one can make it read or write past its buffers. The file
// is read first in a child process; only one the child read through, or refused with an error, is read
// here, since the reading goes the same way each time.
void ReadHdf5Archive(const std::string& iFileName, Archive& oArchive) {
    // Empties the stdio buffers before the fork, so that the child does not inherit pending output
    // and write it a second time.
    std::fflush(nullptr);
    // The child fills its own copy of oArchive, which vanishes with it; only the exit status comes
    // back.
    const pid_t child = ::fork();
    if (child == 0) {
        // A crash ends the child alone, and a sanitizer's report in it is its own, not the process's.
        for (const int crash : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGXCPU})
            ::signal(crash, SIG_DFL);
        if (__sanitizer_set_death_callback)
            __sanitizer_set_death_callback(nullptr);
        // A file that makes the library loop ends the child with SIGXCPU after 60 seconds of
        // processor time, with the hard limit one second later. Time spent waiting does not count.
        const rlimit cpu{60, 61};
        ::setrlimit(RLIMIT_CPU, &cpu);
        // Remains 2 for exceptions other than Error, which the parent treats like a crash. Leaving
        // through _exit skips the exit handlers inherited from the parent.
        int code = 2;
        try {
            ReadInProcess(iFileName, oArchive);
            code = 0;
        } catch (const Error&) {
            code = 3; // not 1, the code a sanitizer ends a process with after its report
        } catch (...) {
        }
        ::_exit(code);
    }
    // Meaningful only once the child is reaped, so a wait interrupted by a signal is repeated.
    int status = 0;
    pid_t reaped = -1;
    if (child > 0)
        do
            reaped = ::waitpid(child, &status, 0);
        while (reaped < 0 && errno == EINTR);
    // Codes 0 and 3 go on to the read below; another code or death by a signal is refused.
    if (reaped != child || !WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3))
        throw Error("The HDF5 library fails on the file " + iFileName);
    // After code 3 this read is expected to throw the same Error again, which is how its text
    // reaches the caller: an exit status cannot carry it.
    ReadInProcess(iFileName, oArchive);
}

} // namespace abcread
