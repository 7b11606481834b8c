// One fixture archive per schema, written through the API and read back by our own reader.

#include "platform/alembic/reader/archive_reader.h"
#include "platform/alembic/tests/test_support.h"

#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

#include <regex>

using namespace Alembic::AbcGeom;
namespace AbcOgawa = Alembic::AbcCoreOgawa;

namespace {

using abctest::Prop;
using abctest::ReadChecked;

// The exact metadata of an indexed uv parameter, with the keys in sorted order. The scope is fvr,
// facevarying, as the samples below are given.
const char* kVertexScopeUv =
    "arrayExtent=1;geoScope=fvr;interpretation=vector;isGeomParam=true;podExtent=2;podName=float32_t";

// The default matrix is the identity. The translation goes into the last row, so x, y and z are
// the values 12, 13 and 14 of the sixteen.
M44d Translation(double x, double y, double z) {
    M44d m;
    m.setTranslation(V3d(x, y, z));
    return m;
}

} // namespace

TEST(Schemas, XformMatrixSamplesVisibilityAndUserProperties) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("xform.abc");
    {
        OArchive archive(AbcOgawa::WriteArchive(), file);
        // The first added sampling gets index 1, since 0 is the default one.
        const uint32_t ts = archive.addTimeSampling(TimeSampling(1.0 / 24, 0.0));
        OXform node(archive.getTop(), "node", ts);
        MetaData offsetMd;
        offsetMd.set("zarn_offset_trans", "1");
        // A child with its parent's name is allowed, because names must differ only among
        // siblings. Its own metadata entry has to survive next to the ones the schema adds.
        OXform offset(node, "node", offsetMd, ts);
        OXform still(archive.getTop(), "still", ts);
        OVisibilityProperty visible = CreateVisibilityProperty(node, ts);
        OStringProperty note(node.getSchema().getUserProperties(), "note", ts);
        note.set("hello");

        XformSample sample;
        // Two samples that differ in x alone, so exactly one matrix channel is animated.
        for (double x : {1.0, 2.0}) {
            sample.setMatrix(Translation(x, 2, 3));
            node.getSchema().set(sample);
            visible.set(static_cast<int8_t>(kVisibilityVisible));
        }
        // The third transform sample repeats the second, while the visibility changes in that
        // frame.
        node.getSchema().setFromPrevious();
        visible.set(static_cast<int8_t>(kVisibilityHidden));
        sample.setMatrix(Translation(0, 0, 5));
        offset.getSchema().set(sample);
        // A default matrix is the identity, which is the case where the flag property should stay
        // absent.
        sample.setMatrix(M44d());
        still.getSchema().set(sample);
    }
    const abcread::Archive a = ReadChecked(file);
    EXPECT_EQ(a.object("/node")->metaDataMap.at("schemaObjTitle"), "AbcGeom_Xform_v3:.xform");
    // The caller's entry is merged with the schema's own, and the result is sorted by key.
    EXPECT_EQ(a.object("/node/node")->metaData,
              "schema=AbcGeom_Xform_v3;schemaObjTitle=AbcGeom_Xform_v3:.xform;zarn_offset_trans=1");

    const abcread::Property& ops = Prop(a, "/node", ".xform/.ops");
    EXPECT_EQ(ops.numSamples, 3u);
    EXPECT_EQ(ops.lastChanged, 0u); // written once, then repeated
    // The operations stay on the default sampling even though the schema was given index 1. The
    // values below do use index 1.
    EXPECT_EQ(ops.timeSamplingIndex, 0u);
    // A matrix counts as a single operation, so each sample holds one byte.
    EXPECT_EQ(ops.values<uint8_t>(2), std::vector<uint8_t>{0x30});
    const abcread::Property& vals = Prop(a, "/node", ".xform/.vals");
    EXPECT_EQ(vals.extent, 16);
    EXPECT_EQ(vals.timeSamplingIndex, 1u);
    EXPECT_EQ(vals.numSamples, 3u);
    EXPECT_EQ(vals.values<double>(0)[12], 1.0);
    // Sample 2 was set from the previous one, so it must give the second matrix, with x = 2.
    EXPECT_EQ(vals.values<double>(2)[12], 2.0);
    // Channel 12 is the x translation. The y and z values, 2 and 3, are the same in both matrices
    // and are not listed.
    EXPECT_EQ(Prop(a, "/node", ".xform/.animChans").values<uint32_t>(0), std::vector<uint32_t>{12});
    EXPECT_EQ(Prop(a, "/node", ".xform/.inherits").numSamples, 3u);
    EXPECT_EQ(Prop(a, "/node", ".xform/isNotConstantIdentity").values<uint8_t>(0), std::vector<uint8_t>{1});
    EXPECT_EQ(Prop(a, "/node", ".xform/.userProperties/note").strings(0), std::vector<std::string>{"hello"});
    // ".inherits" is made by the first sample: properties made before it come first.
    std::vector<std::string> order;
    for (const abcread::Property& p : a.object("/node")->property(".xform")->children)
        order.push_back(p.name);
    // The user properties come first because the note was made before any transform sample was
    // set.
    EXPECT_EQ(order, (std::vector<std::string>{".userProperties", ".inherits", ".ops", ".vals",
                                               "isNotConstantIdentity", ".animChans"}));
    // An identity transform is not flagged, and an unanimated one lists no channels.
    EXPECT_EQ(a.object("/still")->property(".xform/isNotConstantIdentity"), nullptr);
    // This object has a single sample, so nothing about it is animated.
    EXPECT_EQ(a.object("/node/node")->property(".xform/.animChans"), nullptr);

    const abcread::Property& visible = Prop(a, "/node", "visible");
    EXPECT_EQ(visible.pod, kInt8POD);
    EXPECT_TRUE(visible.metaData.empty());
    EXPECT_EQ(visible.values<int8_t>(1), std::vector<int8_t>{1});
    // Visible is stored as 1 and hidden as 0, and the third sample is the hidden one.
    EXPECT_EQ(visible.values<int8_t>(2), std::vector<int8_t>{0});
    // The archive records the largest number of samples among the properties that use a sampling.
    // Those of the parent node reach 3, while the other two transforms have one sample each.
    EXPECT_EQ(a.timeSamplings.at(1).maxSamples, 3u);
}

