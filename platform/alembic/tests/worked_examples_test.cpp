// The two archives of the format description, written through the API, must come out byte for
// byte as the real library writes them.

#include "platform/alembic/reader/archive_reader.h"
#include "platform/alembic/tests/test_support.h"

#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

using namespace Alembic::AbcGeom;

namespace {

// The version text the reference files carry, instead of this build's own.
MetaData ReferenceVersion() {
    MetaData md;
    // The text is stored in the archive itself, so one differing character would already break the
    // byte comparison.
    md.set("_ai_AlembicVersion", "Alembic 1.8.8 (built Dec 21 2026 16:11:15)");
    return md;
}

// The archive and the objects in it are locals, so they are released on return and the file is
// finished before the test reads it.
void WriteTransform(const std::string& iFile) {
    OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), iFile, ReferenceVersion());
    OXform xf(archive.getTop(), "xf");
    XformSample sample;
    sample.setTranslation(V3d(1, 2, 3));
    xf.getSchema().set(sample);
}

void WriteTriangle(const std::string& iFile) {
    OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), iFile, ReferenceVersion());
    // Samples start at 1/24 s and follow 1/24 s apart: the first set() below lands at 1/24, the
    // second at 2/24.
    const uint32_t ts = archive.addTimeSampling(TimeSampling(1.0 / 24, 1.0 / 24));
    OPolyMesh tri(archive.getTop(), "tri", ts);
    const std::vector<V3f> first{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<V3f> second{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    const std::vector<int32_t> indices{0, 1, 2};
    const std::vector<int32_t> counts{3};
    tri.getSchema().set(OPolyMeshSchema::Sample(first, indices, counts));
    tri.getSchema().set(OPolyMeshSchema::Sample(second, indices, counts));
}

struct Example {
    const char* fixture;
    void (*write)(const std::string&);
};

// Found by GoogleTest through argument-dependent lookup; without it the parameter would be printed
// as raw bytes, function pointer included.
void PrintTo(const Example& iExample, std::ostream* os) {
    *os << iExample.fixture;
}

class WorkedExamples : public ::testing::TestWithParam<Example> {};

} // namespace

TEST_P(WorkedExamples, WriterReproducesTheReferenceBytes) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("out.abc");
    GetParam().write(file);

    const std::vector<uint8_t> expected =
        abctest::ReadHexFixture(std::string(ZARN_TEST_DATA) + "/" + GetParam().fixture);
    const std::vector<uint8_t> actual = abctest::ReadBytes(file);
    // The sizes must agree first, since the loop indexes both vectors with a bound taken from
    // actual alone.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "first difference at offset 0x" << std::hex << i;

    const abcread::Archive read(file);
    EXPECT_TRUE(read.verify().empty());
}

// Test names may not hold a dot, so "ex1.hex" becomes "ex1"; a further fixture must differ within
// its first three characters, or two tests would share a name.
INSTANTIATE_TEST_SUITE_P(Archives, WorkedExamples,
                         ::testing::Values(Example{"ex1.hex", WriteTransform},
                                           Example{"ex2.hex", WriteTriangle}),
                         [](const auto& iInfo) { return std::string(iInfo.param.fixture).substr(0, 3); });
