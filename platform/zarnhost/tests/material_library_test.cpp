// Material library files: what the editor saves reads back the same, and a damaged file is refused
// with its place and problem while the editor's libraries and the file on disk stay as they were.

#include "platform/zarnhost/hostmaterials.h"
#include "platform/zarnhost/material_library.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zbitmaps/bitmap.h"
#include "platform/zkernel/animate.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/mtleditor.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zarnhost {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are on disk, so two files can be compared byte for byte.
// A file that cannot be opened gives an empty string, not an error.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Hands back the block and, through id, the parameter's place in it. Callers write BlockOf(x,
// name, id)->SetValue(id, ...) in one expression; this works because C++17 evaluates the call
// before the arrow ahead of the arguments after it, so id is already set when it is read.
IParamBlock2* BlockOf(Animatable* object, const MCHAR* name, ParamID& id) {
    const auto [block, found] = FindHostParameter(object, name);
    id = found;
    return block;
}

// A map of a class that library files do not describe.
class PlainMap : public Texmap {
public:
    Class_ID ClassID() override { return Class_ID(0x51, 0x51); }
    ReferenceTarget* Clone() override { return new PlainMap; }
};

// Gives each test an empty folder, an editor that has been reset and the library format installed.
// TearDown takes the format away again, so SetUp has to install it for every test.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Tests within one process share the name, which is why the folder is emptied
        // first.
        dir = fs::temp_directory_path() / ("zarnhost_zmt_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        InstallMaterialLibraryFormat();
        INodeMtlEditor::GetInstance()->Reset();
    }
    void TearDown() override {
        INodeMtlEditor::GetInstance()->Reset();
        INodeMtlEditor::SetLibraryFormat(nullptr, nullptr);
        fs::remove_all(dir);
    }
    WStr Path(const char* name) const { return WStr::FromUTF8((dir / name).string()); }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete before a reader opens it.
    void Write(const char* name, const std::string& text) const { std::ofstream(dir / name) << text; }
    fs::path dir;
};