TEST(Schemas, PolyMeshWithParamsFaceSetsAndRepeats) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("mesh.abc");
    const std::vector<V3f> quad{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<V3f> moved{{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
    // Two faces: a quad with the corners 3 2 1 0 and a triangle with 0 1 2. The counts 4 and 3 add
    // up to the seven indices.
    const std::vector<int32_t> indices{3, 2, 1, 0, 0, 1, 2};
    const std::vector<int32_t> counts{4, 3};
    const std::vector<V2f> uvs{{0, 0}, {1, 0}, {1, 1}};
    // Facevarying data needs one entry per face corner. These seven indices pick from three uv
    // values, while the normals below are given directly as seven values.
    const std::vector<uint32_t> uvIndices{0, 1, 2, 0, 0, 1, 2};
    const std::vector<N3f> normals(7, N3f(0, 0, 1));
    const std::vector<V3f> velocities(4, V3f(0, 0, 24));
    {
        OArchive archive(AbcOgawa::WriteArchive(), file);
        const uint32_t ts = archive.addTimeSampling(TimeSampling(1.0 / 24, 0.0));
        OPolyMesh mesh(archive.getTop(), "mesh", ts);
        OPolyMeshSchema& schema = mesh.getSchema();
        OPolyMeshSchema::Sample first(quad, indices, counts,
                                      OV2fGeomParam::Sample(uvs, uvIndices, kFacevaryingScope),
                                      ON3fGeomParam::Sample(normals, kFacevaryingScope));
        schema.set(first);
        MetaData channelMd;
        channelMd.set("Zarn_Map_ChannelNumber", "2");
        OV2fGeomParam channel(schema.getArbGeomParams(), "Zarn_Map_Channel 2", true, kFacevaryingScope, 1,
                              channelMd);
        // The constructor was not given a sampling, so the channel would stay on the default one.
        // Taking the schema's puts it at index 1, checked below.
        channel.setTimeSampling(schema.getTimeSampling());
        channel.set(OV2fGeomParam::Sample(uvs, uvIndices, kFacevaryingScope));

        // The second sample moves the points and repeats the topology. It has no uv and no
        // normals, and it is the first to bring velocities, so properties both stop and start in
        // mid-animation.
        OPolyMeshSchema::Sample second(moved, indices, counts);
        second.setVelocities(velocities);
        schema.set(second);
        schema.setFromPrevious();

        // The faces are handed over out of order and must come back sorted, as 0 and 1.
        const std::vector<int32_t> faces{1, 0};
        schema.createFaceSet("Zarn_MaterialID_3").getSchema().set(OFaceSetSchema::Sample(faces));
        EXPECT_TRUE(schema.hasFaceSet("Zarn_MaterialID_3"));
    }
    const abcread::Archive a = ReadChecked(file);
    const abcread::Object& mesh = *a.object("/mesh");
    EXPECT_EQ(mesh.metaData, "schema=AbcGeom_PolyMesh_v1;schemaBaseType=AbcGeom_GeomBase_v1;schemaObjTitle="
                             "AbcGeom_PolyMesh_v1:.geom");

    const abcread::Property& p = Prop(a, "/mesh", ".geom/P");
    EXPECT_EQ(p.numSamples, 3u);
    // Three samples but two slots: the original positions and the moved ones.
    EXPECT_EQ(p.slots.size(), 2u); // the repeat is not stored
    // The third value is the z of the first point. Sample 2 repeats the moved positions, so it is
    // 2.
    EXPECT_EQ(p.values<float>(2)[2], 2.0f);
    const abcread::Property& faceIndices = Prop(a, "/mesh", ".geom/.faceIndices");
    EXPECT_EQ(faceIndices.slots.size(), 1u); // unchanged topology is stored once
    EXPECT_EQ(faceIndices.values<int32_t>(2), indices);
    // The bounds were not passed in, so the schema worked them out from the moved points: minimum
    // 0 0 2, maximum 1 1 2.
    EXPECT_EQ(Prop(a, "/mesh", ".geom/.selfBnds").values<double>(1), (std::vector<double>{0, 0, 2, 1, 1, 2}));

    const abcread::Property& uv = Prop(a, "/mesh", ".geom/uv");
    // A parameter with indices becomes a compound holding .vals and .indices. The metadata is
    // repeated on the values but not on the indices.
    EXPECT_EQ(uv.kind, abcread::Kind::Compound);
    EXPECT_EQ(uv.metaData, kVertexScopeUv);
    EXPECT_EQ(Prop(a, "/mesh", ".geom/uv/.vals").metaData, kVertexScopeUv);
    EXPECT_TRUE(Prop(a, "/mesh", ".geom/uv/.indices").metaData.empty());
    EXPECT_EQ(Prop(a, "/mesh", ".geom/uv/.indices").values<uint32_t>(0), uvIndices);
    // Sample 1 had no uv: an empty array, not the previous values.
    EXPECT_EQ(Prop(a, "/mesh", ".geom/uv/.vals").numPoints(1), 0u);
    // The normals came without indices, so N is a plain array property and carries the metadata
    // itself.
    EXPECT_EQ(
        Prop(a, "/mesh", ".geom/N").metaData,
        "arrayExtent=1;geoScope=fvr;interpretation=normal;isGeomParam=true;podExtent=3;podName=float32_t");

    const abcread::Property& vel = Prop(a, "/mesh", ".geom/.velocities");
    EXPECT_EQ(vel.metaData, "interpretation=vector");
    EXPECT_EQ(vel.numSamples, 3u); // padded with an empty first sample
    // A property that first appears at sample 1 gets an empty sample for index 0. Without it the
    // velocities would be one frame early.
    EXPECT_EQ(vel.numPoints(0), 0u);
    // Four velocities of three floats each.
    EXPECT_EQ(vel.values<float>(1).size(), 12u);

    const abcread::Property& channel = Prop(a, "/mesh", ".geom/.arbGeomParams/Zarn_Map_Channel 2");
    EXPECT_EQ(channel.metaDataMap.at("Zarn_Map_ChannelNumber"), "2");
    EXPECT_EQ(Prop(a, "/mesh", ".geom/.arbGeomParams/Zarn_Map_Channel 2/.vals").timeSamplingIndex, 1u);

    const abcread::Object* faceSet = a.object("/mesh/Zarn_MaterialID_3");
    // The lines below dereference the pointer, so the test has to stop here if the object is
    // missing.
    ASSERT_NE(faceSet, nullptr);
    EXPECT_EQ(faceSet->metaDataMap.at("schemaObjTitle"), "AbcGeom_FaceSet_v1:.faceset");
    EXPECT_EQ(Prop(a, "/mesh/Zarn_MaterialID_3", ".faceset/.faces").values<int32_t>(0),
              (std::vector<int32_t>{0, 1}));
    // The face set was made without a sampling of its own and does not take over the mesh's index
    // 1.
    EXPECT_EQ(Prop(a, "/mesh/Zarn_MaterialID_3", ".faceset/.faces").timeSamplingIndex, 0u);
}

TEST(Schemas, CurvesNurbsCameraAndPoints) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("shapes.abc");
    const std::vector<V3f> points{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0},
                                  {0, 2, 0}, {1, 2, 0}, {2, 3, 0}, {3, 3, 0}};
    const std::vector<int32_t> perCurve{4, 4};
    const std::vector<uint8_t> orders{4, 4};
    // Each curve needs its vertex count plus its order in knots: 4 + 4 = 8, so 16 for the two
    // curves, one set after the other.
    const std::vector<float> knots{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};
    const std::vector<float> weights{1, 1.5f, 1, 1, 1, 1, 1, 1};
    const std::vector<float> width{0.1f};
    const std::vector<float> sizes{0.5f, 0.5f, 0.25f};
    const std::vector<float> uKnot{0, 0, 0, 0, 1, 1, 1, 1};
    {
        OArchive archive(AbcOgawa::WriteArchive(), file);
        const uint32_t ts = archive.addTimeSampling(TimeSampling(1.0 / 30, 0.0));
        MetaData group;
        group.set("is_bezier_group", "1");
        OCurves curves(archive.getTop(), "S:0", group, ts);
        // Empty uv and normal samples fill the places before the basis, weights, orders and knots.
        OCurvesSchema::Sample c(points, perCurve, kVariableOrder, kPeriodic,
                                OFloatGeomParam::Sample(width, kConstantScope), OV2fGeomParam::Sample(),
                                ON3fGeomParam::Sample(), kBsplineBasis, weights, orders, knots);
        curves.getSchema().set(c);

        ONuPatch patch(archive.getTop(), "patch", ts);
        const std::vector<V3f> cvs(4 * 5, V3f(1, 2, 3));
        // The v direction has 5 points and order 4, so it needs 9 knots. The u direction has 4
        // points and needs 8.
        const std::vector<float> vKnot{0, 0, 0, 0, 0.5f, 1, 1, 1, 1};
        patch.getSchema().set(ONuPatchSchema::Sample(cvs, 4, 5, 4, 4, uKnot, vKnot));
        // Knots may be left out, of the first sample too.
        ONuPatch bare(archive.getTop(), "bare", ts);
        bare.getSchema().set(ONuPatchSchema::Sample(cvs, 4, 5, 4, 4, FloatArraySample(), FloatArraySample()));
        // The second sample brings the u knots and still leaves out the v knots, so the two
        // directions are handled separately.
        bare.getSchema().set(ONuPatchSchema::Sample(cvs, 4, 5, 4, 4, uKnot, FloatArraySample()));

        OCamera camera(archive.getTop(), "cam", ts);
        CameraSample lens;
        // Just the focal length is changed. The other camera values keep their defaults, which the
        // test reads back below.
        lens.setFocalLength(50);
        camera.getSchema().set(lens);
        camera.getSchema().setFromPrevious();

        OPoints particles(archive.getTop(), "particles", ts);
        // Empty samples for both positions and ids make a valid first frame with no particles.
        particles.getSchema().set(OPointsSchema::Sample(P3fArraySample(), UInt64ArraySample()));
        const std::vector<V3f> where{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
        const std::vector<uint64_t> ids{0, 1, 2};
        // Velocities and widths first appear here, at sample 1, so both have to be filled up for
        // sample 0.
        particles.getSchema().set(OPointsSchema::Sample(where, ids, std::vector<V3f>(3, V3f(1, 0, 0)),
                                                        OFloatGeomParam::Sample(sizes, kVaryingScope)));
    }
    const abcread::Archive a = ReadChecked(file);
    EXPECT_EQ(a.object("/S:0")->metaDataMap.at("is_bezier_group"), "1");
    EXPECT_EQ(a.object("/S:0")->metaDataMap.at("schema"), "AbcGeom_Curve_v2");
    // The bytes are the curve type, the wrap and the basis, with the basis stored twice: variable
    // order is 2, periodic is 1 and B-spline is 2.
    EXPECT_EQ(Prop(a, "/S:0", ".geom/curveBasisAndType").values<uint8_t>(0),
              (std::vector<uint8_t>{2, 1, 2, 2}));
    EXPECT_EQ(Prop(a, "/S:0", ".geom/nVertices").values<int32_t>(0), perCurve);
    EXPECT_EQ(Prop(a, "/S:0", ".geom/.orders").values<uint8_t>(0), orders);
    EXPECT_EQ(Prop(a, "/S:0", ".geom/.knots").values<float>(0), knots);
    EXPECT_EQ(Prop(a, "/S:0", ".geom/w").values<float>(0), weights);
    EXPECT_TRUE(Prop(a, "/S:0", ".geom/w").metaData.empty());
    EXPECT_EQ(Prop(a, "/S:0", ".geom/width").metaData,
              "arrayExtent=1;geoScope=con;isGeomParam=true;podExtent=1;podName=float32_t");
    EXPECT_EQ(Prop(a, "/S:0", ".geom/P").metaData, "geoScope=vtx;interpretation=point");

    EXPECT_EQ(Prop(a, "/patch", ".geom/nu").values<int32_t>(0), std::vector<int32_t>{4});
    EXPECT_EQ(Prop(a, "/patch", ".geom/nv").values<int32_t>(0), std::vector<int32_t>{5});
    EXPECT_EQ(Prop(a, "/patch", ".geom/vKnot").values<float>(0).size(), 9u);
    // A patch without weights does not get a weight property at all, unlike the knots, which are
    // always made.
    EXPECT_EQ(a.object("/patch")->property(".geom/w"), nullptr);
    // Knots that were left out are stored as an empty array, so the property exists from the first
    // sample and can receive values later.
    EXPECT_EQ(Prop(a, "/bare", ".geom/uKnot").numPoints(0), 0u);
    EXPECT_EQ(Prop(a, "/bare", ".geom/uKnot").values<float>(1), uKnot);
    EXPECT_EQ(Prop(a, "/bare", ".geom/vKnot").numPoints(1), 0u);

    EXPECT_EQ(a.object("/cam")->metaData, "schema=AbcGeom_Camera_v1;schemaObjTitle=AbcGeom_Camera_v1:.geom");
    const abcread::Property& core = Prop(a, "/cam", ".geom/.core");
    EXPECT_EQ(core.numSamples, 2u);
    // The camera is one property of 16 doubles. The 50 set above comes first and the defaults
    // follow. Sample 1 was set from the previous one and must give the same numbers.
    EXPECT_EQ(core.values<double>(1),
              (std::vector<double>{50, 3.6, 0, 2.4, 0, 1, 0, 0, 0, 0, 5.6, 5, 0, 1.0 / 48, 0.1, 100000}));

    EXPECT_EQ(Prop(a, "/particles", ".geom/P").metaData, "geoScope=var;interpretation=point");
    EXPECT_EQ(Prop(a, "/particles", ".geom/P").numPoints(0), 0u); // an empty cloud is a sample too
    EXPECT_EQ(Prop(a, "/particles", ".geom/.pointIds").metaData, "geoScope=var");
    EXPECT_EQ(Prop(a, "/particles", ".geom/.pointIds").values<uint64_t>(1), (std::vector<uint64_t>{0, 1, 2}));
    EXPECT_EQ(Prop(a, "/particles", ".geom/.widths").metaDataMap.at("geoScope"), "var");
    // The widths are found at index 1, in step with the positions, although they were first given
    // in the second frame.
    EXPECT_EQ(Prop(a, "/particles", ".geom/.widths").values<float>(1), sizes);
    // One empty sample and one real one.
    EXPECT_EQ(Prop(a, "/particles", ".geom/.velocities").numSamples, 2u);
}

TEST(Schemas, InstancesNameTheirTarget) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("instances.abc");
    {
        OArchive archive(AbcOgawa::WriteArchive(), file);
        OXform src(archive.getTop(), "src");
        OXform grp(archive.getTop(), "grp");
        EXPECT_TRUE(grp.addChildInstance(src, "inst"));

        // Expects the call to throw with iText somewhere in the message. Reaching the line after
        // the call means the instance was accepted, and that is reported as a failure.
        auto expectRefused = [](OObject iParent, OObject iTarget, const std::string& iName,
                                const char* iText) {
            try {
                iParent.addChildInstance(iTarget, iName);
                ADD_FAILURE() << iText;
            } catch (const Alembic::Util::Exception& e) {
                EXPECT_NE(std::string(e.what()).find(iText), std::string::npos) << e.what();
            }
        };
        // An instance has to point at a real object, so using another instance as the target is
        // refused.
        expectRefused(src, grp.getChild("inst"), "other", "itself an instance");
        expectRefused(grp, grp, "other", "ancestor");
        // The target may be neither the parent itself nor an object above it. Either would make
        // the hierarchy contain itself.
        expectRefused(grp, archive.getTop(), "other", "ancestor");
        // Instances share the names of ordinary children, and "inst" was taken by the good
        // instance above.
        expectRefused(grp, src, "inst", "Already have an Object named: inst");
    }
    // The refused instances marked the archive as failed; write the good one again to read it.
    {
        OArchive archive(AbcOgawa::WriteArchive(), file);
        OXform src(archive.getTop(), "src");
        OXform grp(archive.getTop(), "grp");
        grp.addChildInstance(src, "inst");
    }
    const abcread::Archive a = ReadChecked(file);
    EXPECT_EQ(a.object("/grp/inst")->metaData, "isInstance=1");
    const abcread::Property& source = Prop(a, "/grp/inst", ".instanceSource");
    // The target is stored as its full path in the archive, so it is found by name when read.
    EXPECT_EQ(source.strings(0), std::vector<std::string>{"/src"});
    EXPECT_EQ(source.sample(0).key, "09e25353ddeacce384e7589614d36844");
}

