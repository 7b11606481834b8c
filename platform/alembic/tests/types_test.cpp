// Every plain data type as scalar and as array, in both storages, read back by the reader: empty
// samples, equal bytes under different types, half floats, several texts in one scalar, and the
// schemas' own cases of that kind. In HDF5 no dataset is shared by two data types.

#include "platform/alembic/reader/archive_reader.h"
#include "platform/alembic/tests/test_support.h"

#include <Alembic/AbcCoreHDF5/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

#include <hdf5.h>

#include <map>
#include <set>

using namespace Alembic::AbcGeom;

namespace {

// Checks that values survive a round trip through an archive whatever their type. Table is the
// single source of expectations: WriteArchive writes its rows through WriteRow, and the
// parameterised test builds the same rows again and compares them with what the reader returns.
// The archive also gets a mesh, a point cloud and two typed arrays for cases the rows don't cover.
// DatasetTypes then inspects the HDF5 file directly, grouping links by dataset address, so that
// the last test can tell which properties share storage.
template <class T>
std::vector<uint8_t> Bytes(std::initializer_list<T> iValues) {
    std::vector<uint8_t> out(iValues.size() * sizeof(T));
    // An empty list may have a null data pointer, which memcpy must not receive even for a length
    // of zero.
    if (!out.empty())
        std::memcpy(out.data(), std::data(iValues), out.size());
    return out;
}

// One property of the table: numbers as their stored bytes, or texts.
struct Row {
    std::string name;
    PlainOldDataType pod;
    // Number of PODs in one element: 3 for a V3f, and also 3 for a scalar that holds three
    // strings.
    uint8_t extent;
    bool array;
    // A row fills either bytes or texts, and an empty array fills neither. Code that needs to know
    // which one applies looks at pod.
    std::vector<uint8_t> bytes;
    std::vector<std::string> texts; // strings, or wide strings written as their ASCII widening

