/*
 * Checks the small services of the framework one by one: text and path helpers, number conversion,
 * matrices, id lists, object storage, events, dates, extension data, polygons and the temporary
 * folder. The tests share no variables, so each can be read alone. Several pin down what happens
 * on bad input, where a function must refuse and leave the caller's value as it was.
 */
#include "platform/qvx/api/events.h"
#include "platform/qvx/api/geometry_math.h"
#include "platform/qvx/api/io_util.h"
#include "platform/qvx/api/object_collector.h"
#include "platform/qvx/api/polygon_mesh.h"
#include "platform/qvx/api/string_util.h"
#include "platform/qvx/api/universe.h"
#include "platform/qvx/extension/materialx_document.h"
#include "platform/qvx/testing/simple_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

using namespace QVX;

// A dot counts only after the last slash, so the one in /out.d starts no extension, and the stem
// ends at the last dot: my scene.v2.GLB gives my scene.v2. A file directly under the root keeps /
// as its branch, while a bare name has an empty one.
TEST(StringUtil, PathPartsFollowTheLastSlashAndTheLastDot) {
    struct Case {
        const char16_t *path, *name, *extension, *stem, *branch;
    };
    const Case cases[] = {
        {u"/out/scene.gltf", u"scene.gltf", u".gltf", u"scene", u"/out"},
        {u"/out/my scene.v2.GLB", u"my scene.v2.GLB", u".GLB", u"my scene.v2", u"/out"},
        {u"/out.d/noext", u"noext", u"", u"noext", u"/out.d"},
        {u"bare.png", u"bare.png", u".png", u"bare", u""},
        {u"/top.txt", u"top.txt", u".txt", u"top", u"/"},
        {u"", u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        // Names the path in a failure message, since all cases run through the same lines.
        SCOPED_TRACE(UTF16String(c.path).ToUTF8Std());
        EXPECT_EQ(StringUtil::ExtractFileName(UTF16String(c.path)), UTF16String(c.name));
        EXPECT_EQ(StringUtil::ExtractExtension(UTF16String(c.path)), UTF16String(c.extension));
        EXPECT_EQ(StringUtil::ExtractFileNameNoExtension(UTF16String(c.path)), UTF16String(c.stem));
        EXPECT_EQ(StringUtil::ExtractBranchPath(UTF16String(c.path)), UTF16String(c.branch));
        EXPECT_EQ(StringUtil::ExtractFileNameNoExtension(UTF16String(c.path).ToUTF8()),
                  UTF16String(c.stem).ToUTF8());
    }
    EXPECT_EQ(StringUtil::ReplaceExtension(u"/t/a.tga", u".png"), UTF16String(u"/t/a.png"));
    // With no extension to replace, the new one is appended.
    EXPECT_EQ(StringUtil::ReplaceExtension(u"/t.d/a", u".png"), UTF16String(u"/t.d/a.png"));
    // Joining gives a single slash whether or not the folder ends in one, and none when the folder
    // is empty.
    EXPECT_EQ(IOUtil::AppendFilePath(UTF16String(u"/a/"), UTF16String(u"b")), UTF16String(u"/a/b"));
    EXPECT_EQ(IOUtil::AppendFilePath(UTF8String("/a"), UTF8String("b")), UTF8String("/a/b"));
    EXPECT_EQ(IOUtil::AppendFilePath(UTF8String(""), UTF8String("b")), UTF8String("b"));
}

TEST(StringUtil, UnsignedNumbersRoundTripAndBadTextLeavesTheValue) {
    EXPECT_EQ(StringUtil::FromUnsignedlong(0), UTF8String("0"));
    // 2 to the power 32 does not fit into 32 bits, so this needs an unsigned long of 64 bits.
    EXPECT_EQ(StringUtil::FromUnsignedlong(4294967296ul, "%lu"), UTF8String("4294967296"));
    EXPECT_EQ(StringUtil::FromUnsignedlong(255, "%lx"), UTF8String("ff"));
    // strtoul alone would accept -1, a leading blank and the digits before a letter, so the
    // function has to be stricter. The last text is far above the largest 64-bit number, which has
    // 20 digits.
    for (const char* bad : {"", "-1", "12a", " 7", "99999999999999999999999"}) {
        unsigned long value = 42;
        EXPECT_FALSE(StringUtil::ToUnsignedlong(bad, value, 10)) << bad;
        EXPECT_EQ(value, 42u);
    }
    unsigned long value = 0;
    EXPECT_TRUE(StringUtil::ToUnsignedlong("17", value, 10));
    EXPECT_EQ(value, 17u);
}

TEST(Strings, ConversionReplacesBrokenSequencesAndLowersAsciiOnly) {
    // The byte ff never occurs in UTF-8. The literal is split because b is a hex digit and would
    // otherwise join the escape.
    EXPECT_EQ(UTF16String(UTF8String("a\xff"
                                     "b")),
              UTF16String(u"a\uFFFDb"));
    // A high surrogate without its partner becomes U+FFFD, which is EF BF BD in UTF-8.
    const char16_t lone[] = {u'x', 0xD800, 0};
    EXPECT_EQ(UTF16String(lone).ToUTF8(), UTF8String("x\xEF\xBF\xBD"));
    EXPECT_EQ(UTF16String(u"Scene.GLB").ToLower(), UTF16String(u"scene.glb"));
    EXPECT_EQ(UTF8String("ÄPNG").ToLower(), UTF8String("Äpng"));
}

// Values out of range stop at the nearest limit and do not wrap: -5 becomes 0, not 4294967291. NaN
// has no nearest limit and stays NaN.
TEST(NumericConverter, NarrowingSaturates) {
    EXPECT_EQ(NumericConverter::DoubleToFloat(1e300), std::numeric_limits<float>::max());
    EXPECT_EQ(NumericConverter::DoubleToFloat(-1e300), std::numeric_limits<float>::lowest());
    EXPECT_TRUE(std::isnan(NumericConverter::DoubleToFloat(std::nan(""))));
    EXPECT_EQ(NumericConverter::SizeToInt(std::size_t(1) << 40), std::numeric_limits<int>::max());
    EXPECT_EQ(NumericConverter::IntToUInt(-5), 0u);
    char buffer[4];
    // Five bytes do not fit into four, so the copy is refused, while four bytes fill the buffer
    // exactly.
    EXPECT_FALSE(SafeString::memcpy_sf(buffer, sizeof buffer, "12345", 5));
    EXPECT_TRUE(SafeString::memcpy_sf(buffer, sizeof buffer, "1234", 4));
}

TEST(Matrix3d, TransformMapsByTheFirstThenTheSecond) {
    // Rows are stored one after the other, with the translation in the fourth column.
    const double moveX[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double rotateZ[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The order matters: turning first and moving second would give (5,1,0).
    const Matrix3d combined = Matrix3d(moveX).Transform(Matrix3d(rotateZ));
    const Vector p = combined.TransformPoint({1, 0, 0});
    EXPECT_DOUBLE_EQ(p.x, 0); // (1,0,0) moved to (6,0,0), then turned to (0,6,0)
    EXPECT_DOUBLE_EQ(p.y, 6);
    EXPECT_TRUE(Matrix3d().IsIdentity());
    EXPECT_FALSE(combined.IsIdentity());

    // Rows say where the source axes go: Z up becomes Y up, -Y front becomes +Z.
    Matrix rows;
    // The point acts as a row vector here, so (0,0,1) picks the third row, (0,1,0), and (0,-1,0)
    // gives the second row negated, (0,0,1).
    rows.SetRows({1, 0, 0}, {0, 0, -1}, {0, 1, 0});
    const Matrix3d zUpToYUp = Transf(rows, Vector(0, 0, 0), 1.0, true, false, false).ToMatrix3d();
    const Vector up = zUpToYUp.TransformPoint({0, 0, 1});
    const Vector front = zUpToYUp.TransformPoint({0, -1, 0});
    EXPECT_EQ(up, Vector(0, 1, 0));
    EXPECT_EQ(front, Vector(0, 0, 1));
}

TEST(Vector, OrthogonalIsAUnitPerpendicular) {
    // Two axis directions and one general vector of length 13: the result must have length 1
    // whatever the length of the input.
    for (const Vector v : {Vector(0, 0, 1), Vector(1, 0, 0), Vector(3, -4, 12)}) {
        const Vector o = v.Orthogonal();
        EXPECT_NEAR(o.Length(), 1.0, 1e-12);
        EXPECT_NEAR(o.Dot(v), 0.0, 1e-12);
    }
    // The zero vector has no direction to be perpendicular to, so it stays zero. Normalize below
    // leaves zeros too, where a plain division by the length would give NaN.
    EXPECT_EQ(Vector().Orthogonal(), Vector());
    double x = 0, y = 0, z = 0;
    MathUtil::Normalize(x, y, z);
    EXPECT_EQ(x, 0.0);
    EXPECT_TRUE(UnitVector().IsNullUnitvec());
    EXPECT_DOUBLE_EQ(UnitVector(0, 0, 2).Z(), 1.0);
}

TEST(IdSet, KeepsOrderAndComparesAsASequence) {
    IdSet ids;
    EXPECT_TRUE(ids.AddWithUniquenessCheck("b"));
    EXPECT_TRUE(ids.AddWithUniquenessCheck("a"));
    EXPECT_FALSE(ids.AddWithUniquenessCheck("b"));
    // The unchecked call lets a duplicate in, so repeats are possible and count in comparisons.
    ids.AddWithoutUniquenessCheck("b");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(ids, (IdSet{"b", "a", "b"}));
    // Comparison is lexicographic: a sequence that is a prefix of another comes first.
    EXPECT_LT((IdSet{"a"}), (IdSet{"a", "b"}));
    EXPECT_LT((IdSet{}), (IdSet{"a"}));
    {
        // Adds c for the length of this scope and takes it off at the closing brace: 3 ids, then
        // 4, then 3 again.
        DynamicPath push(ids, "c");
        EXPECT_EQ(ids.Size(), 4u);
    }
    EXPECT_EQ(ids.Size(), 3u);

    IdSetSet sets;
    EXPECT_TRUE(sets.AddWithUniquenessCheck({"s1"}));
    EXPECT_TRUE(sets.AddWithUniquenessCheck({"s2"}));
    EXPECT_FALSE(sets.AddWithUniquenessCheck({"s1"}));
    // Starts at 99 so that a written index can be told from an untouched variable.
    std::size_t at = 99;
    EXPECT_TRUE(sets.Query({"s2"}, at));
    EXPECT_EQ(at, 1u);
    EXPECT_FALSE(sets.Query({"s3"}, at));
}

TEST(ObjectCollector, KeepsTheFirstOfAnIdAndFreesAllOnDestroy) {
    using Testing::SimpleStyle;
    ObjectCollector collector;
    // The raw pointer may be read while the collector keeps the object, even after Dispose, but
    // not after Destroy.
    IObject* first = collector.AddObject(std::make_unique<SimpleStyle>("s", u"first"));
    collector.AddObject(std::make_unique<SimpleStyle>("s", u"second"));
    EXPECT_EQ(collector.QueryObject("s"), first);
    EXPECT_TRUE(collector.HasObject("s"));
    EXPECT_EQ(collector.QueryObject("none"), nullptr);
    collector.Dispose("s");
    EXPECT_FALSE(collector.HasObject("s"));
    EXPECT_EQ(first->Label(), UTF16String(u"first")) << "disposed objects live until Destroy";
    collector.Destroy();
    EXPECT_EQ(collector.Size(), 0u);
}

TEST(EventManager, KeepsACopySoTheSenderMayDeleteItsEvent) {
    EventManager events;
    {
        // The inner scope ends the life of both originals before the checks, so what is read later
        // has to come from the manager's own copies.
        auto warning = std::make_unique<GeneralWarningEvent>(kRoleConsumer, u"careful");
        warning->SetEventSeverity(Event::kSeverityInformation);
        warning->SetObjectId("mesh-1");
        events.NotifyEvent(warning.get());
        FileException error("bad file");
        error.SetErrorCode(9);
        error.SetFileName(u"/x.obj");
        error.SetReporter(kRoleConsumer);
        events.NotifyEvent(ExceptionEvent(Event::kEventError, error));
    }
    ASSERT_EQ(events.EventCount(), 2u);
    const auto warning = events.EventAt(0);
    EXPECT_EQ(warning->Message(), UTF16String(u"careful"));
    EXPECT_EQ(warning->EventSeverity(), Event::kSeverityInformation);
    EXPECT_THAT(warning->Describe().ToStdString(), ::testing::HasSubstr("[object mesh-1]"));
    // Held in a variable because the raw pointers cast from it below do not keep the event alive.
    const auto copy = events.EventAt(1);
    const auto* error = dynamic_cast<const ExceptionEvent*>(copy.get());
    ASSERT_NE(error, nullptr);
    // The cast would fail if copying had cut the exception down to its base class, which would
    // lose the file error's own kind.
    const auto* file = dynamic_cast<const FileException*>(&error->GetException());
    ASSERT_NE(file, nullptr) << "the exception keeps its kind";
    EXPECT_EQ(file->ErrorCode(), 9);
    EXPECT_EQ(error->Reporter(), kRoleConsumer);
    EXPECT_EQ(events.EventAt(2), nullptr);
}

// 2024 is a leap year and 2023 is not, so 29 February is accepted first and refused below. A date
// without a time gets hour 0.
TEST(Time, FromStringAcceptsDatesWithOptionalTimeOnly) {
    Time t;
    ASSERT_TRUE(Time::FromString("2024-02-29T13:05:09", t));
    EXPECT_EQ(t.ToString(), UTF8String("2024-02-29T13:05:09"));
    ASSERT_TRUE(Time::FromString("2023/12/01", t));
    EXPECT_EQ(t.hour, 0);
    ASSERT_TRUE(Time::FromString("2023-12-01 08:30", t));
    EXPECT_EQ(t.minute, 30);
    // Among the refused texts are a month 13, a month of one digit, an hour 25 and a trailing time
    // zone letter.
    for (const char* bad : {"", "2023-02-29", "2023-13-01", "2023-1-01", "2023-01-01T25:00",
                            "2023-01-01T10:00:00Z", "yesterday"}) {
        // A copy of the last good time shows that a refused text changes nothing.
        Time kept = t;
        EXPECT_FALSE(Time::FromString(bad, kept)) << bad;
        EXPECT_EQ(kept, t);
    }
}

TEST(MaterialXDocument, TravelsAsExtensionDataOfItsOwnType) {
    using MaterialXDocumentExtensionData::MaterialXDocument;
    const MaterialXDocument document(UTF16String(u"/tmp/mat é.mtlx"));
    const ExtensionDataContent content = document.AsExtensionDataContent();
    EXPECT_EQ(content.TypeId(), UTF8String("5FD42F44-59AB-44E4-8958-897DA776F255"));
    // Reading the content back gives the same name, é included, while content of another type id
    // gives an empty name.
    EXPECT_EQ(MaterialXDocument(content).DocumentName(), UTF16String(u"/tmp/mat é.mtlx"));
    EXPECT_TRUE(MaterialXDocument(ExtensionDataContent("other", "x")).DocumentName().IsEmpty());
}

TEST(EditablePolygon, RefusesIndexListsOfTheWrongLength) {
    EditablePolygon* polygon = PolygonFactory::Create(3);
    const uint32_t corners[] = {0, 1, 2};
    const int32_t channels[] = {1, 2};
    const uint32_t uvs[] = {0, 10, 1, 11, 2, 12};
    EXPECT_FALSE(polygon->SetVertexIndices(2, corners));
    EXPECT_TRUE(polygon->SetVertexIndices(3, corners));
    // Two sets for three corners need 2 channels and 3 * 2 = 6 indices. This call has 5 indices,
    // the next one only 1 channel.
    EXPECT_FALSE(polygon->SetTextureVertexIndices(2, 2, channels, 5, uvs));
    EXPECT_FALSE(polygon->SetTextureVertexIndices(2, 1, channels, 6, uvs));
    ASSERT_TRUE(polygon->SetTextureVertexIndices(2, 2, channels, 6, uvs));
    uint32_t sets = 0;
    std::span<const int32_t> gotChannels;
    std::span<const uint32_t> gotIndices;
    polygon->TextureVertexIndices(sets, gotChannels, gotIndices);
    EXPECT_EQ(sets, 2u);
    // Indices run corner by corner, so the position is 1 * 2 + 1 = 3.
    EXPECT_EQ(gotIndices[3], 11u); // corner 1, set 1
    EXPECT_TRUE(polygon->NormalIndices().empty());
    // Given back last, because the spans read above do not own their elements.
    polygon->Release();
}

TEST(IOUtil, TempFolderComesBackAfterRemoval) {
    const UTF16String folder = IOUtil::QVXTempFolderPath();
    EXPECT_TRUE(IOUtil::IsPathExisted(folder));
    EXPECT_FALSE(IOUtil::IsFileExisted(folder));
    EXPECT_TRUE(IOUtil::RemoveAll(folder));
    EXPECT_FALSE(IOUtil::IsPathExisted(folder));
    // Asking for the path also creates the folder, so it exists again after this line.
    EXPECT_EQ(IOUtil::QVXTempFolderPath(), folder);
    EXPECT_TRUE(IOUtil::IsPathExisted(folder));
    IOUtil::RemoveAll(folder);
    EXPECT_NE(IOUtil::ModuleBase("qvx_api"), UTF8String(""));
    // An unknown module gives an empty text and no exception.
    EXPECT_EQ(IOUtil::ModuleBase("no_such_module"), UTF8String(""));
}
