/*
 * Stores an archive tree in an HDF5 file that is held in memory until it closes. The constructor
 * opens the disk file and the memory file together; the callbacks for new objects, properties and
 * samples then add groups, attributes and datasets, finding their place through groupOf and
 * sampleLocation. The group handles they open gather in m_open. finishFile writes the property
 * headers, time samplings and version, closes the groups and copies the image to disk, while
 * abandonFile releases the same handles after a failure. Both reset m_file and m_fd to -1, so a
 * handle already given up is not closed again.
 */
#include "Alembic/AbcCoreHDF5/Hdf5Archive.h"

#include "platform/alembic/storage/Hdf5QuietErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Alembic::AbcCoreHDF5 {

using namespace Alembic::Util;

namespace {

const int32_t kFormatVersion = -8;

// Kept by objects and compound properties; a group of -1 means it is not made yet, which groupOf
// tests.
struct GroupData : StorageData {
    hid_t group = -1;
};

// Kept by scalar and array properties. storeChange fills the field for the property's kind, and
// storeRepeat reads it back.
struct SampledData : StorageData {
    hid_t sampleGroup = -1;  // "<name>.smpi", made at the second stored sample
    std::string prevBytes;   // scalars: the last change, copied for repeats
    std::string prevDataset; // arrays: the last change's dataset, linked for repeats
};

// The cast is unchecked, so the caller must know the record's kind: GroupData for objects and
// compounds, SampledData for scalars and arrays.
template <class T>
T& dataOf(Handled& iRec) {
    return static_cast<T&>(*iRec.storage);
}

// Pads to at least four digits: 12 gives "0012", while 12345 keeps its five.
std::string sampleName(uint64_t iIndex) {
    char text[24];
    std::snprintf(text, sizeof(text), "%04llu", static_cast<unsigned long long>(iIndex));
    return text;
}

// The file type of a plain data type; strings are handled apart.
hid_t fileType(PlainOldDataType iPod) {
    switch (iPod) {
    case kBooleanPOD: {
        hid_t t = H5Tcopy(H5T_STD_U8LE);
        // One significant bit in a byte makes the declared type differ from that of kUint8POD.
        H5Tset_precision(t, 1);
        return t;
    }
    case kUint8POD:
        return H5Tcopy(H5T_STD_U8LE);
    case kInt8POD:
        return H5Tcopy(H5T_STD_I8LE);
    case kUint16POD:
        return H5Tcopy(H5T_STD_U16LE);
    case kInt16POD:
        return H5Tcopy(H5T_STD_I16LE);
    case kUint32POD:
        return H5Tcopy(H5T_STD_U32LE);
    case kInt32POD:
        return H5Tcopy(H5T_STD_I32LE);
    case kUint64POD:
        return H5Tcopy(H5T_STD_U64LE);
    case kInt64POD:
        return H5Tcopy(H5T_STD_I64LE);
    case kFloat16POD: {
        // The half layout as the library declares it: the fields of a half on a copy of the
        // 32-bit float, whose exponent bias it keeps. Readers compare the declared type.
        hid_t t = H5Tcopy(H5T_IEEE_F32LE);
        // Sign at bit 15, five exponent bits from bit 10, ten mantissa bits from bit 0. The fields
        // move before the size shrinks, because HDF5 refuses a size that its current fields do not
        // fit.
        H5Tset_fields(t, 15, 10, 5, 0, 10);
        H5Tset_size(t, 2);
        return t;
    }
    case kFloat32POD:
        return H5Tcopy(H5T_IEEE_F32LE);
    case kFloat64POD:
        return H5Tcopy(H5T_IEEE_F64LE);
    // The characters of the texts, one byte each, not whole strings.
    case kStringPOD:
        return H5Tcopy(H5T_STD_I8LE);
    // Wide strings end up here: their code units are stored as 32-bit integers, which is why
    // writeScalar divides their bytes by 4.
    default:
        return H5Tcopy(H5T_STD_I32LE);
    }
}

// Closes an HDF5 handle of any kind when it goes out of scope.
class Hid {
public:
    explicit Hid(hid_t iId) : m_id(iId) {}
    ~Hid() {
        // A failed HDF5 call returns a negative id, which holds nothing to release.
        if (m_id >= 0)
            H5Idec_ref(m_id);
    }
    // A copy would drop the same reference twice.
    Hid(const Hid&) = delete;
    Hid& operator=(const Hid&) = delete;
    operator hid_t() const { return m_id; }

private:
    hid_t m_id;
};

} // namespace