// Goes round twice: the first pass reads the saved file directly and checks each property, the
// second goes through the editor and compares the text of the two files.
TEST_F(LibraryTest, WhatIsSavedReadsBackTheSame) {
    // Two materials of one name, a data map in raw colour space, a normal-bump map, a multi-material
    // with a named slot and a keyed parameter.
    RefHolder<Mtl> wood(CreateHostMaterial(u"physical"));
    wood->SetName(u"wood");
    RefHolder<Mtl> wood2(CreateHostMaterial(u"physical"));
    wood2->SetName(u"wood");
    BitmapTex* rough = NewDefaultBitmapTex();
    rough->SetName(u"rough");
    BitmapInfo info(u"/tex/wood_rough.png");
    info.SetRequestedColorSpace(u"Raw", 2);
    rough->SetBitmapInfo(info);
    rough->GetUVGen()->SetUScl(2.0f, 0);
    rough->GetUVGen()->SetTextureTiling(U_MIRROR | V_WRAP);
    ParamID id;
    BlockOf(wood.get(), u"roughness_map", id)->SetValue(id, 0, rough);
    Texmap* bump = CreateHostMap(u"normalBump");
    BitmapTex* normal = NewDefaultBitmapTex();
    normal->SetMapName(u"/tex/wood_nrm.png");
    BlockOf(bump, u"normal_map", id)->SetValue(id, 0, static_cast<Texmap*>(normal));
    BlockOf(wood2.get(), u"bump_map", id)->SetValue(id, 0, bump);
    {
        // The key comes from setting the value at frame 10 while this scope is alive. The braces
        // end it at once, so the edits to the multi-material below are made outside it.
        AnimateScope animate;
        BlockOf(wood2.get(), u"roughness", id)->SetValue(id, 10 * GetTicksPerFrame(), 0.25f);
    }
    RefHolder<Mtl> multi(CreateHostMaterial(u"multi"));
    multi->SetName(u"both");
    auto* m = static_cast<MultiMtl*>(multi.get());
    m->SetNumSubs(2);
    m->SetSubMtlAndName(1, wood.get(), u"side");
    // The ID 7 differs from the slot index 1, so a reader that mixed up the two would be caught.
    m->SetSubMtlID(1, 7);

    INodeMtlEditor* editor = INodeMtlEditor::GetInstance();
    // Nothing has written mine.zmt yet, as SetUp emptied the folder; the editor must still give a
    // library to fill.
    MtlBaseLib* lib = editor->LoadMtlLib(Path("mine.zmt"), u"mine.zmt");
    ASSERT_NE(lib, nullptr);
    // The order of adding is the order expected back: read[0] is wood2, read[1] is wood and
    // read[2] is the multi-material. With two materials called wood, position is what tells them
    // apart.
    lib->Add(wood2.get());
    lib->Add(wood.get());
    lib->Add(multi.get());
    ASSERT_TRUE(editor->SaveMtlLib(lib, Path("mine.zmt")));
    const std::string saved = Slurp(dir / "mine.zmt");

    std::vector<RefHolder<Mtl>> read;
    std::string error;
    ASSERT_TRUE(ReadMaterialLibrary(dir / "mine.zmt", read, error)) << error;
    // Three and not four: wood is listed in the library and also used in a slot, but must come
    // back as one entry.
    ASSERT_EQ(read.size(), 3u) << saved;
    EXPECT_EQ(read[0]->GetName(), WStr(u"wood"));
    EXPECT_EQ(read[1]->GetName(), WStr(u"wood"));
    EXPECT_NE(read[0].get(), read[1].get());
    Texmap* readBump = BlockOf(read[0].get(), u"bump_map", id)->GetTexmap(id);
    ASSERT_NE(readBump, nullptr);
    auto* readNormal = dynamic_cast<BitmapTex*>(BlockOf(readBump, u"normal_map", id)->GetTexmap(id));
    ASSERT_NE(readNormal, nullptr);
    EXPECT_EQ(WStr(readNormal->GetMapName()), WStr(u"/tex/wood_nrm.png"));
    IParamBlock2* r = BlockOf(read[0].get(), u"roughness", id);
    EXPECT_EQ(r->GetKeyCount(id), 1);
    EXPECT_FLOAT_EQ(r->GetFloat(id, 10 * GetTicksPerFrame()), 0.25f);
    auto* readRough = dynamic_cast<BitmapTex*>(BlockOf(read[1].get(), u"roughness_map", id)->GetTexmap(id));
    ASSERT_NE(readRough, nullptr);
    EXPECT_EQ(readRough->GetName(), WStr(u"rough"));
    EXPECT_EQ(readRough->GetBitmapInfo().GetRequestedColorSpace(), WStr(u"Raw"));
    EXPECT_FLOAT_EQ(readRough->GetUVGen()->GetUScl(0), 2.0f);
    EXPECT_EQ(readRough->GetUVGen()->GetTextureTiling(), U_MIRROR | V_WRAP);
    auto* readMulti = dynamic_cast<MultiMtl*>(read[2].get());
    ASSERT_NE(readMulti, nullptr);
    EXPECT_EQ(readMulti->GetSubMtl(1), read[1].get()); // the one material, not a copy
    EXPECT_EQ(readMulti->GetSubMtlID(1), 7);
    EXPECT_EQ(readMulti->GetSubMtlSlotName(1), WStr(u"side"));

    // The editor opens the file again with the same entries, and writes the same text.
    editor->Reset();
    // The reset above empties the editor first, so these entries have to come from the file.
    MtlBaseLib* again = editor->LoadMtlLib(Path("mine.zmt"), u"mine.zmt");
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Count(), 3);
    // A second file name leaves mine.zmt alone, and the copy is compared with the text kept from
    // the first save.
    ASSERT_TRUE(editor->SaveMtlLib(again, Path("copy.zmt")));
    EXPECT_EQ(Slurp(dir / "copy.zmt"), saved);
}

