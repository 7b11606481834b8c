/*
 * Drives the process-wide material editor through its public interface: a bank of slots, named
 * views that hold material nodes, and material libraries kept by file path. The tests share one
 * editor instance, so the fixture empties it and drops the library format after each of them. The
 * library test plugs in a reader and a writer that keep one material name per line, so loading and
 * saving run against real files in the temporary directory.
 */
#include "platform/zkernel/mtleditor.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class Plain : public Mtl {
public:
    explicit Plain(const char16_t* name) { SetName(name); }
};

class MtlEditorTest : public ::testing::Test {
protected:
    // The editor outlives the test object, so slots, views and libraries left here would show up
    // in the next test. The format functions are static state as well and need their own clearing.
    void TearDown() override {
        editor->Reset();
        INodeMtlEditor::SetLibraryFormat(nullptr, nullptr);
    }
    INodeMtlEditor* editor = INodeMtlEditor::GetInstance();
};

TEST_F(MtlEditorTest, IsACoreInterfaceWithTwentyFourSlots) {
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(GetCOREInterface(NODE_MTL_EDITOR_INTERFACE), editor);
    RefHolder<Mtl> a(new Plain(u"a"));
    // Slots run from 0 to 23. Index 23 is the last one that takes a material, while 24 and -1 are
    // refused, not clamped, and reading slot 24 gives null.
    EXPECT_TRUE(editor->PutMtlToMtlEditor(a.get(), 23));
    EXPECT_EQ(editor->GetMtlSlot(23), a.get());
    EXPECT_FALSE(editor->PutMtlToMtlEditor(a.get(), 24));
    EXPECT_FALSE(editor->PutMtlToMtlEditor(a.get(), -1));
    EXPECT_EQ(editor->GetMtlSlot(24), nullptr);
    editor->SetMtlEditMode(MTL_EDIT_MODE_COMPACT);
    EXPECT_EQ(editor->GetMtlEditMode(), 0);
}

TEST_F(MtlEditorTest, ViewsByNameHoldMaterialNodes) {
    EXPECT_EQ(editor->GetViewByName(u"PBR Import"), -1);
    const int v = editor->CreateView(u"PBR Import");
    EXPECT_EQ(editor->GetViewByName(u"PBR Import"), v);
    // A longer name that starts with a known one must not match, so the lookup has to compare
    // whole names.
    EXPECT_EQ(editor->GetViewByName(u"PBR Importer"), -1);
    MtlEditView* view = editor->GetView(v);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetInterface(NODE_MTL_EDITOR_VIEW_INTERFACE), view);
    RefHolder<Mtl> a(new Plain(u"a"));
    // Putting the same material in twice makes two nodes, numbered 0 and 1. A null material gets
    // -1.
    EXPECT_EQ(view->CreateMaterialNode(a.get(), IPoint2(0, 0)), 0);
    EXPECT_EQ(view->CreateMaterialNode(a.get(), IPoint2(0, 0)), 1);
    EXPECT_EQ(view->CreateMaterialNode(nullptr, IPoint2(0, 0)), -1);
    // Both nodes were created at (0, 0), so the y of 100 on node 1 can only come from the layout.
    view->LayoutNodes();
    EXPECT_EQ(view->GetNode(1).pos.y, 100);
    editor->SetActiveView(v);
    EXPECT_EQ(editor->GetActiveView(), v);
}

// Adds one material per line until the input ends. A line "bad" stops with an error, but names
// read before it are already in lib, so a failed read can leave it partly filled. A file that
// cannot be opened yields no lines and counts as an empty library.
bool ReadNames(const std::filesystem::path& file, MtlBaseLib& lib, std::string& error) {
    std::ifstream in(file);
    std::string name;
    while (std::getline(in, name)) {
        if (name == "bad") {
            error = "not a library";
            return false;
        }
        lib.Add(new Plain(WStr::FromUTF8(name).data()));
    }
    return true;
}

bool WriteNames(const MtlBaseLib& lib, const std::filesystem::path& file, std::string&) {
    std::ofstream out(file);
    for (int i = 0; i < lib.Count(); ++i)
        out << lib[i]->GetName().ToUTF8() << "\n";
    // A stream that failed to open or to write converts to false, which the caller sees as a
    // failed save.
    return static_cast<bool>(out);
}

TEST_F(MtlEditorTest, LibrariesAreFoundByPathAndSavedThroughTheFormat) {
    INodeMtlEditor::SetLibraryFormat(ReadNames, WriteNames);
    const auto dir = std::filesystem::temp_directory_path() / "mtleditor_test";
    std::filesystem::create_directories(dir);
    const WStr one = WStr::FromUTF8((dir / "a").string() + ".zmt");
    std::filesystem::create_directories(dir / "other");
    const WStr two = WStr::FromUTF8((dir / "other" / "a.zmt").string());
    // Files left by an earlier run would put materials into the first load and upset the count of
    // 1 checked below.
    std::filesystem::remove(one.ToUTF8());
    std::filesystem::remove(two.ToUTF8());

    // Two files of one file name are two libraries.
    MtlBaseLib* first = editor->LoadMtlLib(one, u"a.zmt");
    MtlBaseLib* second = editor->LoadMtlLib(two, u"a.zmt");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // The path decides identity: loading it again returns the library already held, and the new
    // name replaces the one it was listed under.
    EXPECT_EQ(editor->LoadMtlLib(one, u"renamed"), first);
    std::vector<MtlBaseLib*> libs;
    std::vector<WStr> names;
    editor->GetMtlLibraries(libs, names);
    ASSERT_EQ(libs.size(), 2u);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], WStr(u"renamed"));

    first->Add(new Plain(u"wood"));
    EXPECT_TRUE(editor->SaveMtlLib(first, one));
    // Emptying the editor forces the next load to read the file, so finding "wood" proves that the
    // save wrote it.
    editor->Reset();
    MtlBaseLib* again = editor->LoadMtlLib(one, u"a.zmt");
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Count(), 1);
    EXPECT_EQ(again->FindMtlByName(u"wood"), 0);

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load reads it.
    std::ofstream(two.ToUTF8()) << "bad\n";
    EXPECT_EQ(editor->LoadMtlLib(two, u"b"), nullptr);
    EXPECT_FALSE(editor->SaveMtlLib(nullptr, one));
    std::filesystem::remove_all(dir);
}

} // namespace