Hdf5Archive::Hdf5Archive(const std::string& iFileName, const AbcA::MetaData& iMetaData)
    : ArchiveTree(iMetaData), m_fileName(iFileName) {
    Alembic::Storage::Hdf5QuietErrors quiet;
    Hid fcpl(H5Pcreate(H5P_FILE_CREATE));
    // With creation order tracked and indexed, links and attributes can be listed in the order
    // they were written, not just by name.
    H5Pset_link_creation_order(fcpl, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED);
    H5Pset_attr_creation_order(fcpl, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED);
    // The file is made in memory and written out whole when the archive closes, with every write
    // checked: the library cannot close a file on disk whose flush failed, and gives up at exit.
    m_fd = ::open(iFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        ABCA_THROW("Could not open file: " + iFileName);
    Hid fapl(H5Pcreate(H5P_FILE_ACCESS));
    // Memory grows in steps of 1 MiB. The final 0 turns the backing store off, so HDF5 itself
    // writes nothing to disk.
    H5Pset_fapl_core(fapl, size_t(1) << 20, 0);
    m_file = H5Fcreate(iFileName.c_str(), H5F_ACC_TRUNC, fcpl, fapl);
    // The destructor does not run for a constructor that throws, so the descriptor has to be
    // closed here.
    if (m_file < 0) {
        ::close(m_fd);
        m_fd = -1;
        ABCA_THROW("Could not open file: " + iFileName);
    }
    try {
        top().storage = std::make_unique<GroupData>();
        dataOf<GroupData>(top()).group = createGroup(m_file, "ABC");
    } catch (...) {
        // Again no destructor will run, so the files opened above are released by hand before the
        // error goes on.
        abandonFile();
        throw;
    }
}

// Hands the result back so that a call can be wrapped in place. HDF5 reports failure as a negative
// value, for ids, statuses and sizes alike.
hid_t Hdf5Archive::check(hid_t iResult, const std::string& iWhat) const {
    if (iResult < 0)
        ABCA_THROW("Error writing to file: " + m_fileName + " (HDF5 could not " + iWhat + ")");
    return iResult;
}

// The group's handle belongs to m_open and stays open until the archive closes; callers keep the
// id but must not close it.
hid_t Hdf5Archive::createGroup(hid_t iParent, const std::string& iName) {
    Hid gcpl(H5Pcreate(H5P_GROUP_CREATE));
    H5Pset_link_creation_order(gcpl, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED);
    H5Pset_attr_creation_order(gcpl, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED);
    const hid_t group = check(H5Gcreate2(iParent, iName.c_str(), H5P_DEFAULT, gcpl, H5P_DEFAULT),
                              "create the group " + iName);
    m_open.push_back(group);
    return group;
}

hid_t Hdf5Archive::objectGroup(ObjectRec& iObject) {
    return dataOf<GroupData>(iObject).group;
}

// Needs the parent's group to exist already. The top object has no parent and gets its group in
// the constructor instead.
void Hdf5Archive::objectCreated(ObjectRec& iObject) {
    Alembic::Storage::Hdf5QuietErrors quiet;
    iObject.storage = std::make_unique<GroupData>();
    dataOf<GroupData>(iObject).group = createGroup(objectGroup(*iObject.parent), iObject.header.getName());
}

// Makes the compound's group on first use and returns the same one afterwards. The recursion makes
// missing parents first, up to the object's ".prop" group, so it can be called at any depth.
hid_t Hdf5Archive::groupOf(PropRec& iCompound) {
    // An object's top compound may arrive without storage, as it is not a property that someone
    // created by name.
    if (!iCompound.storage)
        iCompound.storage = std::make_unique<GroupData>();
    GroupData& data = dataOf<GroupData>(iCompound);
    if (data.group < 0) {
        // An object's top compound is ".prop", made for its first property.
        data.group = iCompound.parent ? createGroup(groupOf(*iCompound.parent), iCompound.header.getName())
                                      : createGroup(objectGroup(*iCompound.object), ".prop");
    }
    return data.group;
}

// A compound gets its group at once, so it exists in the file even if it stays empty. A scalar or
// array gets no group of its own here.
void Hdf5Archive::propertyCreated(PropRec& iProp) {
    Alembic::Storage::Hdf5QuietErrors quiet;
    if (iProp.header.isCompound()) {
        groupOf(iProp);
    } else {
        iProp.storage = std::make_unique<SampledData>();
        // Called for its effect alone: the parent's group is made now, even if no sample ever
        // follows.
        groupOf(*iProp.parent);
    }
}

// For a property "P", sample 0 is "P.smp0" in the compound's group and sample 12 is "0012" in the
// group "P.smpi". That second group is made only when a sample past the first is stored.
std::pair<hid_t, std::string> Hdf5Archive::sampleLocation(PropRec& iProp, uint64_t iIndex) {
    const std::string& name = iProp.header.getName();
    if (iIndex == 0)
        return {groupOf(*iProp.parent), name + ".smp0"};
    SampledData& data = dataOf<SampledData>(iProp);
    if (data.sampleGroup < 0)
        data.sampleGroup = createGroup(groupOf(*iProp.parent), name + ".smpi");
    return {data.sampleGroup, sampleName(iIndex)};
}

// An empty shape gives a single value, otherwise one entry per dimension. The same type describes
// file and memory, so HDF5 converts nothing and iData must already have that type's layout.
// Creating a name that iLoc already has fails and throws.
void Hdf5Archive::writeAttribute(hid_t iLoc, const std::string& iName, hid_t iType,
                                 const std::vector<hsize_t>& iShape, const void* iData) {
    Hid space(iShape.empty() ? H5Screate(H5S_SCALAR)
                             : H5Screate_simple(static_cast<int>(iShape.size()), iShape.data(), nullptr));
    Hid attr(check(H5Acreate2(iLoc, iName.c_str(), iType, space, H5P_DEFAULT, H5P_DEFAULT),
                   "create the attribute " + iName));
    check(H5Awrite(attr, iType, iData), "write the attribute " + iName);
}

void Hdf5Archive::writeString(hid_t iLoc, const std::string& iName, const std::string& iText) {
    Hid type(H5Tcopy(H5T_C_S1));
    // The string type is exactly as long as the text, so "abc" takes 3 bytes and no terminator.
    // HDF5 has no strings of size 0, so an empty text is stored as one NUL.
    H5Tset_size(type, std::max<size_t>(iText.size(), 1));
    const std::string padded = iText.empty() ? std::string(1, '\0') : iText;
    writeAttribute(iLoc, iName, type, {}, padded.data());
}

// Takes the sample's flattened bytes, in which texts end with a NUL, and picks one of three
// layouts by type and extent.
void Hdf5Archive::writeScalar(PropRec& iProp, hid_t iLoc, const std::string& iName,
                              const std::string& iBytes) {
    const AbcA::DataType& dt = iProp.header.getDataType();
    // At least the closing NUL must be present, since the size less one is taken as the text's
    // length.
    if (dt.getPod() == kStringPOD && dt.getExtent() == 1) {
        // One text without its final NUL, as the library stores it.
        writeString(iLoc, iName, iBytes.substr(0, iBytes.size() - 1));
        return;
    }
    if (dt.getPod() == kStringPOD) {
        // Several texts: their characters as 8-bit integers, each text followed by its NUL.
        Hid type(H5Tcopy(H5T_STD_I8LE));
        writeAttribute(iLoc, iName, type, {iBytes.size()}, iBytes.data());
        return;
    }
    Hid type(fileType(dt.getPod()));
    // Wide text is counted in 4-byte units, so 12 bytes give 3; other types have one element per
    // extent.
    const size_t count = dt.getPod() == kWstringPOD ? iBytes.size() / 4 : dt.getExtent();
    // A lone value gets a scalar space, while a float triple gets the shape {3}.
    const std::vector<hsize_t> shape = count == 1 ? std::vector<hsize_t>{} : std::vector<hsize_t>{count};
    writeAttribute(iLoc, iName, type, shape, iBytes.data());
}

// Writes the shape beside the sample as "<name>.dims". Plain arrays of rank 0 or 1 go without, as
// the dataset's length gives their count; string datasets count characters, so the number of
// strings would be lost without it.
void Hdf5Archive::writeDims(PropRec& iProp, hid_t iLoc, const std::string& iName, const Dimensions& iDims) {
    const PlainOldDataType pod = iProp.header.getDataType().getPod();
    if (iDims.rank() <= 1 && pod != kStringPOD && pod != kWstringPOD)
        return;
    std::vector<uint32_t> dims(iDims.rank());
    for (size_t i = 0; i < dims.size(); ++i)
        dims[i] = static_cast<uint32_t>(iDims[i]);
    Hid type(H5Tcopy(H5T_STD_U32LE));
    writeAttribute(iLoc, iName + ".dims", type, {dims.size()}, dims.data());
}

// Writes content not seen before as a new dataset, and links content the archive already holds.
// Either way prevDataset ends up naming the dataset, which a later storeRepeat depends on.
void Hdf5Archive::writeArray(PropRec& iProp, hid_t iLoc, const std::string& iName,
                             const SampleContent& iContent) {
    SampledData& data = dataOf<SampledData>(iProp);
    const AbcA::DataType& dt = iProp.header.getDataType();
    // Type and extent belong to the key because a linked dataset brings its declared type along:
    // equal bytes of floats and integers need two datasets.
    const DatasetKey datasetKey{iContent.key, dt.getPod(), dt.getExtent()};
    auto found = m_datasets.find(datasetKey);
    if (found != m_datasets.end()) {
        // A hard link is a second name for the same dataset, so no data is copied.
        check(H5Lcreate_hard(m_file, found->second.c_str(), iLoc, iName.c_str(), H5P_DEFAULT, H5P_DEFAULT),
              "link the sample " + iName);
    } else {
        Hid type(fileType(dt.getPod()));
        // Counts stored elements, not points: four float triples are 48 bytes, which makes 12
        // elements of 4 bytes.
        const hsize_t count = iContent.numBytes / H5Tget_size(type);
        // Empty content becomes a dataset with a null space, and the write below is skipped.
        Hid space(count == 0 ? H5Screate(H5S_NULL) : H5Screate_simple(1, &count, nullptr));
        Hid set(check(H5Dcreate2(iLoc, iName.c_str(), type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                      "create the dataset " + iName));
        if (count > 0)
            check(H5Dwrite(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, iContent.bytes),
                  "write the dataset " + iName);
        uint8_t key[16];
        iContent.key.digest.toBytes(key);
        Hid keyType(H5Tcopy(H5T_STD_U8LE));
        // The content's 16-byte digest is kept on the dataset itself, so links to it share the
        // attribute.
        writeAttribute(set, "key", keyType, {16}, key);
        char path[1024];
        // Remembers the full path from the root, because later links are made relative to m_file.
        H5Iget_name(set, path, sizeof(path));
        found = m_datasets.emplace(datasetKey, path).first;
    }
    data.prevDataset = found->second;
    // The shape goes next to this sample's name and not onto the dataset, which several samples
    // can share.
    writeDims(iProp, iLoc, iName, iContent.dims);
}

void Hdf5Archive::storeChange(PropRec& iProp, uint64_t iIndex, const SampleContent& iContent) {
    Alembic::Storage::Hdf5QuietErrors quiet;
    const auto [loc, name] = sampleLocation(iProp, iIndex);
    if (iProp.header.isScalar()) {
        std::string& bytes = dataOf<SampledData>(iProp).prevBytes;
        // Copied because a repeat has to write the value again when the caller's buffer may be
        // gone.
        bytes.assign(static_cast<const char*>(iContent.bytes), iContent.numBytes);
        writeScalar(iProp, loc, name, bytes);
    } else {
        writeArray(iProp, loc, name, iContent);
    }
}

// Must follow a storeChange on the same property, which leaves the bytes or the dataset path used
// here.
void Hdf5Archive::storeRepeat(PropRec& iProp, uint64_t iIndex) {
    Alembic::Storage::Hdf5QuietErrors quiet;
    const auto [loc, name] = sampleLocation(iProp, iIndex);
    SampledData& data = dataOf<SampledData>(iProp);
    // Attributes can not be hard-linked, so a repeated scalar is written out again in full.
    if (iProp.header.isScalar()) {
        writeScalar(iProp, loc, name, data.prevBytes);
        return;
    }
    check(H5Lcreate_hard(m_file, data.prevDataset.c_str(), loc, name.c_str(), H5P_DEFAULT, H5P_DEFAULT),
          "link the sample " + name);
    // A repeat has the shape of the last change, which the record still holds.
    writeDims(iProp, loc, name, iProp.prevDims);
}

// Writes "<name>.info" and, if there is any, "<name>.meta" for the children onto the compound's
// group, then descends into child compounds. It waits for the close because sample counts and
// change ranges are final only then.
void Hdf5Archive::finishCompound(PropRec& iCompound) {
    for (size_t i : CloseOrder(iCompound.children)) {
        PropRec& p = *iCompound.children[i];
        const hid_t group = groupOf(iCompound);
        const std::string& name = p.header.getName();
        // A compound is described by this single zero word.
        std::vector<uint32_t> info{0};
        if (!p.header.isCompound()) {
            const uint64_t n = p.numSamples, f = p.firstChanged, l = p.lastChanged;
            // The low two bits tell scalar (1), array (2) and array with one point per sample (3)
            // apart; the pod number starts at bit 2 and the extent at bit 8. An array with pod
            // number 10 and extent 3 gives 2 + 40 + 768 = 810.
            info[0] = (p.header.isScalar() ? 1u : (p.scalarLike ? 3u : 2u)) |
                      static_cast<uint32_t>(p.header.getDataType().getPod()) << 2 |
                      static_cast<uint32_t>(p.header.getDataType().getExtent()) << 8;
            if (p.timeSamplingIndex != 0)
                info[0] |= 0x40;
            // Marks samples that change from index 1 through to the last, a range that needs no
            // numbers of its own.
            if (n > 1 && f == 1 && l == n - 1)
                info[0] |= 0x80;
            if (n > 1)
                info.push_back(static_cast<uint32_t>(n));
            // The range is spelled out only when it can not be told from the count. Ten samples
            // with f = 3 and l = 7 give {word, 10, 3, 7}; f = 1 and l = 9 give {word, 10} with
            // 0x80 set; ten equal samples give {word, 10} without it.
            if (f > 1 || (l != 0 && l != n - 1)) {
                info.push_back(static_cast<uint32_t>(f));
                info.push_back(static_cast<uint32_t>(l));
            }
            // Goes last, and bit 0x40 tells a reader that it is there.
            if (p.timeSamplingIndex != 0)
                info.push_back(p.timeSamplingIndex);
        }
        Hid type(H5Tcopy(H5T_STD_U32LE));
        writeAttribute(group, name + ".info", type, {info.size()}, info.data());
        const std::string md = p.header.getMetaData().serialize();
        if (!md.empty())
            writeString(group, name + ".meta", md);
        if (p.header.isCompound())
            finishCompound(p);
    }
}

// Completes the file in a fixed order: headers, time samplings, version, flush, closing the
// groups, memory image, disk. A failure at any step throws and leaves m_file or m_fd set if still
// open, for abandonFile to release.
void Hdf5Archive::finishFile() {
    Alembic::Storage::Hdf5QuietErrors quiet;
    // A lambda can not name itself, so it receives itself as the argument self in order to
    // recurse.
    auto finishObject = [&](auto&& self, ObjectRec& o) -> void {
        const uint32_t info = 0;
        Hid type(H5Tcopy(H5T_STD_U32LE));
        writeAttribute(objectGroup(o), ".prop.info", type, {1}, &info);
        const std::string md = o.header.getMetaData().serialize();
        if (!md.empty())
            writeString(objectGroup(o), ".prop.meta", md);
        if (!o.top.children.empty())
            finishCompound(o.top);
        for (size_t i : CloseOrder(o.children))
            self(self, *o.children[i]);
    };
    finishObject(finishObject, top());

    Hid root(check(H5Gopen2(m_file, "/", H5P_DEFAULT), "open the root group"));
    std::vector<int64_t> maxSamples;
    for (uint32_t i = 0; i < numTimeSamplings(); ++i)
        maxSamples.push_back(maxNumSamples(i));
    // Starts at 1 because index 0 is the default uniform sampling, which gets no attributes; its
    // sample count is still in abc_max_samples.
    for (uint32_t i = 1; i < numTimeSamplings(); ++i) {
        const AbcA::TimeSampling& ts = *timeSamplings()[i];
        const AbcA::TimeSamplingType& type = ts.getTimeSamplingType();
        const std::string prefix = std::to_string(i);
        Hid f64(H5Tcopy(H5T_IEEE_F64LE)), u32(H5Tcopy(H5T_STD_U32LE));
        writeAttribute(root, prefix + ".time", f64, {ts.getNumStoredTimes()}, ts.getStoredTimes().data());
        const double tpc = type.getTimePerCycle();
        // The time per cycle is left out for acyclic samplings and for cyclic ones of 1.0, and the
        // samples per cycle for uniform ones. A uniform sampling from 2.0 in steps of 0.5 at index
        // 1 gives "1.time" = {2.0} and "1.ttpc" = 0.5, with no "1.tspc".
        if (type.isUniform() || (type.isCyclic() && tpc != 1.0))
            writeAttribute(root, prefix + ".ttpc", f64, {}, &tpc);
        const uint32_t spc = type.getNumSamplesPerCycle();
        if (!type.isUniform())
            writeAttribute(root, prefix + ".tspc", u32, {}, &spc);
    }
    Hid i32(H5Tcopy(H5T_STD_I32LE)), i64(H5Tcopy(H5T_STD_I64LE));
    const int32_t release = ALEMBIC_LIBRARY_VERSION;
    writeAttribute(root, "abc_release_version", i32, {1}, &release);
    writeAttribute(root, "abc_max_samples", i64, {maxSamples.size()}, maxSamples.data());
    // Last, so that only a completed file carries the version readers look for.
    writeAttribute(root, "abc_version", i32, {1}, &kFormatVersion);
    // Brings the image up to date with what HDF5 still holds in its caches before it is copied
    // below.
    check(H5Fflush(m_file, H5F_SCOPE_GLOBAL), "flush the file");

    // Groups are closed newest first, so children go before their parents. HDF5 can keep a file
    // open after H5Fclose while objects in it are still open.
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
        H5Gclose(*it);
    m_open.clear();
    // Without a buffer the call only returns the size; the second call fills the image.
    const ssize_t size = H5Fget_file_image(m_file, nullptr, 0);
    check(size, "measure the file");
    std::vector<unsigned char> image(static_cast<size_t>(size));
    check(H5Fget_file_image(m_file, image.data(), image.size()), "copy the file");
    const hid_t file = m_file;
    // Given up before the close is tried, so that abandonFile does not close it a second time if
    // this throws.
    m_file = -1;
    check(H5Fclose(file), "close the file");
    // A write may take only part of the data: 60 of 100 bytes leaves 40 for the next round. A call
    // interrupted by a signal is simply repeated.
    for (size_t done = 0; done < image.size();) {
        const ssize_t n = ::write(m_fd, image.data() + done, image.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ABCA_THROW("Error writing to file: " + m_fileName + " (" + std::strerror(errno) + ")");
        done += static_cast<size_t>(n);
    }
    const int fd = m_fd;
    // Cleared first for the same reason as m_file. The result of the close is checked because some
    // file systems report a failed write only then.
    m_fd = -1;
    if (::close(fd) != 0)
        ABCA_THROW("Error writing to file: " + m_fileName + " (" + std::strerror(errno) + ")");
}

// Releases everything without reporting errors, also for a constructor that failed halfway. The
// handles are reset at the end, so a second call does nothing.
void Hdf5Archive::abandonFile() noexcept {
    Alembic::Storage::Hdf5QuietErrors quiet;
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
        H5Gclose(*it);
    m_open.clear();
    if (m_file >= 0) {
        // What there is goes to disk as it stands, without the archive's version: readers refuse it.
        H5Fflush(m_file, H5F_SCOPE_GLOBAL);
        const ssize_t size = H5Fget_file_image(m_file, nullptr, 0);
        if (size > 0 && m_fd >= 0) {
            std::vector<unsigned char> image(static_cast<size_t>(size));
            // Only a complete copy of the image is written out.
            if (H5Fget_file_image(m_file, image.data(), image.size()) == size) {
                for (size_t done = 0; done < image.size();) {
                    const ssize_t n = ::write(m_fd, image.data() + done, image.size() - done);
                    if (n < 0 && errno == EINTR)
                        continue;
                    // Stops on an error, and also on a write of 0 bytes, which would otherwise
                    // loop forever.
                    if (n <= 0)
                        break;
                    done += static_cast<size_t>(n);
                }
            }
        }
        H5Fclose(m_file);
    }
    m_file = -1;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace Alembic::AbcCoreHDF5
