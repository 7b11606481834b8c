// The HDF5 storage holds the same archive as the Ogawa one, in its own layout.

#include "platform/alembic/reader/archive_reader.h"
#include "platform/alembic/tests/test_support.h"

#include <Alembic/AbcCoreHDF5/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

#include <hdf5.h>

using namespace Alembic::AbcGeom;

namespace {

// A scene that touches every schema and every kind of sample.
template <class STORAGE>
void WriteScene(const std::string& iFile) {
    OArchive archive = CreateArchiveWithInfo(STORAGE(), iFile, 24.0, "writer", "both storages");
    // Three frames at 24 per second, the first at 1/24 s rather than at zero. The returned index
    // is passed on as ts, so these objects leave the archive's default sampling, and both
    // samplings take part in the comparison.
    const uint32_t ts = archive.addTimeSampling(TimeSampling(1.0 / 24, 1.0 / 24));
    OObject top = archive.getTop();
    OXform xf(top, "xf", ts);
    OVisibilityProperty visible = CreateVisibilityProperty(xf, ts);
    OPolyMesh mesh(xf, "mesh", ts);
    OPolyMesh twin(xf, "twin", ts);
    // One triangle: the single count 3 uses up the three indices, and the facevarying uvs likewise
    // need one index per face corner, three in total.
    const std::vector<int32_t> indices{0, 1, 2};
    const std::vector<int32_t> counts{3};
    const std::vector<V2f> uvs{{0, 0}, {1, 0}, {0, 1}};
    const std::vector<uint32_t> uvIndices{0, 1, 2};
    const std::vector<V3f> velocities(3, V3f(0, 0, 24));
    // The matrix, the visibility (0, 1, 0) and the positions change from frame to frame, while
    // indices, counts, uvs and velocities repeat. That gives the storages both changing and
    // constant properties to encode. mesh and twin receive the same sample, so their content can
    // be shared.
    for (int frame = 0; frame < 3; ++frame) {
        const float z = float(frame);
        const std::vector<V3f> p{{0, 0, z}, {1, 0, z}, {0, 1, z}};
        XformSample s;
        s.setMatrix(M44d().setTranslation(V3d(frame, 0, 0)));
        xf.getSchema().set(s);
        visible.set(static_cast<int8_t>(frame % 2));
        OPolyMeshSchema::Sample m(p, indices, counts,
                                  OV2fGeomParam::Sample(uvs, uvIndices, kFacevaryingScope));
        m.setVelocities(velocities);
        mesh.getSchema().set(m);
        twin.getSchema().set(m);
    }
    // Gives mesh a fourth sample that repeats the third, while twin stays at three. The header
    // test relies on this difference: mesh's P has 4 samples with changes at 1 and 2, whereas
    // twin's P changes at each step.
    mesh.getSchema().setFromPrevious();
    mesh.getSchema().createFaceSet("fs").getSchema().set(OFaceSetSchema::Sample(std::vector<int32_t>{0}));

    OCurves curves(top, "curves", ts);
    const std::vector<V3f> cv{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
    // A cubic curve needs at least four vertices, which is what cv holds. The width has constant
    // scope, so one value serves the whole curve.
    curves.getSchema().set(
        OCurvesSchema::Sample(cv, std::vector<int32_t>{4}, kCubic, kNonPeriodic,
                              OFloatGeomParam::Sample(std::vector<float>{0.1f}, kConstantScope)));
    ONuPatch patch(top, "patch", ts);
    const std::vector<float> knots{0, 0, 1, 1};
    // The four points form a 2 by 2 net of order 2 in both directions, so each knot vector needs 2
    // + 2 = 4 entries.
    patch.getSchema().set(ONuPatchSchema::Sample(cv, 2, 2, 2, 2, knots, knots));
    OCamera camera(top, "camera", ts);
    camera.getSchema().set(CameraSample());
    OPoints points(top, "points", ts);
    // The first sample has no points and the second has four, so an array property must keep an
    // empty sample ahead of a filled one.
    points.getSchema().set(OPointsSchema::Sample(std::vector<V3f>(), std::vector<uint64_t>()));
    points.getSchema().set(OPointsSchema::Sample(cv, std::vector<uint64_t>{1, 2, 3, 4}));
    OObject group(top, "group");
    // The instance refers to xf instead of copying it, so the same subtree is reached by a second
    // path.
    group.addChildInstance(xf, "instance");

    OCompoundProperty props = top.getProperties();
    OInt32Property rep(props, "rep");
    // Six samples with repeats at the start and in the middle: the value first changes at sample 2
    // and last at sample 5. The header test expects exactly these numbers.
    for (int32_t v : {1, 1, 2, 2, 2, 3})
        rep.set(v);
    OStringProperty(props, "text").set("hello");
    OStringProperty(props, "blank").set("");
    OWstringProperty(props, "wide").set(L"h\u00e9");
    OHalfProperty(props, "half").set(half(1.5f));
    OBoolProperty(props, "flag").set(bool_t(true));
    OStringArrayProperty(props, "words").set(StringArraySample(std::vector<std::string>{"ab", "", "cde"}));
    // Six values with a rank 2 shape of 3 by 2. The shape is not part of the raw values, so the
    // array sample takes it separately; the rank has to be set before the two sizes are filled in.
    const std::vector<double> grid{1, 2, 3, 4, 5, 6};
    Dimensions dims;
    dims.setRank(2);
    dims[0] = 3;
    dims[1] = 2;
    ODoubleArrayProperty(props, "grid").set(DoubleArraySample(grid.data(), dims));
    // Three kinds of nothing that must stay distinct: an array with one sample of no elements, a
    // scalar that never got a sample, and a compound without children.
    OFloatArrayProperty(props, "none").set(FloatArraySample(std::vector<float>()));
    OInt32Property(props, "unsampled");
    OCompoundProperty(props, "empty");
}

// Walks both property trees together, with a leading. A failed ASSERT returns from the current
// call alone, so a broken compound ends its own comparison and the caller goes on with the next
// sibling.
void ExpectSameProperty(const abcread::Property& a, const abcread::Property& b, const std::string& iPath) {
    SCOPED_TRACE(iPath);
    ASSERT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.metaData, b.metaData);
    if (a.kind == abcread::Kind::Compound) {
        // Children are looked up by name because the storages may list them in different orders.
        // Equal counts are checked first, as the loop over a would not notice an extra child in b.
        ASSERT_EQ(a.children.size(), b.children.size());
        for (const abcread::Property& child : a.children) {
            const abcread::Property* other = b.child(child.name);
            ASSERT_NE(other, nullptr) << child.name;
            ExpectSameProperty(child, *other, iPath + "/" + child.name);
        }
        // A compound has no samples or data type of its own, so the checks below apply to scalars
        // and arrays alone.
        return;
    }
    EXPECT_EQ(a.pod, b.pod);
    EXPECT_EQ(a.extent, b.extent);
    EXPECT_EQ(a.scalarLike, b.scalarLike);
    EXPECT_EQ(a.numSamples, b.numSamples);
    EXPECT_EQ(a.firstChanged, b.firstChanged);
    EXPECT_EQ(a.lastChanged, b.lastChanged);
    EXPECT_EQ(a.timeSamplingIndex, b.timeSamplingIndex);
    for (uint64_t i = 0; i < a.numSamples; ++i) {
        // Bytes and key are compared separately from the point count, since the same bytes can be
        // split into a different number of points.
        EXPECT_EQ(a.sample(i).bytes, b.sample(i).bytes) << "sample " << i;
        EXPECT_EQ(a.sample(i).key, b.sample(i).key) << "sample " << i;
        EXPECT_EQ(a.numPoints(i), b.numPoints(i)) << "sample " << i;
    }
}

// Child objects are paired by position, unlike properties, so their order has to match as well.
// The size check must be fatal because the loop indexes both vectors.
void ExpectSameObject(const abcread::Object& a, const abcread::Object& b) {
    SCOPED_TRACE(a.fullName);
    EXPECT_EQ(a.metaData, b.metaData);
    ExpectSameProperty(a.properties, b.properties, a.fullName);
    ASSERT_EQ(a.children.size(), b.children.size());
    for (size_t i = 0; i < a.children.size(); ++i) {
        EXPECT_EQ(a.children[i].name, b.children[i].name);
        ExpectSameObject(a.children[i], b.children[i]);
    }
}

// Reads the attribute "<property>.info" from the group with the plain HDF5 calls, so the header is
// checked without relying on the reader. The vector is sized from the attribute's dataspace
// because the number of words varies; the expected cases have one to five.
std::vector<uint32_t> InfoWords(const std::string& iFile, const std::string& iGroup,
                                const std::string& iProperty) {
    const hid_t file = H5Fopen(iFile.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t group = H5Gopen2(file, iGroup.c_str(), H5P_DEFAULT);
    const hid_t attr = H5Aopen(group, (iProperty + ".info").c_str(), H5P_DEFAULT);
    const hid_t space = H5Aget_space(attr);
    std::vector<uint32_t> words(static_cast<size_t>(H5Sget_simple_extent_npoints(space)));
    H5Aread(attr, H5T_NATIVE_UINT32, words.data());
    H5Sclose(space);
    H5Aclose(attr);
    H5Gclose(group);
    H5Fclose(file);
    return words;
}

} // namespace

TEST(Storages, Hdf5HoldsWhatOgawaHolds) {
    abctest::ScratchDir scratch;
    const std::string ogawaFile = scratch.file("scene.ogawa.abc");
    const std::string hdf5File = scratch.file("scene.hdf5.abc");
    // WriteScene's archive and objects are local to the call, so they are closed on return and the
    // file can be opened for reading.
    WriteScene<Alembic::AbcCoreOgawa::WriteArchive>(ogawaFile);
    WriteScene<Alembic::AbcCoreHDF5::WriteArchive>(hdf5File);

    const abcread::Archive ogawa(ogawaFile);
    const abcread::Archive hdf5(hdf5File);
    EXPECT_EQ(hdf5.storage, "HDF5");
    EXPECT_TRUE(hdf5.verify().empty());
    EXPECT_EQ(hdf5.fileVersion, -8);
    EXPECT_EQ(hdf5.libraryVersion, 10808);
    EXPECT_EQ(hdf5.metaData, ogawa.metaData);
    // Fatal on a mismatch because the loop uses one index for both lists.
    ASSERT_EQ(hdf5.timeSamplings.size(), ogawa.timeSamplings.size());
    for (size_t i = 0; i < hdf5.timeSamplings.size(); ++i) {
        EXPECT_EQ(hdf5.timeSamplings[i].maxSamples, ogawa.timeSamplings[i].maxSamples) << i;
        EXPECT_EQ(hdf5.timeSamplings[i].timePerCycle, ogawa.timeSamplings[i].timePerCycle) << i;
        EXPECT_EQ(hdf5.timeSamplings[i].storedTimes, ogawa.timeSamplings[i].storedTimes) << i;
    }
    ExpectSameObject(ogawa.top, hdf5.top);

    // Equal content is one dataset, hard-linked.
    EXPECT_EQ(hdf5.object("/xf/mesh")->property(".geom/P")->sample(1).dataOffset,
              hdf5.object("/xf/twin")->property(".geom/P")->sample(1).dataOffset);
}

TEST(Storages, Hdf5PropertyHeaders) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("headers.abc");
    WriteScene<Alembic::AbcCoreHDF5::WriteArchive>(file);
    struct Case {
        const char* group;
        const char* property;
        std::vector<uint32_t> words;
    };
    // In the first word, bits 2 to 5 hold the data type and bits 8 to 15 the extent: 0x3EA gives
    // 10 and 3. Where more words follow, the next is the sample count. Properties that repeat in
    // part then give their first and last change, as rep does with 2 and 5. A final 1 is the index
    // of the scene's own time sampling; rep and text use the default and have none.
    const Case cases[] = {
        {"/ABC/xf/twin/.prop/.geom", "P", {0x3EA, 3, 1}},
        {"/ABC/xf/mesh/.prop/.geom", "P", {0x36A, 4, 1, 2, 1}},
        {"/ABC/xf/twin/.prop/.geom", ".faceCounts", {0x15B, 3, 1}},
        {"/ABC/.prop", "rep", {0x119, 6, 2, 5}},
        {"/ABC/.prop", "text", {0x131}},
        {"/ABC/.prop", "empty", {0}},
        {"/ABC/xf/.prop", "visible", {0x1C9, 3, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InfoWords(file, c.group, c.property), c.words) << c.property;

    // Headers are written as properties close: the mesh's last first.
    const abcread::Archive a(file);
    std::vector<std::string> order;
    for (const abcread::Property& p : a.object("/xf/twin")->property(".geom")->children)
        order.push_back(p.name);
    // Comparing whole vectors checks the order too, which ExpectSameProperty deliberately ignores.
    EXPECT_EQ(order, (std::vector<std::string>{"uv", ".velocities", ".faceCounts", ".faceIndices", "P",
                                               ".selfBnds"}));
}

TEST(Storages, Hdf5FailuresLeaveNoCompleteArchive) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("failed.abc");
    try {
        OArchive archive(Alembic::AbcCoreHDF5::WriteArchive(), file);
        OXform first(archive.getTop(), "a");
        // Sibling names must be unique, so this constructor throws. Unwinding destroys first and
        // archive before the handler runs, which means the file is already closed when the reader
        // opens it below.
        OXform second(archive.getTop(), "a");
        ADD_FAILURE() << "the second object was accepted";
    } catch (const Alembic::Util::Exception& e) {
        EXPECT_STREQ(
            e.what(),
            "OSchemaObject::OSchemaObject( OObject)\nERROR: EXCEPTION:\nAlready have an Object named: a");
    }
    try {
        abcread::Archive archive(file);
        ADD_FAILURE() << "a failed archive reads as complete";
    } catch (const abcread::Error& e) {
        // The reader recognises an unfinished file by the absent abc_version, so a write that
        // failed midway is refused instead of being read as a smaller scene.
        EXPECT_STREQ(e.what(), "HDF5 file without abc_version: not a complete archive");
    }

    // ScratchDir::file only joins paths, so the folder "missing" does not exist and the file
    // cannot be created.
    const std::string missing = scratch.file("missing/out.abc");
    try {
        OArchive archive(Alembic::AbcCoreHDF5::WriteArchive(), missing);
        ADD_FAILURE() << "an archive in a missing folder";
    } catch (const Alembic::Util::Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "OArchive::OArchive( iFileName )\nERROR: EXCEPTION:\nCould not open file: " + missing);
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
}
