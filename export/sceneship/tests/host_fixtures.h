/*
 * Builds host materials and maps and takes a material through a full round trip. The free helpers
 * create objects by kind and set parameters by name; the fixture's Write then exports a material,
 * checks the file on disk and parses it back, and the readers below it look into the parsed
 * document. The export's document folder is shared state opened in SetUp and finished in TearDown,
 * so documents have to be written between the two.
 */
#pragma once
// Host materials and maps for the material tests, and documents written and read back.

#include "document_checks.h"
#include "scratch_folder.h"

#include "export/sceneship/materials/document_folder.h"
#include "export/sceneship/materials/material_records.h"
#include "export/sceneship/materials/translation_state.h"
#include "platform/zarnhost/hostmaterials.h"
#include "platform/zbitmaps/bitmap.h"

#include <MaterialXFormat/XmlIo.h>

#include <gtest/gtest.h>

#include <cstdlib>

// Sets a parameter of a host material or map by name.
template <class V>
void SetParam(MtlBase* object, const MCHAR* name, V value) {
    // Looks the name up to get the block and the id to set. An unknown name or a refused value is
    // a fatal failure, but it leaves only this helper; the calling test runs on.
    const auto [block, id] = FindHostParameter(object, name);
    ASSERT_NE(block, nullptr) << WStr(name).ToUTF8();
    ASSERT_TRUE(block->SetValue(id, 0, value)) << WStr(name).ToUTF8();
}

// Fixes the value's type to Texmap*. SetParam called with a BitmapTex* would deduce that narrower
// pointer type instead.
inline void SetMap(MtlBase* object, const MCHAR* name, Texmap* map) {
    SetParam(object, name, map);
}

// A bitmap map of the file, with the given placement.
inline BitmapTex* MakeBitmap(const QString& file, const MCHAR* name = u"Bitmap", float uOffset = 0,
                             float vOffset = 0, float uTiling = 1, float vTiling = 1, float angle = 0,
                             int tiling = U_WRAP | V_WRAP, int channel = 1) {
    // The defaults stand for plain placement: no offset or rotation, tiling of 1, wrapped in both
    // directions, on channel 1. The cast relies on the "bitmap" kind being a BitmapTex.
    auto* bitmap = static_cast<BitmapTex*>(CreateHostMap(u"bitmap"));
    bitmap->SetName(name);
    bitmap->SetMapName(WStr::FromUTF8(file.toStdString()));
    StdUVGen* gen = bitmap->GetUVGen();
    gen->SetUOffs(uOffset, 0);
    gen->SetVOffs(vOffset, 0);
    gen->SetUScl(uTiling, 0);
    gen->SetVScl(vTiling, 0);
    gen->SetWAng(angle, 0);
    gen->SetTextureTiling(tiling);
    gen->SetMapChannel(channel);
    return bitmap;
}

// Write uses the name as the document's file name, so it has to be fit for one.
inline Mtl* MakeMaterial(const MCHAR* kind, const MCHAR* name) {
    Mtl* material = CreateHostMaterial(kind);
    material->SetName(name);
    return material;
}

// A folder for the export's documents and one for source images, for each test.
class MaterialDocumentTest : public ::testing::Test {
protected:
    // The scratch folders are members, so they exist before this runs and outlast TearDown.
    void SetUp() override { sceneship::StartExportDocumentFolder(config.path()); }
    void TearDown() override { sceneship::FinishExportDocumentFolder(false); }