    // Counts PODs, not elements, so callers divide by extent: v2i_a has 16 bytes, 4 integers and 2
    // points. An empty text array falls into the first branch and gives 0, because its bytes are
    // empty too.
    size_t count() const { return texts.empty() ? bytes.size() / PODNumBytes(pod) : texts.size(); }
    // What the archive holds: numbers as they are, each text followed by its NUL (wide texts as
    // 32-bit code units).
    std::vector<uint8_t> stored() const {
        // The terminators keep empty texts visible: "ab", "", "cde" becomes 61 62 00 00 63 64 65
        // 00, eight bytes in which the second text is just its NUL.
        if (pod == kStringPOD) {
            std::vector<uint8_t> out;
            for (const std::string& t : texts) {
                out.insert(out.end(), t.begin(), t.end());
                out.push_back(0);
            }
            return out;
        }
        if (pod == kWstringPOD) {
            std::vector<uint8_t> out;
            for (const std::string& t : texts) {
                // Each character becomes four bytes with the low byte first, so "x" is 78 00 00 00
                // and then four zero bytes. This holds for ASCII alone, which is why the wide rows
                // stay within it.
                for (char c : t)
                    out.insert(out.end(), {static_cast<uint8_t>(c), 0, 0, 0});
                out.insert(out.end(), {0, 0, 0, 0});
            }
            return out;
        }
        return bytes;
    }
};

std::vector<Row> Table() {
    std::vector<Row> rows;
    // Adds a scalar and an array row for one type, told apart by the suffixes _s and _a. Later
    // checks look properties up by these names, for example i32_a.
    auto both = [&](const char* name, PlainOldDataType pod, std::vector<uint8_t> scalar,
                    std::vector<uint8_t> array) {
        rows.push_back({std::string(name) + "_s", pod, 1, false, std::move(scalar), {}});
        rows.push_back({std::string(name) + "_a", pod, 1, true, std::move(array), {}});
    };
    both("bool", kBooleanPOD, Bytes<uint8_t>({1}), Bytes<uint8_t>({1, 0, 1}));
    // Many arrays here have equal bytes on purpose. u8 and i8 both hold 1, 2, 3, as do u32 and
    // i32, and two zeros of u16 equal two zeros of i16. Changing the values would remove the
    // collisions that the dataset test depends on.
    both("u8", kUint8POD, Bytes<uint8_t>({200}), Bytes<uint8_t>({1, 2, 3}));
    both("i8", kInt8POD, Bytes<int8_t>({-3}), Bytes<int8_t>({1, 2, 3}));
    both("u16", kUint16POD, Bytes<uint16_t>({60000}), Bytes<uint16_t>({0, 0}));
    both("i16", kInt16POD, Bytes<int16_t>({-300}), Bytes<int16_t>({0, 0}));
    both("u32", kUint32POD, Bytes<uint32_t>({7}), Bytes<uint32_t>({1, 2, 3}));
    both("i32", kInt32POD, Bytes<int32_t>({7}), Bytes<int32_t>({1, 2, 3}));
    // A single 64-bit zero is eight zero bytes, the same as the two zero floats of f32_a and the
    // one V2f of v2f_a.
    both("u64", kUint64POD, Bytes<uint64_t>({1ULL << 40}), Bytes<uint64_t>({0}));
    both("i64", kInt64POD, Bytes<int64_t>({-1}), Bytes<int64_t>({0, 5}));
    both("f16", kFloat16POD, Bytes<half>({half(1.5f)}), Bytes<half>({half(0.5f), half(-2.0f)}));
    both("f32", kFloat32POD, Bytes<float>({0.25f}), Bytes<float>({0, 0}));
    both("f64", kFloat64POD, Bytes<double>({-0.5}), Bytes<double>({1, 2}));
    rows.push_back({"str_s", kStringPOD, 1, false, {}, {"hello"}});
    rows.push_back({"blank_s", kStringPOD, 1, false, {}, {""}});
    // The same three texts appear as one scalar of extent 3 and, in the next row, as an array of
    // three elements with extent 1. Their stored bytes agree, so only kind and extent tell them
    // apart.
    rows.push_back({"strs_s", kStringPOD, 3, false, {}, {"ab", "", "cde"}});
    rows.push_back({"str_a", kStringPOD, 1, true, {}, {"ab", "", "cde"}});
    rows.push_back({"wstr_s", kWstringPOD, 1, false, {}, {"wide"}});
    rows.push_back({"wstrs_s", kWstringPOD, 2, false, {}, {"x", "yz"}});
    rows.push_back({"wstr_a", kWstringPOD, 1, true, {}, {"a", "bc"}});
    // Equal content of the same type, and values with extents above one.
    rows.push_back({"i32copy_a", kInt32POD, 1, true, Bytes<int32_t>({1, 2, 3}), {}});
    rows.push_back({"v3f_s", kFloat32POD, 3, false, Bytes<float>({1, 2, 3}), {}});
    rows.push_back({"v2i_a", kInt32POD, 2, true, Bytes<int32_t>({1, 2, 3, 4}), {}});
    rows.push_back({"v2f_a", kFloat32POD, 2, true, Bytes<float>({0, 0}), {}});
    // Empty arrays of several types.
    for (auto [name, pod] : {std::pair{"empty_f32_a", kFloat32POD}, std::pair{"empty_i32_a", kInt32POD},
                             std::pair{"empty_u64_a", kUint64POD}, std::pair{"empty_u8_a", kUint8POD}})
        rows.push_back({name, pod, 1, true, {}, {}});
    // With neither bytes nor texts, stored() yields nothing and count() is 0, yet the property
    // still gets one sample.
    rows.push_back({"empty_str_a", kStringPOD, 1, true, {}, {}});
    return rows;
}

void WriteRow(OCompoundProperty& iProps, const Row& iRow) {
    const DataType dt(iRow.pod, iRow.extent);
    // The library reads text samples through an untyped pointer to string objects, so these
    // vectors have to stay alive until set returns.
    std::vector<std::string> strings(iRow.texts.begin(), iRow.texts.end());
    std::vector<std::wstring> wides;
    for (const std::string& t : iRow.texts)
        wides.emplace_back(t.begin(), t.end());
    // The pointer must fit the data type because its static type is lost here: string objects,
    // wide string objects or raw numbers. An empty number array passes null together with a
    // dimension of 0.
    const void* values = iRow.pod == kStringPOD    ? static_cast<const void*>(strings.data())
                         : iRow.pod == kWstringPOD ? static_cast<const void*>(wides.data())
                         : iRow.bytes.empty()      ? nullptr
                                                   : static_cast<const void*>(iRow.bytes.data());
    // An array's dimension is in elements, so the POD count is divided by the extent: 4 integers
    // of extent 2 make 2 points. A scalar has no dimension, and set reads extent values from the
    // pointer.
    if (iRow.array)
        OArrayProperty(iProps, iRow.name, dt)
            .set(ArraySample(values, dt, Dimensions(iRow.count() / iRow.extent)));
    else
        OScalarProperty(iProps, iRow.name, dt).set(values);
}

// These lists hold the same six numbers, one signed and one unsigned, so their 24 bytes are
// identical while their types differ. Keep them equal, or the mesh stops testing that case.
const std::vector<int32_t> kFaceIndices{0, 1, 2, 2, 3, 0};
const std::vector<uint32_t> kUvIndices{0, 1, 2, 2, 3, 0};

// Takes the storage as a type so that both formats receive identical calls. The archive is local
// and is closed on return, which callers need before they read the file.
template <class STORAGE>
void WriteArchive(const std::string& iFile) {
    OArchive archive(STORAGE(), iFile);
    OCompoundProperty props = archive.getTop().getProperties();
    for (const Row& row : Table())
        WriteRow(props, row);

    // A quad whose uv indices are its face indices, and a cloud that starts without points.
    OPolyMesh mesh(archive.getTop(), "quad");
    const std::vector<V3f> p{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<V2f> uv{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The quad is stored as two triangles, so the counts 3 and 3 cover the six face indices, and
    // the facevarying uvs need six indices as well.
    mesh.getSchema().set(OPolyMeshSchema::Sample(p, kFaceIndices, std::vector<int32_t>{3, 3},
                                                 OV2fGeomParam::Sample(uv, kUvIndices, kFacevaryingScope)));
    // Typed samples of integer pairs and of double quaternions.
    OV2iArrayProperty(props, "pairs").set(V2iArraySample(std::vector<V2i>{{1, 2}, {3, 4}}));
    OQuatdArrayProperty(props, "turns").set(QuatdArraySample(std::vector<Quatd>{Quatd(1, 0, 0, 0)}));
    OPoints points(archive.getTop(), "cloud");
    // Default-constructed samples have no elements, so positions and ids both begin with an empty
    // sample 0 before the four points of sample 1.
    points.getSchema().set(OPointsSchema::Sample(P3fArraySample(), UInt64ArraySample()));
    points.getSchema().set(OPointsSchema::Sample(p, std::vector<uint64_t>{5, 6, 7, 8}));
}

// The data type (POD, extent) of the property of each HDF5 dataset link, by the address of the
// dataset. Sample 0 of "p" is "p.smp0" in the compound's group; later ones are in "p.smpi".
std::map<haddr_t, std::vector<std::pair<int, int>>> DatasetTypes(const std::string& iFile) {
    // H5Lvisit takes a plain function pointer, so the lambda cannot capture anything; its state
    // travels through the void pointer instead.
    struct Walk {
        hid_t file;
        std::map<haddr_t, std::vector<std::pair<int, int>>> types;
    } walk{H5Fopen(iFile.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), {}};
    auto visit = [](hid_t, const char* name, const H5L_info_t*, void* data) -> herr_t {
        Walk& w = *static_cast<Walk*>(data);
        H5O_info_t info;
        // Groups and links that cannot be resolved are skipped. Returning 0 continues the walk,
        // while a nonzero value would end it.
        if (H5Oget_info_by_name2(w.file, name, &info, H5O_INFO_BASIC, H5P_DEFAULT) < 0 ||
            info.type != H5O_TYPE_DATASET)
            return 0;
        const std::string path = name;
        const std::string dir = path.substr(0, path.rfind('/'));
        const std::string base = path.substr(path.rfind('/') + 1);
        // Assumes the form of sample 0: "i32_a.smp0" gives "i32_a" in the same group. For a name
        // shorter than five characters the subtraction wraps around and substr returns the whole
        // name, which the branch below replaces.
        std::string group = dir, property = base.substr(0, base.size() - 5); // "<p>.smp0"
        // The length is tested first because compare throws when its start position lies beyond
        // the end of the string.
        if (base.size() < 5 || base.compare(base.size() - 5, 5, ".smp0") != 0) {
            // Later samples sit one level deeper, so for ".geom/P.smpi/<sample>" the group is
            // ".geom" and the property is "P". The info attribute is on that outer group, not on
            // the samples group.
            group = dir.substr(0, dir.rfind('/'));
            const std::string samples = dir.substr(dir.rfind('/') + 1); // "<p>.smpi"
            property = samples.substr(0, samples.size() - 5);
        }
        const hid_t attr =
            H5Aopen_by_name(w.file, group.c_str(), (property + ".info").c_str(), H5P_DEFAULT, H5P_DEFAULT);
        const hid_t space = H5Aget_space(attr);
        std::vector<uint32_t> words(static_cast<size_t>(H5Sget_simple_extent_npoints(space)));
        H5Aread(attr, H5T_NATIVE_UINT32, words.data());
        H5Sclose(space);
        H5Aclose(attr);
        const uint32_t word = words.empty() ? 0 : words[0];
        // Bits 2 to 5 of the first info word are the POD and bits 8 to 15 the extent. Hard links
        // to one dataset report the same address, so their types collect under one key.
        w.types[info.addr].push_back(
            {static_cast<int>((word >> 2) & 0xF), static_cast<int>((word >> 8) & 0xFF)});
        return 0;
    };
    // Visits links rather than objects, so a dataset with several names is reported once for each
    // of them. Visiting objects would hide the sharing that is to be measured.
    H5Lvisit(walk.file, H5_INDEX_NAME, H5_ITER_INC, visit, &walk);
    H5Fclose(walk.file);
    return walk.types;
}

} // namespace

// The parameter is the storage name as the reader reports it, because the test compares it with
// the archive's storage field. A name other than "Ogawa" selects the HDF5 writer.
class Types : public ::testing::TestWithParam<std::string> {};

TEST_P(Types, EveryTypeReadsBack) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("types.abc");
    if (GetParam() == "Ogawa")
        WriteArchive<Alembic::AbcCoreOgawa::WriteArchive>(file);
    else
        WriteArchive<Alembic::AbcCoreHDF5::WriteArchive>(file);

    const abcread::Archive a = abctest::ReadChecked(file);
    EXPECT_EQ(a.storage, GetParam());
    for (const Row& row : Table()) {
        SCOPED_TRACE(row.name);
        const abcread::Property& p = abctest::Prop(a, "/", row.name);
        EXPECT_EQ(p.kind, row.array ? abcread::Kind::Array : abcread::Kind::Scalar);
        EXPECT_EQ(p.pod, row.pod);
        EXPECT_EQ(p.extent, row.extent);
        // Fatal because sample 0 is read next. Empty arrays must pass this too: no elements is
        // still one sample.
        ASSERT_EQ(p.numSamples, 1u);
        EXPECT_EQ(p.sample(0).bytes, row.stored());
        if (row.array) {
            EXPECT_EQ(p.numPoints(0), row.count() / row.extent);
        }
    }

    // values returns the PODs without grouping, so two V2i elements come back as four integers.
    EXPECT_EQ(abctest::Prop(a, "/", "pairs").values<int32_t>(0), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(abctest::Prop(a, "/", "pairs").metaData, "interpretation=vector");
    EXPECT_EQ(abctest::Prop(a, "/", "turns").values<double>(0), (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(abctest::Prop(a, "/", "turns").extent, 4);

    const abcread::Property& faces = abctest::Prop(a, "/quad", ".geom/.faceIndices");
    const abcread::Property& uvIndices = abctest::Prop(a, "/quad", ".geom/uv/.indices");
    EXPECT_EQ(faces.values<int32_t>(0), kFaceIndices);
    EXPECT_EQ(uvIndices.values<uint32_t>(0), kUvIndices);
    // The numbers alone would also match if the uv indices had been stored as the signed face
    // indices, so the type is checked separately.
    EXPECT_EQ(uvIndices.pod, kUint32POD);
    const abcread::Property& ids = abctest::Prop(a, "/cloud", ".geom/.pointIds");
    const abcread::Property& positions = abctest::Prop(a, "/cloud", ".geom/P");
    // Both samples must be present before they are indexed; a storage that dropped the empty one
    // would shift the four points to sample 0.
    ASSERT_EQ(ids.numSamples, 2u);
    EXPECT_EQ(ids.numPoints(0), 0u);
    EXPECT_EQ(positions.numPoints(0), 0u);
    EXPECT_EQ(ids.values<uint64_t>(1), (std::vector<uint64_t>{5, 6, 7, 8}));
    EXPECT_EQ(positions.numPoints(1), 4u);
}

TEST(Hdf5Datasets, AreSharedWithinOneTypeOnly) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("types.abc");
    WriteArchive<Alembic::AbcCoreHDF5::WriteArchive>(file);
    size_t links = 0;
    const auto datasets = DatasetTypes(file);
    for (const auto& [address, types] : datasets) {
        links += types.size();
        // A set collapses repeated types, so a dataset linked by several properties of one type
        // still has size 1.
        const std::set<std::pair<int, int>> distinct(types.begin(), types.end());
        EXPECT_EQ(distinct.size(), 1u) << "the dataset at " << address << " serves several types";
    }
    // Equal content of one type is still one dataset.
    EXPECT_LT(datasets.size(), links);
    const abcread::Archive a(file);
    EXPECT_EQ(abctest::Prop(a, "/", "i32_a").sample(0).dataOffset,
              abctest::Prop(a, "/", "i32copy_a").sample(0).dataOffset);
}

INSTANTIATE_TEST_SUITE_P(Storages, Types, ::testing::Values("Ogawa", "HDF5"));
