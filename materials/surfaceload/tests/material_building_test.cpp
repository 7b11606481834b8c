/*
 * Builds host materials from texture file names through surfaceloadDlg and checks what arrives in
 * the materials, the scene, the material editor and the library files. The fixture clears scene
 * and editor around each test and gives each its own folder. A test adds files, which fill the
 * dialog's tree, sets the dialog's controls by object name, then calls BuildMaterialsFromTree for
 * the materials alone or CreateMaterials for the whole run. Answers to message boxes have to be
 * queued before the call that raises them.
 */
#include "materials/surfaceload/surfaceload_dlg.h"

#include "platform/ZarnQtBridge/tests/qt_test_app.h"
#include "platform/zarnhost/hostmaterials.h"
#include "platform/zarnhost/material_library.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zbitmaps/bitmap.h"
#include "platform/zkernel/bailout.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/mtleditor.h"
#include "platform/zkernel/node_monitor.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zkernel/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace surfaceload {
namespace {

// The result tells four cases apart: an unknown parameter, an empty map slot, a bitmap's file and
// a map of another kind. A mistyped parameter name therefore cannot pass for a slot that is merely
// not wired.
WStr MapFile(Mtl* mtl, int block, const MCHAR* name) {
    IParamBlock2* pb = mtl->GetParamBlock(block);
    const int index = pb->GetDesc()->NameToIndex(name);
    if (index < 0)
        return u"<no parameter>";
    // GetTexmap takes a parameter id, while NameToIndex gives a position in the descriptor, so the
    // index is turned into an id first.
    auto* tex = pb->GetTexmap(pb->GetDesc()->IndextoID(index));
    if (!tex)
        return u"";
    if (auto* bitmap = dynamic_cast<BitmapTex*>(tex))
        return WStr(bitmap->GetMapName());
    return u"<map>";
}

// Unlike MapFile this does not test for an unknown name, so the parameter must exist in the block.
int IntParam(Mtl* mtl, int block, const MCHAR* name) {
    IParamBlock2* pb = mtl->GetParamBlock(block);
    return pb->GetInt(pb->GetDesc()->IndextoID(pb->GetDesc()->NameToIndex(name)));
}

class BuildingTest : public ::testing::Test {
protected:
    void SetUp() override {
        zarnqt_test::EnsureHost();
        // The host's material classes come with the scene library.
        RefHolder<Mtl> probe(CreateHostMaterial(u"physical"));
        // The plugin settings folder moves into this test's own temporary folder before the dialog
        // is made, so nothing saved there by one test is seen by the next.
        IPathConfigMgr::GetPathConfigMgr()->SetDir(
            APP_PLUGCFG_DIR, reinterpret_cast<const MCHAR*>(dir.filePath(QStringLiteral("cfg")).utf16()));
        GetCOREInterface()->ResetScene();
        INodeMtlEditor::GetInstance()->Reset();
        dlg = std::make_unique<surfaceloadDlg>();
        tree = dlg->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    }
    // The dialog goes first, while the scene and editor it worked on are still as the test left
    // them. Quiet mode is switched off here too, because a failed ASSERT can leave a test before
    // it does so itself.
    void TearDown() override {
        dlg.reset();
        GetCOREInterface()->ResetScene();
        INodeMtlEditor::GetInstance()->Reset();
        GetCOREInterface()->SetQuietMode(FALSE);
    }
    // The file is created without content, since the tests go by names and paths. Missing parent
    // folders are made, which lets a name such as "a/wood_col.png" stand for a file in a
    // subfolder.
    QString File(const QString& name) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile(path).open(QIODevice::WriteOnly);
        return path;
    }
    // The tree is filled once, after the last file, so files of one material are grouped together
    // whatever order they are given in.
    void Add(std::initializer_list<const char*> names) {
        for (const char* n : names)
            dlg->AddTextureFile(File(QString::fromUtf8(n)));
        dlg->PopulateMaterialTree();
    }
    // Index 0 is the Physical material and 1 the PBR material, as the class ids in
    // WiringOfBothKinds show.
    void Mode(int kind) { dlg->findChild<QComboBox*>(QStringLiteral("materialMode"))->setCurrentIndex(kind); }
    WStr W(const char* name) {
        return WStr(reinterpret_cast<const MCHAR*>(dir.filePath(QString::fromUtf8(name)).utf16()));
    }

    // Declared before the dialog, so it is destroyed after it and the folder outlives the dialog's
    // use of it.
    QTemporaryDir dir;
    std::unique_ptr<surfaceloadDlg> dlg;
    // Owned by the dialog: it must not be used once dlg is reset.
    QTreeWidget* tree = nullptr;
};

