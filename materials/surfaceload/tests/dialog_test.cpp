/*
 * Exercises the importer dialog through its widgets, which are found by object name. The fixture
 * writes empty texture files into a temporary folder, points the plugin configuration inside it
 * and then builds a dialog. Tests feed that dialog by scan, drop or single file and read the
 * outcome from the tree, the exceptions table, button texts and the record store. Another test
 * compares texts with and without a translation catalogue, and the last one, outside the fixture,
 * looks at the node interface's descriptor.
 */
#include "materials/surfaceload/node_interface.h"
#include "materials/surfaceload/surfaceload_dlg.h"

#include "platform/ZarnQtBridge/tests/qt_test_app.h"
#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/zkernel/pathconfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace surfaceload {
namespace {

// The file stays empty, as the tests rely on names and extensions, not on image content.
// ASSERT_TRUE returns from this helper alone, so a failed open is recorded while SetUp carries on.
void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class DialogTest : public ::testing::Test {
protected:
    // The order matters: the host comes before any widget, and the configuration folder is set
    // before the dialog is built, since a new dialog reads saved settings. A temporary folder per
    // test keeps one test's settings out of the next.
    void SetUp() override {
        zarnqt_test::EnsureHost();
        IPathConfigMgr::GetPathConfigMgr()->SetDir(
            APP_PLUGCFG_DIR, reinterpret_cast<const MCHAR*>(dir.filePath(QStringLiteral("cfg")).utf16()));
        QDir().mkpath(dir.filePath(QStringLiteral("tex/sub")));
        // By name these make wood_2k (two files), wood_4k (one) and metal (two). rock_spec.png
        // fits no slot under the default rules, and notes.txt belongs to no material.
        for (const char* name :
             {"tex/wood_col_2k.png", "tex/wood_rough_2k.png", "tex/wood_col_4k.png",
              "tex/sub/metal_Metalness.png", "tex/sub/metal_nrm.tga", "tex/rock_spec.png", "tex/notes.txt"})
            Touch(dir.filePath(QString::fromUtf8(name)));
        dlg = std::make_unique<surfaceloadDlg>();
        tree = dlg->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    }
    QStringList TopTexts() const {
        QStringList t;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            t << tree->topLevelItem(i)->text(0);
        return t;
    }
    // Members are destroyed in reverse order, so the dialog goes before the folder holding its
    // files. tree belongs to the dialog and must not be used after it.
    QTemporaryDir dir;
    std::unique_ptr<surfaceloadDlg> dlg;
    QTreeWidget* tree = nullptr;
};

TEST_F(DialogTest, FolderIntakeBuildsTheTreeExceptionsAndResolutionBoxes) {
    dlg->ScanTextureFolder(dir.filePath(QStringLiteral("tex")), true);
    dlg->PopulateMaterialTree();
    // Folders sort before their sub-folders: materials are keyed on folder, then name.
    EXPECT_EQ(TopTexts(),
              QStringList({QStringLiteral("wood_2k"), QStringLiteral("wood_4k"), QStringLiteral("metal")}));
    QTreeWidgetItem* wood = tree->topLevelItem(0);
    ASSERT_EQ(wood->childCount(), 2);
    EXPECT_EQ(wood->child(0)->text(1), QStringLiteral("  Basecolor"));
    // A material's second column sums up its files as short tags, each followed by a space: col
    // for wood_col_2k.png, rgh for wood_rough_2k.png.
    EXPECT_EQ(wood->text(1), QStringLiteral("col rgh "));
    auto* unknown = dlg->findChild<QTreeWidget*>(QStringLiteral("unknownTable"));
    ASSERT_EQ(unknown->topLevelItemCount(), 1);
    EXPECT_EQ(unknown->topLevelItem(0)->child(0)->text(1), QStringLiteral("Unknown"));
    auto* button = dlg->findChild<QPushButton*>(QStringLiteral("createMaterials"));
    EXPECT_EQ(button->text(), QStringLiteral("Create 3 Material(s)"));

    // Unchecking the 2k box hides its records; checking it brings them back, all checked.
    auto* box2k = dlg->findChild<QCheckBox*>(QStringLiteral("2k"));
    ASSERT_NE(box2k, nullptr);
    box2k->setChecked(false);
    EXPECT_EQ(TopTexts(), QStringList({QStringLiteral("wood_4k"), QStringLiteral("metal")}));
    box2k->setChecked(true);
    EXPECT_EQ(tree->topLevelItemCount(), 3);

    // Without sub-folders the folder entry fails the extension test.
    dlg->findChild<QCheckBox*>(QStringLiteral("includeSubfolders"))->setChecked(false);
    dlg->findChild<QPushButton*>(QStringLiteral("clearList"))->click();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    dlg->ScanTextureFolder(dir.filePath(QStringLiteral("tex")), false);
    dlg->PopulateMaterialTree();
    EXPECT_EQ(tree->topLevelItemCount(), 2);
}

TEST_F(DialogTest, ExpandedMaterialsShowEachFilesInterpretation) {
    // Size and visibility come first, as visualRect and the grab need a laid-out tree;
    // processEvents below lets pending layout and paint work finish.
    dlg->resize(972, 739);
    dlg->show();
    dlg->ScanTextureFolder(dir.filePath(QStringLiteral("tex")), true);
    dlg->PopulateMaterialTree();
    ASSERT_TRUE(dlg->findChild<QCheckBox*>(QStringLiteral("expandAll"))->isChecked());
    QApplication::processEvents();
    const QImage shot = tree->viewport()->grab().toImage();
    // The bottom-right pixel stands for the background, which holds while the rows do not reach
    // that corner. Grabbing the viewport gives the image the coordinates visualRect uses, at a
    // device pixel ratio of 1.
    const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
    int rows = 0;
    for (int m = 0; m < tree->topLevelItemCount(); ++m) {
        QTreeWidgetItem* material = tree->topLevelItem(m);
        EXPECT_TRUE(material->isExpanded());
        EXPECT_TRUE(material->isFirstColumnSpanned()); // its summary shows only while collapsed
        for (int c = 0; c < material->childCount(); ++c, ++rows) {
            QTreeWidgetItem* file = material->child(c);
            SCOPED_TRACE(file->text(0).toStdString());
            EXPECT_FALSE(file->isFirstColumnSpanned());
            EXPECT_TRUE(file->text(1).startsWith(QStringLiteral("  ")));
            // The label has a cell of its own, wide enough for it, with something drawn in it.
            const QRect cell = tree->visualRect(tree->indexFromItem(file, 1));
            EXPECT_GT(cell.left(), tree->visualRect(tree->indexFromItem(file, 0)).left());
            EXPECT_GE(tree->columnWidth(1), tree->fontMetrics().horizontalAdvance(file->text(1)));
            bool drawn = false;
            // Stops at the first pixel that differs from the background. x is capped at the image
            // width because the column may extend past the visible part.
            for (int x = cell.left(); x < std::min(cell.right(), shot.width()) && !drawn; ++x)
                for (int y = cell.top(); y <= cell.bottom() && !drawn; ++y)
                    drawn = shot.pixel(x, y) != background;
            EXPECT_TRUE(drawn);
        }
    }
    // Two files for wood_2k, one for wood_4k and two for metal; the count proves that the checks
    // in the loops ran.
    EXPECT_EQ(rows, 5);
}

TEST_F(DialogTest, DropsKeysAndSearch) {
    QMimeData mime;
    // The folder gives metal, the single file gives wood_4k, and the web address adds nothing.
    mime.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("tex/sub"))),
                  QUrl::fromLocalFile(dir.filePath(QStringLiteral("tex/wood_col_4k.png"))),
                  QUrl(QStringLiteral("https://x/y.png"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(TopTexts(), QStringList({QStringLiteral("wood_4k"), QStringLiteral("metal")}));
    QTreeWidgetItem* wood = tree->topLevelItem(0);
    QTreeWidgetItem* metal = tree->topLevelItem(1);

    // Space: the first selected material decides; both end unchecked.
    metal->setCheckState(0, Qt::Unchecked);
    wood->setSelected(true);
    metal->setSelected(true);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(wood->checkState(0), Qt::Unchecked);
    EXPECT_EQ(metal->checkState(0), Qt::Unchecked);
    dlg->findChild<QPushButton*>(QStringLiteral("checkAll"))->click();
    EXPECT_EQ(metal->checkState(0), Qt::Checked);

    // Search as a regular expression, rows under collapsed materials left alone.
    tree->clearSelection();
    metal->setExpanded(true);
    wood->setExpanded(false);
    auto* search = dlg->findChild<QLineEdit*>(QStringLiteral("search"));
    // The first branch fits "_nrm." in metal_nrm.tga. 4K finds wood_4k, so case is ignored;
    // wood_col_4k.png would match as well, but its parent is collapsed.
    QTest::keyClicks(search, QStringLiteral("_n.m\\.|4K"));
    EXPECT_TRUE(metal->child(1)->isSelected()); // metal_nrm.tga
    EXPECT_FALSE(metal->child(0)->isSelected());
    EXPECT_TRUE(wood->isSelected());
    EXPECT_FALSE(wood->child(0)->isSelected());

    // Delete with a material and its own file both selected: the material and its records go.
    tree->clearSelection();
    wood->setSelected(true);
    wood->child(0)->setSelected(true);
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(TopTexts(), QStringList({QStringLiteral("metal")}));
    // The two records left are metal's; wood_4k had one, selected both directly and through its
    // material.
    EXPECT_EQ(dlg->Store().Records().size(), 2u);
    // Deleting the last files of a material rebuilds the tree without it.
    tree->clearSelection();
    // Rows are fetched from the tree again, as item pointers taken before the deletion may no
    // longer be valid.
    tree->topLevelItem(0)->child(0)->setSelected(true);
    tree->topLevelItem(0)->child(1)->setSelected(true);
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_TRUE(dlg->Store().Records().empty());
}

TEST_F(DialogTest, OptionsKeepOneDeliveryAndTabSwitchSavesAndReclassifies) {
    auto* populate = dlg->findChild<QCheckBox*>(QStringLiteral("populateMEdit"));
    auto* assign = dlg->findChild<QCheckBox*>(QStringLiteral("assignToSelection"));
    auto* lib = dlg->findChild<QCheckBox*>(QStringLiteral("makeMtlLib"));
    assign->setChecked(false);
    populate->setChecked(false);
    EXPECT_TRUE(assign->isChecked()); // unchecking the last re-checks one
    // With populateMEdit checked again, assignToSelection can be cleared and stays so; clearing
    // populateMEdit after that brings it back.
    populate->setChecked(true);
    assign->setChecked(false);
    EXPECT_FALSE(assign->isChecked());
    populate->setChecked(false);
    EXPECT_TRUE(assign->isChecked());
    EXPECT_FALSE(lib->isChecked());
    lib->setChecked(true);
    EXPECT_TRUE(dlg->findChild<QComboBox*>(QStringLiteral("mtlLibs"))->isEnabled());
    EXPECT_EQ(dlg->findChild<QComboBox*>(QStringLiteral("materialMode"))->currentIndex(), 1);

    dlg->AddTextureFile(dir.filePath(QStringLiteral("tex/rock_spec.png")));
    dlg->PopulateMaterialTree();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    auto* tabs = dlg->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    tabs->setCurrentIndex(1);
    dlg->findChild<QPlainTextEdit*>(QStringLiteral("mtlList"))->setPlainText(QStringLiteral("spec\nmetal"));
    // Returning to the first tab applies the edited list. The record of rock_spec.png is already
    // in the store, so "spec" now gives it a slot without a new scan or a PopulateMaterialTree
    // call.
    tabs->setCurrentIndex(0);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("rock"));

    // A new dialog reads the saved rules and flags.
    surfaceloadDlg again;
    // dlg is still alive here, so the values must have been saved before it closes. The list comes
    // back with a newline after its last rule too.
    EXPECT_EQ(again.findChild<QPlainTextEdit*>(QStringLiteral("mtlList"))->toPlainText(),
              QStringLiteral("spec\nmetal\n"));
    EXPECT_TRUE(again.findChild<QCheckBox*>(QStringLiteral("makeMtlLib"))->isChecked());
}