TEST(Schemas, ArchiveInfoKeys) {
    abctest::ScratchDir scratch;
    struct Case {
        double fps;
        const char* description;
        // The exact list of keys, in byte order: "_ai_DCC_FPS" stands before "_ai_DateWritten"
        // because 'C' sorts before 'a'. A rate of 0 or an empty description leaves its key out
        // altogether.
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {24.0,
         "a test description",
         {"_ai_AlembicVersion", "_ai_Application", "_ai_DCC_FPS", "_ai_DateWritten", "_ai_Description"}},
        {0.0, "", {"_ai_AlembicVersion", "_ai_Application", "_ai_DateWritten"}},
    };
    for (const Case& c : cases) {
        const std::string file = scratch.file("info.abc");
        // The returned archive is not kept. It is destroyed at the end of this statement, so the
        // file is finished before it is read.
        CreateArchiveWithInfo(AbcOgawa::WriteArchive(), file, c.fps, "MyWriter 0.1", c.description,
                              ErrorHandler::kThrowPolicy);
        const abcread::Archive a = ReadChecked(file);
        std::vector<std::string> keys;
        for (const auto& [key, value] : a.metaDataMap)
            keys.push_back(key);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(a.metaDataMap.at("_ai_Application"), "MyWriter 0.1");
        // The date changes with each run, so just its form is checked. A day below 10 is padded
        // with a space.
        EXPECT_TRUE(std::regex_match(
            a.metaDataMap.at("_ai_DateWritten"),
            std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}")));
        EXPECT_TRUE(std::regex_match(
            a.metaDataMap.at("_ai_AlembicVersion"),
            std::regex("Alembic 1\\.8\\.8 \\(built [A-Z][a-z]{2} [ 0-9]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d\\)")));
        if (c.fps > 0) {
            // The rate is written as text with six decimals.
            EXPECT_EQ(a.metaDataMap.at("_ai_DCC_FPS"), "24.000000");
        }
        // The version number packs 1.8.8 as 1 * 10000 + 8 * 100 + 8.
        EXPECT_EQ(a.libraryVersion, 10808);
    }
}

TEST(Schemas, BoundsComputedFromPositions) {
    const float nan = std::nanf("");
    struct Case {
        std::vector<V3f> points;
        Box3d expected;
    };
    std::vector<V3f> many;
    for (int i = 0; i < 13; ++i)
        many.emplace_back(float(i), float(-i), float(i % 5));
    // Point 6 was (6, -6, 1). Its NaN coordinates must be passed over while its y of 100 still
    // counts, so each axis has to be treated separately. The result runs from (0, -12, 0) to (12,
    // 100, 4).
    many[6] = V3f(nan, 100, nan);
    const Case cases[] = {
        {{}, Box3d()},
        {{V3f(1, 2, 3)}, Box3d(V3d(1, 2, 3), V3d(1, 2, 3))},
        {{V3f(1, 2, 3), V3f(-1, 5, 0), V3f(4, -2, 1), V3f(0, 0, 9), V3f(2, 2, -7)},
         Box3d(V3d(-1, -2, -7), V3d(4, 5, 9))},
        {many, Box3d(V3d(0, -12, 0), V3d(12, 100, 4))},
    };
    for (const Case& c : cases) {
        // No points at all must give the default box, which is empty, and not a box around the
        // origin.
        const Box3d b = ComputeBoundsFromPositions(P3fArraySample(c.points));
        EXPECT_EQ(b.min, c.expected.min) << c.points.size();
        EXPECT_EQ(b.max, c.expected.max) << c.points.size();
    }
}