TEST_F(BuildingTest, WiringOfBothKinds) {
    // Nine files share the stem w and so make one material. Roughness and glossiness are both
    // present on purpose of the check that they compete for one map parameter.
    Add({"w_col.png", "w_met.png", "w_gloss.png", "w_rough.png", "w_nrm.png", "w_ao.png", "w_opacity.png",
         "w_emit.png", "w_height.png"});
    struct Wire {
        const MCHAR* param;
        const char* file; // empty: not wired
    };
    // Path order: w_gloss before w_rough, so the roughness file wins the shared parameter.
    const Wire physical[] = {{u"base_color_map", "w_col.png"},  {u"metalness_map", "w_met.png"},
                             {u"roughness_map", "w_rough.png"}, {u"cutout_map", "w_opacity.png"},
                             {u"emit_color_map", "w_emit.png"}, {u"displacement_map", "w_height.png"}};
    const Wire pbr[] = {{u"base_color_map", "w_col.png"},  {u"metalness_map", "w_met.png"},
                        {u"roughness_map", "w_rough.png"}, {u"norm_map", "w_nrm.png"},
                        {u"ao_map", "w_ao.png"},           {u"opacity_map", "w_opacity.png"},
                        {u"emit_color_map", "w_emit.png"}, {u"displacement_map", "w_height.png"}};
    // Both kinds are built from the same tree, so the first build must leave the tree fit for a
    // second.
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        Mode(kind);
        std::vector<Mtl*> made = dlg->BuildMaterialsFromTree();
        ASSERT_EQ(made.size(), 1u);
        // The build hands back raw pointers. The holder keeps a reference while the test reads the
        // material.
        RefHolder<Mtl> keep(made[0]);
        EXPECT_EQ(made[0]->GetName(), WStr(u"w"));
        if (kind == 0) {
            EXPECT_EQ(made[0]->ClassID(), Class_ID(0x3d6b1cec, 0xdeadc001));
            for (const Wire& w : physical)
                EXPECT_EQ(MapFile(made[0], 0, w.param), W(w.file)) << WStr(w.param).ToUTF8();
            // The glossiness file's inversion stays after the roughness file took the map.
            EXPECT_EQ(IntParam(made[0], 0, u"roughness_inv"), 1);
            // The normal file does not go straight into the bump slot: "<map>" says that the map
            // found there is not itself a BitmapTex.
            EXPECT_EQ(MapFile(made[0], 0, u"bump_map"), WStr(u"<map>"));
            IParamBlock2* pb = made[0]->GetParamBlock(0);
            EXPECT_FLOAT_EQ(
                pb->GetFloat(pb->GetDesc()->IndextoID(pb->GetDesc()->NameToIndex(u"bump_map_amt"))), 1.0f);
        } else {
            EXPECT_EQ(made[0]->ClassID(), Class_ID(0xd00f1e00, 0xbe77e500));
            for (const Wire& w : pbr)
                EXPECT_EQ(MapFile(made[0], 1, w.param), W(w.file)) << WStr(w.param).ToUTF8();
            EXPECT_EQ(IntParam(made[0], 1, u"useGlossiness"), 2);
        }
    }
}

TEST_F(BuildingTest, DataMapsAreReadRawAndTheUserCanStopTheBuild) {
    Add({"a_col.png", "a_rough.png", "b_col.png", "c_col.png"});
    std::vector<Mtl*> made = dlg->BuildMaterialsFromTree();
    ASSERT_EQ(made.size(), 3u);
    std::vector<RefHolder<Mtl>> keep(made.begin(), made.end());
    // Block 1 is where the PBR kind has its maps. The test does not call Mode, so it also relies
    // on the dialog starting in that kind.
    const auto info = [&](const MCHAR* name) {
        IParamBlock2* pb = made[0]->GetParamBlock(1);
        auto* map = dynamic_cast<BitmapTex*>(
            pb->GetTexmap(pb->GetDesc()->IndextoID(pb->GetDesc()->NameToIndex(name))));
        return map ? map->GetBitmapInfo() : BitmapInfo();
    };
    EXPECT_EQ(info(u"base_color_map").GetRequestedColorSpace(), WStr());
    EXPECT_EQ(info(u"roughness_map").GetRequestedColorSpace(), WStr(u"Raw"));
    EXPECT_EQ(info(u"roughness_map").GetColorSpaceSource(), 2);
    // The mask looks at two flag bits: 0x01 has to be set and 0x10 clear.
    EXPECT_EQ(info(u"roughness_map").GetCustomFlags() & 0x11, 0x1u);

    // A bail-out asked for while the second material is built stops before the third.
    auto* progress = dlg->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    // The request comes when the bar reaches 1. The build still finishes the material in hand and
    // returns what it has, which makes two of the three.
    const auto stop = QObject::connect(progress, &QProgressBar::valueChanged, [](int v) {
        if (v == 1)
            ZarnSDK::Util::BailOutManager::RequestBailOut();
    });
    made = dlg->BuildMaterialsFromTree();
    // Without this the handler would ask for a bail-out in the next build as well, and the check
    // that a later build runs to its end would fail.
    QObject::disconnect(stop);
    std::vector<RefHolder<Mtl>> keep2(made.begin(), made.end());
    EXPECT_EQ(made.size(), 2u);
    // A later build is not stopped by it.
    made = dlg->BuildMaterialsFromTree();
    std::vector<RefHolder<Mtl>> keep3(made.begin(), made.end());
    EXPECT_EQ(made.size(), 3u);
}

