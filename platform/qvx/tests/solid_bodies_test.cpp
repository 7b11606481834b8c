// Bodies read through their data: the rebuilt kernel shape, its mesh, and bodies in a translation.

#include "platform/qvx/processor/translation_processor.h"
#include "platform/qvx/solids/body_mesh.h"
#include "platform/qvx/solids/brep_shape.h"
#include "platform/qvx/testing/box_body.h"
#include "platform/qvx/testing/recording_consumer.h"
#include "platform/qvx/testing/simple_model.h"

#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <gtest/gtest.h>

namespace {

using namespace QVX;
using namespace QVX::Testing;

// The map keeps each shape once whatever its orientation, so an edge used by two faces counts
// once. Without sharing, a box would give 6 * 4 = 24 edges, not 12.
int Count(const TopoDS_Shape& shape, TopAbs_ShapeEnum kind) {
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, kind, map);
    return map.Extent();
}

struct Log : TranslationEventListener {
    std::string text;
    void OnEvent(const Event& event) override { text += event.Describe().ToStdString() + "\n"; }
};

TEST(SolidBodies, BodyDataRebuildsAClosedSolidWithSharedEdgesFacingOutwards) {
    const BoxBody box("B", {0, 0, 0}, {1, 2, 3}, kInch);
    const TopoDS_Shape shape = Solids::BuildShape(box);
    EXPECT_TRUE(BRepCheck_Analyzer(shape).IsValid());
    EXPECT_EQ(Count(shape, TopAbs_SOLID), 1);
    EXPECT_EQ(Count(shape, TopAbs_FACE), 6);
    EXPECT_EQ(Count(shape, TopAbs_EDGE), 12) << "edges of one id are one edge";
    EXPECT_EQ(Count(shape, TopAbs_VERTEX), 8);
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    // The volume is signed by the way the faces point, so +6 for 1 * 2 * 3 also shows that they
    // face outwards; an inside-out solid would give -6.
    EXPECT_NEAR(props.Mass(), 6.0, 1e-9);
}

TEST(SolidBodies, MeshesWindOutwardsWithNormalsOnTheirSide) {
    const BoxBody box("B", {-1, 0, 0}, {1, 2, 3}, kMeter);
    const auto mesh = Solids::TessellateBody(box, EditableSolidTessellationSettings(), kMeter);
    EXPECT_EQ(mesh->Id(), UTF8String("B"));
    EXPECT_EQ(mesh->Label(), UTF16String(u"box"));
    UnitTypeEnum unit{};
    EXPECT_EQ(mesh->LengthUnit(unit), kValueSpecified);
    EXPECT_EQ(unit, kMeter);
    bool singleSided = false;
    EXPECT_EQ(mesh->IsSingleSided(singleSided), kValueSpecified);
    EXPECT_TRUE(singleSided);
    ASSERT_EQ(mesh->PolygonCount(), 12u);
    double volume = 0;
    for (uint32_t t = 0; t < mesh->PolygonCount(); ++t) {
        const IPolygon* polygon = nullptr;
        ASSERT_EQ(mesh->PolygonAt(t, polygon), kValueSpecified);
        const auto corners = polygon->VertexIndices();
        ASSERT_EQ(corners.size(), 3u);
        const PolygonVertex a = mesh->VertexAt(corners[0]), b = mesh->VertexAt(corners[1]),
                            c = mesh->VertexAt(corners[2]);
        const Vector ab(b.x - a.x, b.y - a.y, b.z - a.z), ac(c.x - a.x, c.y - a.y, c.z - a.z);
        // The cross product points to the side from which a, b, c run counter-clockwise; its
        // length is twice the triangle's area.
        const Vector n = ab.Cross(ac);
        // Signed volume of the tetrahedron between the origin and the triangle. Over a closed mesh
        // these add up to the enclosed volume, here 2 * 2 * 3 = 12 as x runs from -1 to 1;
        // triangles wound the other way would give -12.
        volume += Vector(a.x, a.y, a.z).Dot(n) / 6.0;
        // Each stored normal must lean to the same side as the winding, or shading and facing
        // would disagree.
        for (const uint32_t corner : polygon->NormalIndices()) {
            const Normal normal = mesh->NormalAt(corner);
            EXPECT_GT(n.Dot(Vector(normal.x, normal.y, normal.z)), 0) << "triangle " << t;
        }
    }
    EXPECT_NEAR(volume, 12.0, 1e-9) << "counter-clockwise seen from outside";
    const IPolygon* none = nullptr;
    // Valid indices are 0 to 11, so 12 is the first one past the end.
    EXPECT_EQ(mesh->PolygonAt(12, none), kValueNotSpecified);
}