    // Writes the material's document, checks the file as a stand-alone well-formed document (valid, when
    // usable) and reads it back.
    MaterialX::DocumentPtr Write(Mtl* material, const std::vector<int>& channels = {1},
                                 bool expectUsable = true) {
        const QString folder = sceneship::ExportDocumentFolder();
        // Joined without a separator, so the folder text must end in one. A material named Steel
        // goes to Steel.mtlx there.
        path = folder + QString::fromStdString(material->GetName().ToUTF8()) + ".mtlx";
        // An unusable document is still expected on disk and must be well-formed; only the
        // validity check further down is skipped for it. The translation report is printed when
        // the result differs.
        EXPECT_EQ(sceneship::WriteMaterialDocument(path, material, channels), expectUsable)
            << sceneship::TranslationState().TranslationReport;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        text = file.readAll().toStdString();
        EXPECT_EQ(text.find("xi:include"), std::string::npos);
        // A leftover temporary file would mean that the write was not carried through to its end.
        EXPECT_FALSE(QFileInfo::exists(path + ".tmp"));
        // Needs xmllint on the path, as a command that is not found also gives a nonzero status.
        // The single quotes allow spaces in the path, but the material name must not contain a
        // single quote itself.
        EXPECT_EQ(std::system(("xmllint --noout '" + path.toStdString() + "'").c_str()), 0) << text;
        if (expectUsable) {
            EXPECT_EQ(MaterialDocumentProblems(path.toStdString()), "") << text;
        }
        MaterialX::DocumentPtr doc = MaterialX::createDocument();
        // Parsed from the file, so tests see what was stored and not what the writer held in
        // memory.
        MaterialX::readFromXmlFile(doc, path.toStdString());
        return doc;
    }
    // A reference into the shared translation state, not a copy, so its text can change with a
    // later Write.
    const std::string& Report() const { return sceneship::TranslationState().TranslationReport; }
    QString DocumentFile(const QString& name) const { return sceneship::ExportDocumentFolder() + name; }

    ScratchFolder config{"config"};
    ScratchFolder images{"images"};
    // Path and raw text of the last document written, left for checks that the parsed form cannot
    // answer.
    QString path;
    std::string text;
};

// Names of the node's inputs, in order.
inline std::vector<std::string> InputNames(const MaterialX::ElementPtr& element) {
    std::vector<std::string> names;
    // Children can be other elements than inputs, so those are filtered out.
    for (const MaterialX::ElementPtr& child : element->getChildren())
        if (child->isA<MaterialX::Input>())
            names.push_back(child->getName());
    return names;
}

// A missing node and a missing input give the same marker, so a failed comparison shows it instead
// of crashing. An input that is present without a value gives an empty string.
inline std::string Value(const MaterialX::NodePtr& node, const std::string& input) {
    MaterialX::InputPtr in = node ? node->getInput(input) : nullptr;
    return in ? in->getValueString() : "<no input>";
}

// Gives the name of the node feeding the input; empty when the input holds a plain value.
inline std::string Connection(const MaterialX::NodePtr& node, const std::string& input) {
    MaterialX::InputPtr in = node ? node->getInput(input) : nullptr;
    return in ? in->getNodeName() : "<no input>";
}

// A material of the physical class whose "base_weight" holds text, which no float input takes.
class TextWeightMaterial : public Mtl {
public:
    explicit TextWeightMaterial(const MCHAR* name)
        : desc_(0, u"basic", 0, nullptr, 0, 0, {ParamDef(0, u"base_weight", TYPE_STRING).Default(u"heavy")}),
          block_(CreateParameterBlock2(&desc_, nullptr)) {
        SetName(name);
    }
    // Claims the physical material's id, so code that goes by class id treats it as one and meets
    // the text parameter.
    Class_ID ClassID() override { return PHYSICAL_MATERIAL_CLASS_ID; }
    int NumParamBlocks() override { return 1; }
    // The pointer is lent: block_ keeps its reference, and the pointer should not be used after
    // the material is gone.
    IParamBlock2* GetParamBlock(int i) override { return i == 0 ? block_.get() : nullptr; }

private:
    // Must stay declared before block_: members are initialised in this order, and block_ is
    // created from the address of desc_.
    ParamBlockDesc2 desc_;
    RefHolder<IParamBlock2> block_;
};