TEST_F(BuildingTest, SameNamedMaterialsOfTwoFoldersStayApart) {
    Add({"a/wood_col.png", "b/wood_col.png"});
    // Both files reduce to the name wood, so only the folder can keep them apart.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    std::vector<Mtl*> made = dlg->BuildMaterialsFromTree();
    ASSERT_EQ(made.size(), 2u);
    RefHolder<Mtl> k0(made[0]), k1(made[1]);
    EXPECT_EQ(MapFile(made[1], 1, u"base_color_map"), W("b/wood_col.png"));
}

TEST_F(BuildingTest, AssignmentRoundRobinTeapotsAndOneUndoStep) {
    Interface* ip = GetCOREInterface();
    Add({"m0_col.png", "m1_col.png", "m2_col.png"});
    // With the editor left out, the one message box of this run is the question about the
    // materials that have no node.
    dlg->findChild<QCheckBox*>(QStringLiteral("populateMEdit"))->setChecked(false);
    Object* none = nullptr;
    INode* only = ip->CreateObjectNode(none);
    ip->SelectNode(only);
    // Three materials meet one selected node. The answer Yes gives the two left over a teapot
    // each, named after the material.
    ZarnSDK::PromptService::Get().QueueDialogAnswer(u"QMessageBox: click Yes");
    const int undo = theHold.UndoCount();
    dlg->CreateMaterials();
    // Materials, assignment and new nodes together add a single entry, so one undo takes the whole
    // run back.
    EXPECT_EQ(theHold.UndoCount(), undo + 1);
    ASSERT_NE(only->GetMtl(), nullptr);
    EXPECT_EQ(only->GetMtl()->GetName(), WStr(u"m0"));
    INode* t1 = ip->GetINodeByName(u"Teapot_PBR_m1");
    INode* t2 = ip->GetINodeByName(u"Teapot_PBR_m2");
    ASSERT_TRUE(t1 && t2);
    // Teapots stand 50 units apart by the material's position in the list: m1 at 1 * 50, m2 at 2 *
    // 50.
    EXPECT_FLOAT_EQ(t1->GetNodeTM(0).GetTrans().y, 50.0f);
    EXPECT_FLOAT_EQ(t2->GetNodeTM(0).GetTrans().y, 100.0f);
    // The teapots are separate nodes over one shared object.
    EXPECT_EQ(t1->GetObjectRef(), t2->GetObjectRef());
    EXPECT_EQ(t2->GetMtl()->GetName(), WStr(u"m2"));
}

TEST_F(BuildingTest, CompactEditorTakesTwentyFourInQuietModeAndNodeViewsAreReused) {
    Interface* ip = GetCOREInterface();
    std::vector<const char*> names;
    std::vector<std::string> keep;
    // Counting from 100 keeps the numbers at three digits, so path order is also number order and
    // slot 23 must hold c123.
    for (int i = 0; i < 30; ++i)
        keep.push_back("c" + std::to_string(100 + i) + "_col.png");
    for (auto& k : keep)
        dlg->AddTextureFile(File(QString::fromStdString(k)));
    dlg->PopulateMaterialTree();
    dlg->findChild<QCheckBox*>(QStringLiteral("assignToSelection"))->setChecked(false);
    INodeMtlEditor* editor = INodeMtlEditor::GetInstance();
    editor->SetMtlEditMode(MTL_EDIT_MODE_COMPACT);
    // No answer is queued for this run: in quiet mode it has to fill the slots without asking.
    ip->SetQuietMode(TRUE);
    dlg->CreateMaterials();
    ASSERT_NE(editor->GetMtlSlot(23), nullptr);
    EXPECT_EQ(editor->GetMtlSlot(23)->GetName(), WStr(u"c123"));
    ip->SetQuietMode(FALSE);
    editor->Reset();
    editor->SetMtlEditMode(MTL_EDIT_MODE_COMPACT);
    // Outside quiet mode the same 30 materials raise a question, and No leaves the compact
    // editor's slots empty.
    ZarnSDK::PromptService::Get().QueueDialogAnswer(u"QMessageBox: click No");
    dlg->CreateMaterials();
    EXPECT_EQ(editor->GetMtlSlot(0), nullptr);

    editor->SetMtlEditMode(MTL_EDIT_MODE_NODES);
    // The second run must find the first one's view by name and add to it: 30 + 30 = 60 nodes in a
    // single view.
    dlg->CreateMaterials();
    dlg->CreateMaterials();
    ASSERT_EQ(editor->GetNumViews(), 1);
    EXPECT_EQ(editor->GetView(0)->GetName(), WStr(u"PBR Import"));
    EXPECT_EQ(editor->GetView(0)->NumNodes(), 60);
    EXPECT_EQ(editor->GetActiveView(), 0);
}