TEST_F(LibraryTest, DamagedFilesAreRefusedWithTheirPlace) {
    // Each case pairs a damaged text with a part of the message it must cause. The first text is
    // 40 characters long and lacks its last two braces, so the problem is found at column 41, just
    // past the end. The others are valid JSON with wrong content, and most are placed by a key
    // path such as materials.a.type.
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"{\"materials\": {\"a\": {\"type\": \"physical\"}", "line 1, column 41"},
        {"[1, 2]", "a material library is an object"},
        {"{\"materials\": {\"a\": {\"type\": \"physical\", \"params\": {\"roughness\": \"x\"}}}}",
         "materials.a.params.roughness: must be a number"},
        {"{\"materials\": {\"a\": {\"type\": \"marble\"}}}",
         "materials.a.type: \"marble\" is not a material type"},
        {"{\"materials\": {}, \"library\": [\"b\"]}", "library[0]: names the material \"b\""},
        {"{\"materials\": {\"a\": {\"type\": \"standard\"}}, \"library\": [\"a\", \"a\"]}",
         "library[1]: lists \"a\" twice"},
        {"{\"materials\": {}, \"nodes\": []}", "nodes: is not a known key"},
        {"{\"maps\": {\"m\": {\"type\": \"bitmap\", \"file\": \"x.png\", \"colorSpace\": 3}}}",
         "maps.m.colorSpace: must be a string"},
    };
    INodeMtlEditor* editor = INodeMtlEditor::GetInstance();
    for (const auto& c : cases) {
        Write("bad.zmt", c.text);
        // Declared inside the loop, so that no material or message of an earlier case can satisfy
        // the checks of this one.
        std::vector<RefHolder<Mtl>> read;
        std::string error;
        EXPECT_FALSE(ReadMaterialLibrary(dir / "bad.zmt", read, error)) << c.text;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.text << "\n" << error;
        EXPECT_NE(error.find("bad.zmt"), std::string::npos) << error;
        EXPECT_TRUE(read.empty());
        EXPECT_EQ(editor->LoadMtlLib(Path("bad.zmt"), u"bad.zmt"), nullptr);
    }
    // Checked once after all the cases: none of the refused files may have left a library in the
    // editor's list.
    std::vector<MtlBaseLib*> libs;
    std::vector<WStr> names;
    editor->GetMtlLibraries(libs, names);
    EXPECT_TRUE(libs.empty());
}

TEST_F(LibraryTest, WhatALibraryCannotHoldLeavesTheOldFile) {
    Write("keep.zmt", "{\"materials\": {}}\n");
    INodeMtlEditor* editor = INodeMtlEditor::GetInstance();
    MtlBaseLib* lib = editor->LoadMtlLib(Path("keep.zmt"), u"keep.zmt");
    ASSERT_NE(lib, nullptr);
    RefHolder<Mtl> mtl(CreateHostMaterial(u"physical"));
    mtl->SetName(u"bad");
    ParamID id;
    // PlainMap sits one level down, in a parameter of the material, so the message has to lead
    // there through material, parameter and map.
    BlockOf(mtl.get(), u"base_color_map", id)->SetValue(id, 0, static_cast<Texmap*>(new PlainMap));
    lib->Add(mtl.get());
    EXPECT_FALSE(editor->SaveMtlLib(lib, Path("keep.zmt")));
    std::string text, error;
    EXPECT_FALSE(MaterialLibraryText(*lib, text, error));
    EXPECT_NE(error.find("material \"bad\": parameter \"base_color_map\": map \"Map\" is of a class"),
              std::string::npos)
        << error;
    // The failed save must not have truncated or partly written the file, so its bytes are
    // compared with what the test put there at the start.
    EXPECT_EQ(Slurp(dir / "keep.zmt"), "{\"materials\": {}}\n");
}

} // namespace
} // namespace zarnhost
