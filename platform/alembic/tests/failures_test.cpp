// Errors come as Alembic::Util::Exception with the library's texts, each headed by the call that
// failed, and an archive on which an error was raised is never left looking complete.

#include "platform/alembic/reader/archive_reader.h"
#include "platform/alembic/tests/test_support.h"

#include <Alembic/AbcCoreHDF5/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>

using namespace Alembic::AbcGeom;
namespace AbcOgawa = Alembic::AbcCoreOgawa;

namespace {

// Returns what() of the library exception that iCall raises, so callers can compare whole texts.
// Another exception type passes through and fails the test, and a call that raises nothing yields
// a marker text that no expected text matches.
std::string ThrownText(const std::function<void()>& iCall) {
    try {
        iCall();
    } catch (const Alembic::Util::Exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Opens the file and drops the result: the text of the reader's error, or "(read fine)" when the
// constructor succeeds. The hashes are not verified here.
std::string ReadError(const std::string& iFile) {
    try {
        abcread::Archive archive(iFile);
    } catch (const abcread::Error& e) {
        return e.what();
    }
    return "(read fine)";
}

// One valid triangle: three positions, the indices 0 to 2 and a single face of three corners. The
// cases below leave out or repeat parts of it.
const std::vector<V3f> kTriangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::vector<int32_t> kIndices{0, 1, 2};
const std::vector<int32_t> kCounts{3};

} // namespace

TEST(Failures, FileThatCannotBeCreated) {
    // The directories "missing/dir" are not made, so opening the file below them has to fail.
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("missing/dir/out.abc");
    const std::string expected =
        "OArchive::OArchive( iFileName )\nERROR: EXCEPTION:\nCould not open file: " + file;
    EXPECT_EQ(ThrownText([&] { OArchive archive(AbcOgawa::WriteArchive(), file); }), expected);
    // The helper that adds archive information must raise the very same text, headed by the
    // OArchive constructor, so both ways of opening share one expected string.
    EXPECT_EQ(ThrownText([&] {
                  CreateArchiveWithInfo(AbcOgawa::WriteArchive(), file, 0.0, "app", "",
                                        ErrorHandler::kThrowPolicy);
              }),
              expected);
    // A failed open must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(Failures, ErrorsLeaveNoFileThatPassesForComplete) {
    struct Case {
        // The whole text, compared for equality. It consists of the name of the failed call, a
        // line with the exception marker, then the reason.
        const char* expected;
        std::function<void(OArchive&)> write;
    };
    const Case cases[] = {
        {"OSchemaObject::OSchemaObject( OObject)\nERROR: EXCEPTION:\nAlready have an Object named: a",
         [](OArchive& a) {
             // Both objects ask for the name "a" under the same parent. The first succeeds and the
             // second constructor raises the error.
             OXform first(a.getTop(), "a");
             OXform second(a.getTop(), "a");
         }},
        {"OPolyMeshSchema::set()\nERROR: EXCEPTION:\nSample 0 must have valid data for all mesh components",
         [](OArchive& a) {
             OPolyMesh mesh(a.getTop(), "m");
             // Positions and counts are present, but the default-constructed index sample holds no
             // data, so the first sample is incomplete.
             mesh.getSchema().set(OPolyMeshSchema::Sample(kTriangle, Int32ArraySample(), kCounts));
         }},
        {"OCurvesSchema::set()\nERROR: EXCEPTION:\nSample 0 must have valid data for all mesh components",
         [](OArchive& a) {
             OCurves curves(a.getTop(), "c");
             // Empty vectors do not count as valid data for the first curves sample. The points
             // schema differs: schemas_test.cpp writes an empty cloud as its first sample.
             curves.getSchema().set(OCurvesSchema::Sample(std::vector<V3f>(), std::vector<int32_t>()));
         }},
        {"ONuPatchSchema::set()\nERROR: EXCEPTION:\nSample 0 must have valid data for all mesh components",
         [](OArchive& a) {
             // The sizes, orders and knots are given, but the positions are missing.
             ONuPatch patch(a.getTop(), "n");
             patch.getSchema().set(ONuPatchSchema::Sample(
                 P3fArraySample(), 3, 1, 2, 1, std::vector<float>{0, 1}, std::vector<float>{0, 1}));
         }},
        // A sample without a shape; a nested call's text is headed by the outer call as well.
        {"OArrayProperty::set()\nERROR: EXCEPTION:\nCannot have a rank-0 array sample",
         [](OArchive& a) { OFloatArrayProperty(a.getTop().getProperties(), "f").set(FloatArraySample()); }},
        {"OPolyMeshSchema::set()\nERROR: EXCEPTION:\nOArrayProperty::set()\nERROR: EXCEPTION:\nProperty P "
         "has more samples than its acyclic time sampling has times",
         [](OArchive& a) {
             // An acyclic sampling lists its times one by one. This one has a single time, 0.0,
             // and so has room for one sample.
             const uint32_t once = a.addTimeSampling(
                 TimeSampling(TimeSamplingType(TimeSamplingType::kAcyclic), std::vector<chrono_t>{0.0}));
             OPolyMesh mesh(a.getTop(), "m", once);
             // The first round uses up the one time. The second fails inside the set() of property
             // P, and the schema's set() adds its own heading in front, which is why the expected
             // text has two headings.
             for (int i = 0; i < 2; ++i)
                 mesh.getSchema().set(OPolyMeshSchema::Sample(kTriangle, kIndices, kCounts));
         }},
        {"OTypedScalarProperty::OTypedScalarProperty()\nERROR: EXCEPTION:\nProperty Speed holds float32_t, "
         "not "
         "int32_t",
         [](OArchive& a) {
             // The property is created as float and then wrapped as int32. The wrapping
             // constructor compares the types and throws, so set(3) is not reached.
             OFloatProperty speed(a.getTop().getProperties(), "Speed");
             OInt32Property(speed.getPtr(), kWrapExisting).set(3);
         }},
    };
    abctest::ScratchDir scratch;
    for (const Case& c : cases) {
        // The cases share one file name, so each archive replaces the failed one before it.
        const std::string file = scratch.file("failed.abc");
        EXPECT_EQ(ThrownText([&] {
                      // The archive is local to the lambda. Unwinding destroys it before
                      // ThrownText catches the exception, so the file is already released when
                      // ReadError opens it.
                      OArchive archive(AbcOgawa::WriteArchive(), file);
                      // A valid object comes first, so the archive has good content by the time
                      // the error is raised. That content must not make the file pass as complete.
                      OXform(archive.getTop(), "written").getSchema();
                      c.write(archive);
                  }),
                  c.expected);
        // The reader must report the missing clean close. A different error, or a successful read,
        // means the failure did not reach the file's closing mark.
        EXPECT_EQ(ReadError(file), "Ogawa file not cleanly closed while being written") << c.expected;
    }
}

TEST(Failures, ArchiveAbandonedByAnExceptionIsNotComplete) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("interrupted.abc");
    // The exception here comes from the caller, not from the library, and no library call has
    // failed. The archive is destroyed during unwinding and must still stay marked as unfinished.
    EXPECT_THROW(
        {
            OArchive archive(AbcOgawa::WriteArchive(), file);
            XformSample sample;
            OXform(archive.getTop(), "written").getSchema().set(sample);
            throw std::runtime_error("the caller gave up");
        },
        std::runtime_error);
    EXPECT_EQ(ReadError(file), "Ogawa file not cleanly closed while being written");
    // Created while an exception is being handled, it is complete as usual.
    try {
        // Inside a handler the exception counts as caught, so std::uncaught_exceptions() is 0
        // there. Destroying an archive in this block is an ordinary release and not part of
        // unwinding. The file name is reused, so the unfinished mark of the first half must be
        // gone as well.
        throw std::runtime_error("handled");
    } catch (const std::exception&) {
        OArchive archive(AbcOgawa::WriteArchive(), file);
    }
    EXPECT_EQ(ReadError(file), "(read fine)");
}

TEST(Failures, MisuseIsRefused) {
    struct Case {
        // A part of the expected text. The headings in front of it are not checked here, unlike in
        // the cases above.
        const char* fragment;
        std::function<void(OObject&)> call;
    };
    const Case cases[] = {
        {"Already have a property named: p",
         [](OObject& top) {
             // The first property is a temporary that is gone by the next statement. Its name
             // stays taken in the compound all the same, and a different value type does not make
             // the name free again.
             OInt32Property(top.getProperties(), "p");
             OFloatProperty(top.getProperties(), "p");
         }},
        {"can not contain '/'", [](OObject& top) { OObject(top, "a/b"); }},
        {"can not be empty", [](OObject& top) { OInt32Property(top.getProperties(), ""); }},
        {"before any sample",
         [](OObject& top) { OInt32Property(top.getProperties(), "q").setFromPrevious(); }},
        {"can not contain '=' or ';'",
         [](OObject&) {
             // Metadata is written as key=value pairs joined by ';', as the expected strings in
             // schemas_test.cpp show. A ';' inside a value could not be told from a separator when
             // read back.
             MetaData md;
             md.set("key", "a;b");
         }},
        {"Invalid time sampling index 7", [](OObject& top) { OInt32Property(top.getProperties(), "r", 7u); }},
        {"more samples than its acyclic time sampling has times",
         [](OObject& top) {
             // Two stored times, 0.5 and 1.5, give room for two samples.
             const uint32_t ts = top.getArchive().addTimeSampling(
                 TimeSampling(TimeSamplingType(TimeSamplingType::kAcyclic), std::vector<chrono_t>{0.5, 1.5}));
             OInt32Property p(top.getProperties(), "s", ts);
             p.set(1);
             p.set(2);
             // The first two calls are accepted, and this third one has no time left and is
             // refused.
             p.set(3);
         }},
        {"strictly increasing",
         [](OObject&) {
             // Equal times are refused too: 1.0 followed by 1.0 does not decrease, but it does not
             // increase either. The constructor throws, so the object needs no further use.
             TimeSampling(TimeSamplingType(TimeSamplingType::kAcyclic), std::vector<chrono_t>{1.0, 1.0});
         }},
        {"finite value above 0", [](OObject&) { TimeSampling(std::nan(""), 0.0); }},
        {"must have the operations of its first sample",
         [](OObject& top) {
             OXform xf(top, "xf");
             XformSample s;
             s.setTranslation(V3d(1, 0, 0));
             xf.getSchema().set(s);
             // The sample already holds a translation, and this adds a scale. The second set()
             // therefore brings two operations where the first sample had one, and is refused.
             s.addOp(XformOp(kScaleOperation), V3d(2, 2, 2));
             xf.getSchema().set(s);
         }},
        {"NUL", [](OObject& top) { OStringProperty(top.getProperties(), "t").set(std::string("a\0b", 3)); }},
    };
    abctest::ScratchDir scratch;
    for (const Case& c : cases) {
        // A new archive for each case keeps names made by one case, such as "p", from colliding
        // with those of another.
        OArchive archive(AbcOgawa::WriteArchive(), scratch.file("misuse.abc"));
        OObject top = archive.getTop();
        // Opening the archive stays outside ThrownText, so a failure there ends the test instead
        // of being taken for the expected refusal.
        const std::string text = ThrownText([&] { c.call(top); });
        EXPECT_NE(text.find(c.fragment), std::string::npos) << text;
    }
}

TEST(Failures, NoopPolicyRecordsTheError) {
    abctest::ScratchDir scratch;
    // Under this policy a failing call does not throw. The error goes to the log of the handle on
    // which it happened.
    OArchive archive(AbcOgawa::WriteArchive(), scratch.file("quiet.abc"), ErrorHandler::kQuietNoopPolicy);
    OXform first(archive.getTop(), "a");
    OXform second(archive.getTop(), "a");
    EXPECT_TRUE(first.valid());
    // The caller notices the failure by the invalid handle, while the earlier object of that name
    // stays usable.
    EXPECT_FALSE(second.valid());
    // The log holds the same text that the throwing policy would raise, with a newline after it.
    EXPECT_EQ(second.getErrorHandler().getErrorLog(),
              "OSchemaObject::OSchemaObject( OObject)\nERROR: EXCEPTION:\nAlready have an Object named: a\n");
}

TEST(Failures, WriteErrorsAreReported) {
    // Every write to /dev/full fails for lack of space.
    const std::vector<V3f> big(200000, V3f(1, 2, 3));
    // The 200000 positions take 2.4 million bytes, at 12 bytes a point. The indices use just the
    // first three, as the amount of data is what matters here. The device itself opens normally,
    // so the error has to come from writing. Only the reason is compared, leaving open which call
    // reports it.
    EXPECT_NE(ThrownText([&] {
                  OArchive archive(AbcOgawa::WriteArchive(), "/dev/full");
                  OPolyMesh mesh(archive.getTop(), "m");
                  mesh.getSchema().set(OPolyMeshSchema::Sample(big, kIndices, kCounts));
              }).find("\nError writing to file: /dev/full (No space left on device)"),
              std::string::npos);
}

// Closing on request reports what kept the file from being written, which the last release could
// only print; nothing can be written afterwards.
TEST(Failures, CloseReportsAWriteFailureAndEndsWriting) {
    abctest::ScratchDir scratch;
    for (const bool hdf5 : {false, true}) {
        SCOPED_TRACE(hdf5 ? "HDF5" : "Ogawa");
        const std::string file = scratch.file(hdf5 ? "limited.h5.abc" : "limited.abc");
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Passing the file size limit raises SIGXFSZ, whose default action ends the process. With
        // the signal ignored, the write returns an error that the library can report.
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        std::string thrown;
        {
            OArchive archive = hdf5 ? OArchive(Alembic::AbcCoreHDF5::WriteArchive(), file)
                                    : OArchive(AbcOgawa::WriteArchive(), file);
            {
                // The object and its schema are released before the limit is lowered, so their own
                // release does not run into it.
                OXform xf(archive.getTop(), "xf");
                XformSample s;
                s.setTranslation(V3d(1, 2, 3));
                xf.getSchema().set(s);
            }
            struct rlimit small = old;
            // Lowering the soft limit alone leaves the hard limit as it was, and that allows the
            // old value to be restored afterwards. The limit comes after the sample has been set,
            // so that the failure falls into close(), whose heading is expected below.
            small.rlim_cur = 512;
            ::setrlimit(RLIMIT_FSIZE, &small);
            thrown = ThrownText([&] { archive.close(); });
            ::setrlimit(RLIMIT_FSIZE, &old);
            // The archive counts as closed even though close() threw. This is checked with the old
            // limit back in force, so the refusal cannot come from a failed write.
            EXPECT_NE(ThrownText([&] { OObject late(archive.getTop(), "late"); }).find("is closed"),
                      std::string::npos);
        }
        ::signal(SIGXFSZ, oldHandler);
        // The text must be headed by close() and name the file. The system's reason after the name
        // is left open.
        EXPECT_NE(thrown.find("OArchive::close()\nERROR: EXCEPTION:\nError writing to file: " + file),
                  std::string::npos)
            << thrown;
        // The kind of damage may differ between the two storages, so the test just asks that the
        // file is not read as a good one.
        EXPECT_NE(ReadError(file), "(read fine)");
    }
    // A close that succeeds leaves a complete file, and closing again does nothing.
    const std::string file = scratch.file("fine.abc");
    {
        OArchive archive(AbcOgawa::WriteArchive(), file);
        OObject(archive.getTop(), "child");
        archive.close();
        // The second call must neither throw nor disturb the finished file.
        archive.close();
    }
    EXPECT_EQ(abcread::Archive(file).top.children.size(), 1u);
}

// Face sets are made with the default sampling; the writer may give them another.
TEST(Failures, FaceSetsTakeATimeSampling) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("faceset.abc");
    {
        OArchive archive(AbcOgawa::WriteArchive(), file);
        // Index 0 is the default sampling that every archive starts with, so this one gets index
        // 1, the number expected below.
        const uint32_t ts = archive.addTimeSampling(TimeSampling(1.0 / 24, 0.5));
        OPolyMesh mesh(archive.getTop(), "mesh", ts);
        mesh.getSchema().set(OPolyMeshSchema::Sample(kTriangle, kIndices, kCounts));
        OFaceSet set = mesh.getSchema().createFaceSet("set");
        // createFaceSet() takes no sampling, so it is set on the schema afterwards and before the
        // first sample.
        set.getSchema().setTimeSampling(archive.getTimeSampling(ts));
        set.getSchema().set(OFaceSetSchema::Sample(std::vector<int32_t>{0}));
    }
    const abcread::Archive a(file);
    EXPECT_EQ(a.object("/mesh/set")->property(".faceset/.faces")->timeSamplingIndex, 1u);
    // The bounds must move to the new sampling together with the faces. Otherwise the two would
    // give different times for the same sample.
    EXPECT_EQ(a.object("/mesh/set")->property(".faceset/.selfBnds")->timeSamplingIndex, 1u);
}
