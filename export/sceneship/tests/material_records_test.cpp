/*
 * Checks how a host material becomes an export record. Gathering builds the MaterialRecordContext,
 * which hands out unique names and collects names and texture maps, and BuildMaterialRecord fills
 * a ZarnMaterialData from it. With forGltf set, the tests expect a .mtlx document in the export
 * folder beside the classic colours; without it, they expect classic values and map records. The
 * fixture empties the host log before each test, because problems with a document are read back
 * from that log.
 */
#include "host_fixtures.h"

#include "platform/zkernel/core.h"

#include <set>
#include <stdexcept>

using namespace sceneship;

namespace {

// A physical material whose parameters cannot be read: the translation throws.
class ThrowingMaterial : public PhysicalMtl {
public:
    // The exception leaves from inside the translation, at a point where the material may carry
    // its temporary export name.
    IParamBlock2* GetParamBlock(int) override { throw std::runtime_error("host failure"); }
};

// The gathering's side: record names made unique with the material prefix, as the export does.
struct Gathering {
    // Names already given out. A test may insert one beforehand to force a collision.
    std::set<WStr> taken;
    std::unordered_map<const Mtl*, WStr> names;
    FRW::TextureLibrary maps;
    MaterialRecordContext context;

    // The context points at this object's own members and its callback captures this, so a
    // Gathering has to stay where it was built; a copy would still use the names and maps of the
    // first one.
    explicit Gathering(bool gltf) {
        context.forGltf = gltf;
        context.materialNames = &names;
        context.textureMaps = &maps;
        context.mapChannels = {1};
        context.materialName = [this](const WStr& name, bool) {
            // The prefix is tried once, and only for a name that is taken. After that the suffix
            // is appended to the whole name instead of counted up: requests for Wood give Wood,
            // krvlMatWood, krvlMatWood_1 and then krvlMatWood_1_1.
            WStr n = taken.count(name) ? WStr(u"krvlMat") + name : name;
            while (taken.count(n))
                n += u"_1";
            taken.insert(n);
            return n;
        };
    }
};

std::string Utf8(const FRW::WString& s) {
    return WStr(s).ToUTF8();
}

} // namespace

class MaterialRecords : public MaterialDocumentTest {
protected:
    // The base set-up runs first, so anything it logs is cleared too and LogText holds messages of
    // the test body alone.
    void SetUp() override {
        MaterialDocumentTest::SetUp();
        GetCOREInterface()->Log()->Clear();
    }
    // Joins the entries whatever their type, one per line, so an empty result means that nothing
    // at all was logged.
    std::string LogText() const {
        std::string all;
        for (const auto& entry : GetCOREInterface()->Log()->Entries())
            all += entry.text.ToUTF8() + "\n";
        return all;
    }
};

TEST_F(MaterialRecords, GltfMaterialsGetDocumentsAndKeepTheirNames) {
    Gathering g(true);
    RefHolder<Mtl> a(MakeMaterial(u"physical", u"Wood")), b(MakeMaterial(u"gltf", u"Wood")),
        c(MakeMaterial(u"physical", u"Wood")), empty(MakeMaterial(u"physical", u""));
    // The order matters: each record takes a name from the shared pool, so the second and third
    // Wood collide with those before them. The material without a name is expected as Material.
    const char* expected[] = {"Wood", "krvlMatWood", "krvlMatWood_1", "Material"};
    Mtl* materials[] = {a.get(), b.get(), c.get(), empty.get()};
    for (int i = 0; i < 4; ++i) {
        FRW::ZarnMaterialData record;
        BuildMaterialRecord(g.context, materials[i], record);
        EXPECT_EQ(Utf8(record.name), expected[i]);
        EXPECT_EQ(g.names.at(materials[i]).ToUTF8(), expected[i]);
        // The descriptive name stays the host's own full name, although the record name may have
        // been changed to make it unique.
        EXPECT_EQ(Utf8(record.descriptiveName), materials[i]->GetFullName(true).ToUTF8());
        EXPECT_EQ(Utf8(record.materialDocumentPath),
                  (ExportDocumentFolder() + expected[i] + ".mtlx").toStdString());
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdU16String(record.materialDocumentPath)));
        // The classic colours too, for a reader that finds no material in the document.
        const Color diffuse = materials[i]->GetDiffuse();
        EXPECT_EQ(record.diffuseColor, (std::array<float, 4>{diffuse.r, diffuse.g, diffuse.b, 0}));
        EXPECT_TRUE(record.diffuseMap.empty());
    }
    // The documents name their elements after the records; the host names are back.
    for (Mtl* m : {a.get(), b.get(), c.get()})
        EXPECT_EQ(m->GetName(), WStr(u"Wood"));
    // A null name has to come back as null, so that the export leaves no trace on a material that
    // never had a name.
    EXPECT_TRUE(empty->GetName().isNull());
    MaterialX::DocumentPtr doc = MaterialX::createDocument();
    // The third Wood is read back from its file: its surface node carries the unique record name,
    // while the material in the host is called Wood again.
    MaterialX::readFromXmlFile(doc, (ExportDocumentFolder() + "krvlMatWood_1.mtlx").toStdString());
    EXPECT_TRUE(doc->getNode("krvlMatWood_1_surface"));
    EXPECT_EQ(LogText(), "");
}

