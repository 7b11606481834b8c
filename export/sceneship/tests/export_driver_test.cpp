/*
 * Drives whole exports through the host's ExportToFile with the test converter linked in, then
 * decodes what that converter wrote back and compares it with the scene that went in. Two plain
 * tests check the settings functions alone, without a converter. The fixture adds a small scene to
 * the fresh root folder its base class makes; its tests vary the output extension, the options
 * word, the nodes or the converter, and look at the output, the log, the progress history and the
 * leftover files. System units, the export options singleton and the keep-files switch outlive a
 * single test, so code that changes them puts them back.
 */
#include "export/records/shipped_scene.h"
#include "export/sceneship/converter_launch.h"
#include "export/sceneship/export_driver.h"
#include "export/sceneship/exporters.h"
#include "export/sceneship/gltf_export_options.h"
#include "export/sceneship/service_locator.h"
#include "export/sceneship/tests/export_host.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zarnhost/hostmaterials.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/units.h"
#include "platform/zsolidtools/body_makers.h"
#include "platform/zsolidtools/brep_object.h"
#include "platform/ztrimesh/triobject.h"

#include <cstring>
#include <sstream>

using namespace sceneship;
using namespace sceneship_test;

namespace {

class ExportDriver : public ExportHostTest {
protected:
    // The base part has to run first: it resets the scene, which would throw away nodes created
    // before it.
    void SetUp() override {
        ExportHostTest::SetUp();
        // As the plug-in manager does for a loaded module.
        ClassDirectory::Get().AddClass(&GltfExportClassDesc());
        ClassDirectory::Get().AddClass(&IgesExportClassDesc());
        // Meters ship as unit code 5, while inches and unknown units ship as 0, so a unit that got
        // lost on the way shows up in the settings checks.
        SetSystemUnitInfo(UNITS_METERS, 1.0f);
        // A textured triangle with a material, and a second node without one.
        TriObject* tri = CreateNewTriObject();
        Mesh& mesh = tri->GetMesh();
        mesh.setNumVerts(3);
        mesh.setVert(1, Point3(1, 0, 0));
        mesh.setVert(2, Point3(0, 1, 0));
        mesh.setNumFaces(1);
        mesh.faces[0].setVerts(0, 1, 2);
        mesh.setMapSupport(1, TRUE);
        mesh.setNumMapVerts(1, 3);
        // A V away from the middle makes a flip visible: glTF ships 1 - 0.75 = 0.25, IGES keeps
        // 0.75. At 0.5 both would look the same.
        mesh.mapVerts(1)[2] = UVVert(0.25f, 0.75f, 0);
        mesh.mapFaces(1)[0].setTVerts(0, 1, 2);
        INode* box = GetCOREInterface()->CreateObjectNode(tri);
        box->SetName(u"Box");
        Mtl* paint = CreateHostMaterial(u"standard");
        paint->SetName(u"Paint");
        box->SetMtl(paint);
        // A node without an object still ships as a node and gets a material, but adds no mesh.
        GetCOREInterface()->CreateObjectNode(nullptr)->SetName(u"Empty");
    }
    void TearDown() override {
        SetSystemUnitInfo(UNITS_INCHES, 1.0f);
        ExportHostTest::TearDown();
    }
    // Returns the host's result, which the tests expect to be 1 for a finished export and 0 for a
    // failed one. No format is passed; the extension of `output` is what differs between the glTF
    // and IGES tests.
    int Export(const fs::path& output, BOOL suppressPrompts = TRUE, DWORD options = 0) {
        return GetCOREInterface()->ExportToFile(WStr::FromUTF8(output.string()).data(), suppressPrompts,
                                                options);
    }
    // Nothing of the export is left in the host's folders but the output and what the converter wrote.
    bool NothingLeftBehind() const {
        // A folder that was never created counts as empty. The existence check comes first because
        // is_empty throws on a missing path.
        for (const fs::path& folder : {root / "temp", root / "export"})
            if (fs::exists(folder) && !fs::is_empty(folder))
                return false;
        return true;
    }
};

TEST(ExportSettings, CarryTheUnitFormatAndUvOrigin) {
    const struct {
        int unit;
        unsigned format;
        // In order: the unit code, the format (12 for glTF, 6 for IGES) and the UV origin (1 for
        // glTF, 0 for IGES). The units 9 and -1 are none of the known ones and must fall back to
        // code 0, the one for inches.
        FRW::ShippedExportSettings settings;
    } cases[] = {
        {UNITS_METERS, kGltfFormat, {5, 12, 1}},
        {UNITS_INCHES, kGltfFormat, {0, 12, 1}},
        {UNITS_FEET, kIgesFormat, {1, 6, 0}},
        {UNITS_KILOMETERS, kIgesFormat, {6, 6, 0}},
        {9, kGltfFormat, {0, 12, 1}},
        {-1, kIgesFormat, {0, 6, 0}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetSystemUnitInfo(c.unit, 1.0f));
        EXPECT_EQ(ExportSettingsFor(c.format), c.settings) << c.unit << " " << c.format;
    }
    SetSystemUnitInfo(UNITS_INCHES, 1.0f);
}

TEST(ExportSettings, GatherOptionsFollowTheFormatTheSelectionBitAndTheShellChoice) {
    QVX_GLTF_ExportOptions& options = QVX_GLTF_ExportOptions::GetInstance();
    // The options object is shared by the whole process, so the choice found here is restored at
    // the end. The loop uses EXPECT, which doesn't leave the test early, so a mismatch can't skip
    // that.
    const bool was = options.GetShellMaterialUseBakedMtl();
    const struct {
        unsigned format;
        DWORD word;
        bool baked;
        // Only the lowest bit of the word asks for the selection: 0xFE sets the other seven bits
        // of that byte and still gathers the whole scene. The shell material mode is 1 for baked
        // and 2 for not baked under glTF, and 0 for IGES.
        GatherOptions gather;
    } cases[] = {
        {kGltfFormat, 1, true, {1, 1, 1, 1}},
        {kGltfFormat, 0, false, {0, 1, 2, 1}},
        {kGltfFormat, 0xFE, true, {0, 1, 1, 1}},
        {kIgesFormat, 1, false, {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        options.SetShellMaterialUseBakedMtl(c.baked);
        const GatherOptions g = GatherOptionsFor(c.format, c.word);
        EXPECT_EQ(g.selectedOnly, c.gather.selectedOnly);
        EXPECT_EQ(g.forGltf, c.gather.forGltf);
        EXPECT_EQ(g.shellMaterialMode, c.gather.shellMaterialMode);
        EXPECT_EQ(g.uvOrigin, c.gather.uvOrigin);
    }
    options.SetShellMaterialUseBakedMtl(was);
}

TEST_F(ExportDriver, ShipsAGltfExportAndReportsItsUsage) {
    ZarnSDK::Analytics::SetDataCollectionActive(true);
    // Clears what an earlier export in this process may have registered, so the non-null check
    // below proves that this export registered the interface itself.
    ServiceLocator::RegisterService(static_cast<ExpInterface*>(nullptr));
    const fs::path output = root / "out" / "scene.glb";
    EXPECT_EQ(Export(output), 1);
    EXPECT_NE(ServiceLocator::GetExpInterface(), nullptr);
    EXPECT_EQ(ServiceLocator::GetCoreInterface(), GetCOREInterface());

    const FRW::ShippedScene shipped = ReadBack(output);
    EXPECT_EQ(shipped.settings, (FRW::ShippedExportSettings{5, 12, 1}));
    ASSERT_EQ(shipped.nodes.size(), 2u);
    ASSERT_EQ(shipped.meshes.size(), 1u);
    EXPECT_EQ(shipped.meshes[0]->mapVertices[0][2], (FRW::UVPair{0.25f, 0.25f}));
    ASSERT_EQ(shipped.materials.size(), 2u);
    EXPECT_EQ(shipped.materials[0]->name, u"Paint");
    EXPECT_FALSE(shipped.materials[0]->materialDocumentPath.empty());
    // The node without a material gets one named after it, which makes two materials for two
    // nodes.
    EXPECT_EQ(shipped.materials[1]->name, u"WireColor_Empty");

    const auto& sent = ZarnSDK::Analytics::Recorded();
    ASSERT_GE(sent.size(), 2u);
    // The pairs are looked up by position, so this also pins their order. The count of 2 includes
    // the node without a mesh.
    EXPECT_EQ(sent[0].pairs[4], (ZarnSDK::Analytics::KeyValue{u"NODE_COUNT", u"2"}));
    EXPECT_EQ(sent[0].pairs[6], (ZarnSDK::Analytics::KeyValue{u"TOTAL_FACE_COUNT", u"1"}));
    EXPECT_TRUE(NothingLeftBehind());
    EXPECT_TRUE(ProgressEnded());
}

TEST_F(ExportDriver, ShipsAnIgesExportWithClassicMaterialsAndNoUsage) {
    // Collection is on, so an empty record at the end shows that IGES reports nothing, not merely
    // that reporting was off.
    ZarnSDK::Analytics::SetDataCollectionActive(true);
    const fs::path output = root / "out" / "scene.igs";
    EXPECT_EQ(Export(output, FALSE), 1); // prompts allowed: exports all the same
    const FRW::ShippedScene shipped = ReadBack(output);
    EXPECT_EQ(shipped.settings, (FRW::ShippedExportSettings{5, 6, 0}));
    ASSERT_EQ(shipped.meshes.size(), 1u);
    EXPECT_EQ(shipped.meshes[0]->mapVertices[0][2], (FRW::UVPair{0.25f, 0.75f}));
    ASSERT_EQ(shipped.materials.size(), 2u);
    EXPECT_TRUE(shipped.materials[0]->materialDocumentPath.empty());
    EXPECT_TRUE(ZarnSDK::Analytics::Recorded().empty());
    EXPECT_TRUE(NothingLeftBehind());
}

TEST_F(ExportDriver, EveryNodeThatShowsABodyShipsItUnderItsOwnKey) {
    // Both nodes share this one object and the same name, so neither can tell their keys apart.
    Object* pipe = CreateBrepObject(zsolid::MakeCylinderBody(HostSolidContext(), 1, 3));
    for (const MCHAR* name : {u"Pipe", u"Pipe"}) {
        INode* node = GetCOREInterface()->CreateObjectNode(pipe);
        node->SetName(name);
    }
    const fs::path output = root / "out" / "bodies.igs";
    EXPECT_EQ(Export(output), 1);
    const FRW::ShippedScene shipped = ReadBack(output);
    std::vector<FRW::WString> keys;
    for (const auto& node : shipped.nodes)
        if (node->name.starts_with(u"Pipe")) {
            EXPECT_EQ(node->isInstance, 0);
            keys.push_back(node->objectKey);
        }
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NE(keys[0], keys[1]);
    // The converter got one written body file per node, under the node's key, and removed it.
    std::istringstream bodies(ReadText(output.string() + ".bodies"));
    // Entries are read as key and size pairs in the order of the shipped nodes, so the converter
    // must have received the bodies in that order too.
    for (const FRW::WString& key : keys) {
        std::string shippedKey;
        std::uintmax_t size = 0;
        ASSERT_TRUE(bodies >> shippedKey >> size);
        EXPECT_EQ(shippedKey, WStr(key).ToUTF8());
        EXPECT_GT(size, 0u);
    }
    EXPECT_TRUE(NothingLeftBehind());
}

TEST_F(ExportDriver, OnlyTheSelectionWhenAsked) {
    // Picks the node without a mesh: an export that ignored the selection would ship two nodes and
    // one mesh.
    GetCOREInterface()->SelectNode(GetCOREInterface()->GetINodeByName(u"Empty"));
    const fs::path output = root / "out" / "selected.glb";
    EXPECT_EQ(Export(output, TRUE, SCENE_EXPORT_SELECTED), 1);
    const FRW::ShippedScene shipped = ReadBack(output);
    ASSERT_EQ(shipped.nodes.size(), 1u);
    EXPECT_EQ(shipped.nodes[0]->name, u"Empty");
    EXPECT_TRUE(shipped.meshes.empty());
}

TEST_F(ExportDriver, FailuresAreReportedAndLeaveNothingBehind) {
    const struct {
        const char* mode;
        bool converter;
        const char* logged;
    } cases[] = {
        {"crash=2", true, ""},
        {"exit=-1", true, "exit code 255"},
        {"", false, "could not be started"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Without this, an error logged by the previous case could satisfy the check for this one.
        GetCOREInterface()->Log()->Clear();
        ConverterMode(c.mode);
        UseConverter(c.converter ? TestConverter() : fs::path());
        EXPECT_EQ(Export(root / "out" / "failed.glb"), 0);
        EXPECT_TRUE(LoggedError(c.logged));
        EXPECT_TRUE(NothingLeftBehind());
        // The progress history isn't cleared between cases, so the starts and ends of all exports
        // so far have to balance.
        EXPECT_TRUE(ProgressEnded());
    }
    // The host goes on: the next export works.
    ::unsetenv("SCENESHIP_FAKE_CONVERTER");
    // The last case removed the converter link, so it has to be made again before an export can
    // succeed.
    UseConverter(TestConverter());
    EXPECT_EQ(Export(root / "out" / "after.glb"), 1);
}

TEST_F(ExportDriver, KeptTemporaryFilesStayForInspection) {
    KeepTempFilesPrimitive();
    ASSERT_TRUE(ExecuteZarnScriptScript(u"SetKeepTempGLTFExportFiles true"));
    EXPECT_EQ(Export(root / "out" / "kept.glb"), 1);
    // Switched off before the checks, since the setting would otherwise carry over into later
    // exports of this process.
    ASSERT_TRUE(ExecuteZarnScriptScript(u"SetKeepTempGLTFExportFiles false"));
    EXPECT_FALSE(NothingLeftBehind());
    bool document = false;
    // Searches at any depth, so the test doesn't depend on how the export names its subfolders.
    for (const auto& entry : fs::recursive_directory_iterator(root / "export"))
        document |= entry.path().extension() == ".mtlx";
    EXPECT_TRUE(document);
}

} // namespace