// A custom library path names the file: libraries of one file name in two folders stay apart, what a run
// adds is saved, and the next run reads the file again. A damaged file or a failed save is reported.
TEST_F(BuildingTest, CustomLibrariesAreFoundByPathSavedAndReadAgain) {
    // The format is registered for the whole process, so the end of the test takes it out again.
    zarnhost::InstallMaterialLibraryFormat();
    Add({"m0_col.png", "m1_col.png"});
    dlg->findChild<QCheckBox*>(QStringLiteral("makeMtlLib"))->setChecked(true);
    dlg->findChild<QCheckBox*>(QStringLiteral("assignToSelection"))->setChecked(false);
    dlg->findChild<QCheckBox*>(QStringLiteral("populateMEdit"))->setChecked(false);
    auto* libs = dlg->findChild<QComboBox*>(QStringLiteral("mtlLibs"));
    // A read error becomes the first entry of the list, so a library that cannot be read fails the
    // comparison and shows its message.
    const auto names = [](const QString& file) {
        std::vector<RefHolder<Mtl>> read;
        std::string error;
        std::vector<std::string> out;
        if (!zarnhost::ReadMaterialLibrary(file.toStdString(), read, error))
            out.push_back(error);
        for (const auto& m : read)
            out.push_back(m->GetName().ToUTF8());
        return out;
    };
    const auto slurp = [](const QString& file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QString one = dir.filePath(QStringLiteral("one/mine.zmt"));
    const QString two = dir.filePath(QStringLiteral("two/mine.zmt"));
    QDir().mkpath(dir.filePath(QStringLiteral("one")));
    QDir().mkpath(dir.filePath(QStringLiteral("two")));
    libs->setEditText(one);
    ASSERT_EQ(dlg->CustomLibraryPath(), one);
    dlg->CreateMaterials();
    EXPECT_EQ(names(one), (std::vector<std::string>{"m0", "m1"}));
    const QByteArray first = slurp(one);
    libs->setEditText(two);
    dlg->CreateMaterials();
    EXPECT_EQ(names(two), (std::vector<std::string>{"m0", "m1"}));
    // The second run must not touch the first library, although both files are called mine.zmt.
    EXPECT_EQ(slurp(one), first);

    // A new host session: the file is read and what this run adds comes after it.
    INodeMtlEditor::GetInstance()->Reset();
    libs->setEditText(one);
    dlg->CreateMaterials();
    // What was in the file comes first and the new materials follow. Equal names do not replace
    // each other.
    EXPECT_EQ(names(one), (std::vector<std::string>{"m0", "m1", "m0", "m1"}));

    auto& prompts = ZarnSDK::PromptService::Get();
    const QString damaged = dir.filePath(QStringLiteral("damaged.zmt"));
    {
        QFile f(damaged);
        f.open(QIODevice::WriteOnly);
        f.write("{\"materials\": ");
    }
    libs->setEditText(damaged);
    prompts.QueueDialogAnswer(u"QMessageBox: click OK");
    dlg->CreateMaterials();
    // An empty queue proves that the message box came up and took the answer. The same check
    // serves for the failed save below.
    EXPECT_TRUE(prompts.PendingDialogAnswers().empty());
    EXPECT_EQ(slurp(damaged), QByteArray("{\"materials\": "));
    // A folder that is a file: the library cannot be saved there.
    libs->setEditText(File(QStringLiteral("plain.txt")) + QStringLiteral("/lib.zmt"));
    prompts.QueueDialogAnswer(u"QMessageBox: click OK");
    dlg->CreateMaterials();
    EXPECT_TRUE(prompts.PendingDialogAnswers().empty());
    INodeMtlEditor::SetLibraryFormat(nullptr, nullptr);
}

} // namespace
} // namespace surfaceload