TEST_F(MaterialRecords, NameIsRestoredWhenTranslationThrows) {
    Gathering g(true);
    RefHolder<Mtl> m(new ThrowingMaterial);
    m->SetName(u"Wood");
    // With Wood taken, the record name becomes krvlMatWood and differs from the host name. Without
    // this collision the two would be equal, and a name left unrestored would go unnoticed.
    g.taken.insert(u"Wood");
    FRW::ZarnMaterialData record;
    EXPECT_THROW(BuildMaterialRecord(g.context, m.get(), record), std::runtime_error);
    EXPECT_EQ(m->GetName(), WStr(u"Wood"));
}

// Goes through four outcomes with one context. The log is cleared between the logging cases, since
// LogText would otherwise still find the message of an earlier one.
TEST_F(MaterialRecords, DocumentsThatAreNotGoodAreReportedAndStillHandedOn) {
    Gathering g(true);
    // Invalid: a value that is no number. The failure is a warning in the host log.
    RefHolder<Mtl> invalid(new TextWeightMaterial(u"Bad"));
    FRW::ZarnMaterialData record;
    BuildMaterialRecord(g.context, invalid.get(), record);
    EXPECT_EQ(Utf8(record.materialDocumentPath), (ExportDocumentFolder() + "Bad.mtlx").toStdString());
    ASSERT_FALSE(GetCOREInterface()->Log()->Entries().empty());
    // A bad document counts as a warning, not an error, and the path checked above is still set.
    EXPECT_EQ(GetCOREInterface()->Log()->Entries().front().type, SYSLOG_WARN);
    EXPECT_NE(LogText().find("Validation failed"), std::string::npos) << LogText();

    // Unwritable: a folder stands where the file should go; the temporary file stays.
    GetCOREInterface()->Log()->Clear();
    RefHolder<Mtl> blocked(MakeMaterial(u"physical", u"Blocked"));
    // A directory of the same name makes it impossible to put the finished file in place, while
    // the temporary file beside it can still be written.
    QDir().mkpath(ExportDocumentFolder() + "Blocked.mtlx");
    FRW::ZarnMaterialData second;
    BuildMaterialRecord(g.context, blocked.get(), second);
    EXPECT_EQ(Utf8(second.materialDocumentPath), (ExportDocumentFolder() + "Blocked.mtlx").toStdString());
    EXPECT_NE(LogText().find("Cannot write material document"), std::string::npos) << LogText();
    EXPECT_TRUE(QFileInfo::exists(ExportDocumentFolder() + "Blocked.mtlx.tmp"));

    // A problem that leaves the document good is reported, and the document handed on.
    GetCOREInterface()->Log()->Clear();
    RefHolder<Mtl> missing(MakeMaterial(u"physical", u"Missing"));
    // The image file is never created, so copying it has to fail.
    SetMap(missing.get(), u"base_color_map", MakeBitmap(images.file("gone.png")));
    FRW::ZarnMaterialData third;
    BuildMaterialRecord(g.context, missing.get(), third);
    EXPECT_FALSE(third.materialDocumentPath.empty());
    EXPECT_NE(LogText().find("Texture copy failed"), std::string::npos) << LogText();

    // Without an export folder nothing is written.
    FinishExportDocumentFolder(false);
    // The same material now gets an empty path, which shows that the path depends on the export
    // folder and not on the material.
    FRW::ZarnMaterialData fourth;
    BuildMaterialRecord(g.context, missing.get(), fourth);
    EXPECT_TRUE(fourth.materialDocumentPath.empty());
}