// The module's embedded catalogue of a language changes what the dialog shows; texts it leaves out,
// and every text of a language without a catalogue, stay as written.
TEST_F(DialogTest, TextsComeFromTheCatalogueOfTheLanguage) {
    const auto texts = [](surfaceloadDlg& d) {
        const auto* tabs = d.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        return QStringList{d.windowTitle(),
                           tabs->tabText(0),
                           tabs->tabText(1),
                           d.findChild<QPushButton*>(QStringLiteral("importFiles"))->text(),
                           d.findChild<QPushButton*>(QStringLiteral("createMaterials"))->text(),
                           d.findChild<QPushButton*>(QStringLiteral("clearList"))->toolTip(),
                           d.findChild<QPlainTextEdit*>(QStringLiteral("roughList"))->toPlainText()};
    };
    const QStringList english = texts(*dlg);
    {
        // The inner scope ends this loader and its dialog before the German loader is made.
        ZarnSDK::QzarnTranslationLoader none(QStringLiteral("surfaceload"));
        EXPECT_FALSE(none.Install(QStringLiteral("it-IT")));
        surfaceloadDlg italian;
        EXPECT_EQ(texts(italian), english);
    }
    ZarnSDK::QzarnTranslationLoader german(QStringLiteral("surfaceload"));
    ASSERT_TRUE(german.Install(QStringLiteral("de-DE")));
    // Built after Install, so its texts are set with the catalogue in place; declared after
    // german, it is also destroyed first.
    surfaceloadDlg translated;
    const QStringList shown = texts(translated);
    EXPECT_EQ(shown[0], QStringLiteral("PBR-Importer"));
    EXPECT_EQ(shown[1], QStringLiteral("Importieren"));
    EXPECT_EQ(shown[2], QStringLiteral("Einstellungen"));
    EXPECT_EQ(shown[3], QStringLiteral("Dateien importieren...."));
    EXPECT_EQ(shown[4], QStringLiteral("0 Material(ien) erstellen"));
    // Untranslated: a tooltip, and the rule lists that classification reads.
    EXPECT_EQ(shown[5], english[5]);
    EXPECT_EQ(shown[6], QStringLiteral("rgh\nrough\nroughness"));
    // The slot lists' labels have no names: found by their text.
    bool found = false;
    for (const QLabel* label : translated.findChildren<QLabel*>())
        found = found || label->text() == QStringLiteral("Rauheit");
    EXPECT_TRUE(found);
}