// file F -> part P -> body B, in inches.
void BodyScene(SimpleProducer& producer, const BoxBody*& body) {
    producer.Add<SimpleFile>("F", u"scene", kUnitUnknown).children = {"P"};
    producer.Add<SimplePart>("P", u"part", kInch).children = {"B"};
    // The body states no unit, so its numbers count in the part's inches. `body` points to the
    // producer's own object and is valid only as long as the producer is.
    body = &producer.Add<BoxBody>("B", std::array<double, 3>{0, 0, 0}, std::array<double, 3>{1, 1, 100},
                                  kUnitUnknown);
}

TEST(SolidBodies, ATranslationHandsOverBodiesAsMeshesInTheUnitAskedFor) {
    struct Case {
        const char* name;
        bool wantMeshes;
        const char* kind;
        // Unit the consumer should record; the body handed over as it is records none.
        std::optional<UnitTypeEnum> unit;
    };
    for (const Case& c :
         {Case{"meshes", true, "IPolygonMesh", kMeter}, Case{"bodies", false, "IBrep", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        SimpleProducer producer;
        const BoxBody* body = nullptr;
        BodyScene(producer, body);
        RecordingConsumer consumer(true, true, c.wantMeshes);
        Log log;
        TranslationProcessor processor(&producer, &consumer, nullptr);
        processor.AddTranslationEventListener(&log);
        ASSERT_TRUE(processor.Process()) << log.text;
        const ConsumedObject* consumed = consumer.Find("B");
        ASSERT_NE(consumed, nullptr);
        EXPECT_EQ(consumed->kind, c.kind);
        EXPECT_EQ(consumed->lengthUnit, c.unit);
        if (!c.wantMeshes) {
            // `consumed` and `handedOver` run in parallel, so the distance of the found entry from
            // the start of `consumed` is the index of the object that was handed over.
            EXPECT_EQ(consumer.handedOver[static_cast<std::size_t>(consumed - consumer.consumed.data())],
                      body)
                << "the producer's own body";
            continue;
        }
        ASSERT_FALSE(consumed->vertices.empty());
        double top = 0;
        for (const auto& v : consumed->vertices)
            top = std::max(top, v.z);
        EXPECT_NEAR(top, 2.54, 1e-12) << "100 inches of the part, in metres";
        EXPECT_NE(log.text.find("Tessellated the body into 12 triangles."), std::string::npos);
    }
}

TEST(SolidBodies, BodyDataThatMakesNoBodyFailsTheTranslation) {
    SimpleProducer producer;
    const BoxBody* body = nullptr;
    BodyScene(producer, body);
    // An offset of 0.5 along x takes a vertex off the curve of an edge that runs along y or z, so
    // the shape cannot be rebuilt. The cast is allowed since `Add` made the object non-const;
    // `BodyScene` only hands out a const pointer.
    const_cast<BoxBody*>(body)->vertexOffset = {0.5, 0, 0};
    RecordingConsumer consumer;
    Log log;
    TranslationProcessor processor(&producer, &consumer, nullptr);
    processor.AddTranslationEventListener(&log);
    EXPECT_FALSE(processor.Process());
    EXPECT_NE(log.text.find("The body cannot be rebuilt: a vertex lies off its edge's curve."),
              std::string::npos)
        << log.text;
    // The failure comes before the handover, so the consumer has no half-made body.
    EXPECT_EQ(consumer.Find("B"), nullptr);
}

} // namespace