TEST_F(MaterialRecords, IgesMaterialsGetClassicValuesAndMapRecords) {
    Gathering g(false);
    RefHolder<Mtl> std1(MakeMaterial(u"standard", u"Paint"));
    SetParam(std1.get(), u"diffuse", Color(0.1f, 0.2f, 0.3f));
    // The record stores transparency, the complement of opacity: 1 - 0.25 = 0.75.
    SetParam(std1.get(), u"opacity", 0.25f);
    SetParam(std1.get(), u"selfIllumColorOn", 1);
    SetParam(std1.get(), u"selfIllumColor", Color(1, 0, 0));
    // The amount arrives as the fourth component of the self-illumination colour, next to the red
    // set above.
    SetParam(std1.get(), u"selfIllumAmount", 0.5f);
    const QString image = images.write("grain.png", "x");
    SetMap(std1.get(), u"diffuseMap", MakeBitmap(image, u"Grain", 0.25f, 0.5f, 2, 3, 0, U_WRAP | V_MIRROR));
    SetMap(std1.get(), u"bumpMap",
           MakeBitmap(images.file("nowhere.png"), u"Lost", 0, 0, 1, 1, 0, U_MIRROR | V_MIRROR));
    RefHolder<Mtl> std2(MakeMaterial(u"standard", u"Other"));
    // Shares the name Grain with the diffuse map of the first material but has another image and
    // offsets of 9, so a later map overwriting the first would show in the values below.
    SetMap(std2.get(), u"opacityMap", MakeBitmap(images.write("other.png", "y"), u"Grain", 9, 9));

    FRW::ZarnMaterialData r1, r2;
    BuildMaterialRecord(g.context, std1.get(), r1);
    BuildMaterialRecord(g.context, std2.get(), r2);
    EXPECT_EQ(r1.diffuseColor, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0}));
    EXPECT_EQ(r1.selfIllumColor, (std::array<float, 4>{1, 0, 0, 0.5f}));
    EXPECT_FLOAT_EQ(r1.transparency, 0.75f);
    EXPECT_EQ(Utf8(r1.diffuseMap), "Grain");
    EXPECT_EQ(Utf8(r1.bumpMap), "Lost");
    EXPECT_TRUE(r1.opacityMap.empty());
    EXPECT_TRUE(r1.materialDocumentPath.empty());
    // Self-illumination was not switched on for this material, so all four components are zero.
    EXPECT_EQ(r2.selfIllumColor, (std::array<float, 4>{}));
    EXPECT_EQ(Utf8(r2.opacityMap), "Grain");

    // Three maps were set but they carry two names, and the library is keyed by name.
    ASSERT_EQ(g.maps.size(), 2u);
    const FRW::QVXTextureMapData& grain = g.maps.at(u"Grain"); // the first map of the name
    EXPECT_EQ(Utf8(grain.imagePath), image.toStdString());
    EXPECT_EQ(grain.offsetU, 0.25);
    EXPECT_EQ(grain.offsetV, 0.5);
    EXPECT_EQ(grain.tilingU, 2.0);
    EXPECT_EQ(grain.tilingV, 3.0);
    EXPECT_EQ(grain.wrapU, FRW::kWrapTile);
    EXPECT_EQ(grain.wrapV, FRW::kWrapMirror);
    EXPECT_EQ(grain.hasOffset, 0);
    const FRW::QVXTextureMapData& lost = g.maps.at(u"Lost");
    // The image was never written. The map keeps its record and wrap modes, but its path is left
    // empty.
    EXPECT_TRUE(lost.imagePath.empty());
    EXPECT_EQ(lost.wrapU, FRW::kWrapMirror);
    EXPECT_EQ(lost.wrapV, FRW::kWrapMirror);
    // Without forGltf no document or texture copy may appear on disk.
    EXPECT_TRUE(QDir(config.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}