// The node interface is a mixin: objects answer it by id, scripts do not reach it by name; its
// properties answer by their getters and openMode is a keyword taking topLevelOnly.
TEST(NodeInterface, IsAMixinWithItsPropertiesAndKeyword) {
    FPInterfaceDesc& node = NodeInterfaceDesc();
    EXPECT_EQ(node.GetID(), kNodeInterfaceID);
    // Null or another interface passes here: what counts is that the name does not lead to this
    // one.
    EXPECT_NE(FindPublishedInterface(u"Node"), &node);
    EXPECT_EQ(node.FindFn(u"height"), 6);
    EXPECT_EQ(node.FindFn(u"hideUnusedNodeSlots"), 11);
    EXPECT_EQ(node.GetPropDef(u"reference")->setter_ID, FP_NO_FUNCTION);
    // Function 13 takes a required first parameter and an optional second one, whose enumID leads
    // to its keywords. The ASSERT checks come before the pointers and indexes they guard.
    const FPFunctionDef* show = node.GetFnDef(13);
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(show->params.size(), 2u);
    EXPECT_FALSE(show->params[0].HasDefault());
    EXPECT_TRUE(show->params[1].HasDefault());
    ASSERT_NE(node.GetEnum(show->params[1].enumID), nullptr);
    EXPECT_EQ(node.GetEnum(show->params[1].enumID)->items[1].name, WStr(u"recursive"));
}

} // namespace
} // namespace surfaceload
