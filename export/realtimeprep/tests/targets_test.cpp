// The export targets: the object-set list that follows the host's named selection sets, the export
// type, and the export button's state as the selection changes.

#include "export/realtimeprep/export_targets.h"
#include "export/realtimeprep/tests/dialog_host.h"
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/inode.h"

#include <QTest>

using namespace realtimeprep_test;
namespace K = GameExportKey;

namespace {

constexpr char kScene[] = R"({
  "meshes": {"tri": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}},
  "nodes": [{"name": "Hero", "mesh": "tri"}, {"name": "Empty"}],
  "selectionSets": {"A": ["Hero"], "B": ["Empty"]}
})";

class Targets : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        LoadScene(kScene);
    }
    static QStringList Items(const QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    static INamedSelectionSetManager& Sets() { return *INamedSelectionSetManager::GetInstance(); }
};

TEST_F(Targets, TheFirstRefreshDropsTheEmptyItemAgain) {
    GameExportController* controller = GameExportController::GetInstance();
    Current().SetString(K::SelectionSet, u"B");
    Current().SetInt(K::SelectionType, 2);
    RealtimePrepComboBox combo(controller);
    combo.RefreshSelectionSets();
    EXPECT_EQ(Items(&combo), (QStringList{"A", "B"}));
    EXPECT_EQ(combo.currentText(), QStringLiteral("A"));
    EXPECT_TRUE(combo.isEnabled());
    // A stored name and a shown item: no empty item.
    combo.setCurrentIndex(1);
    combo.RefreshSelectionSets();
    EXPECT_EQ(Items(&combo), (QStringList{"A", "B"}));
    EXPECT_EQ(combo.currentText(), QStringLiteral("B"));
    // A name the host does not have is stored as none; with no name stored the empty item comes back.
    combo.selSetChanged(QStringLiteral("Gone"));
    EXPECT_EQ(Current().GetString(K::SelectionSet), WStr());
    combo.RefreshSelectionSets();
    EXPECT_EQ(Items(&combo), (QStringList{"", "A", "B"}));
    // Any type but 2 leaves it disabled.
    Current().SetInt(K::SelectionType, 1);
    combo.RefreshSelectionSets();
    EXPECT_FALSE(combo.isEnabled());
}

TEST_F(Targets, TheDialogLoadsTheSetNameAfterTheType) {
    Open();
    Current().SetString(K::SelectionSet, u"B");
    Current().SetInt(K::SelectionType, 2);
    Ui().exportSetNameCombo->clear();
    Open(); // raised: every control loads again
    EXPECT_EQ(Ui().exportTypeCombo->currentIndex(), 2);
    EXPECT_EQ(Ui().exportSetNameCombo->currentText(), QStringLiteral("B"));
    EXPECT_EQ(Current().GetString(K::SelectionSet), WStr(u"B"));
    // A type text of no table entry stores nothing, and still refreshes the list.
    INodeTab none;
    Sets().AddNewNamedSelSet(none, u"C");
    Ui().exportSetNameCombo->exportTypeChanged(QStringLiteral("Nothing of the kind"));
    EXPECT_EQ(Current().GetInt(K::SelectionType), 2);
    EXPECT_TRUE(Items(Ui().exportSetNameCombo).contains("C"));
}

TEST_F(Targets, APressRefreshesTheListAndTheButton) {
    Open();
    Ui().exportTypeCombo->setCurrentIndex(2);
    Sets().RemoveAll();
    Ui().exportSetNameCombo->RefreshSelectionSets();
    RealtimePrepDialog::Instance()->UpdateExportButton();
    EXPECT_FALSE(Ui().exportUI->isEnabled());
    EXPECT_EQ(Ui().exportUI->toolTip(),
              QStringLiteral("Export Object Set requires at least one selection set"));
    INodeTab nodes;
    nodes.AppendItem(GetCOREInterface()->GetINodeByName(u"Hero"));
    Sets().AddNewNamedSelSet(nodes, u"Late");
    QTest::mousePress(Ui().exportSetNameCombo, Qt::LeftButton);
    QTest::mouseRelease(Ui().exportSetNameCombo, Qt::LeftButton);
    Ui().exportSetNameCombo->hidePopup();
    EXPECT_EQ(Items(Ui().exportSetNameCombo), (QStringList{"Late"}));
    EXPECT_TRUE(Ui().exportUI->isEnabled());
    EXPECT_TRUE(Ui().exportUI->toolTip().isEmpty());
    // The same in glTF.
    RealtimePrepDialog::SetFileFormat(1);
    Ui().exportTypeCombo->setCurrentIndex(2);
    Sets().RemoveAll();
    Ui().exportSetNameCombo->RefreshSelectionSets();
    RealtimePrepDialog::Instance()->UpdateExportButton();
    EXPECT_FALSE(Ui().exportUI->isEnabled());
}

TEST_F(Targets, ExportingTheSelectionNeedsGeometryInGltfOnly) {
    Interface* core = GetCOREInterface();
    core->ClearNodeSelection();
    Open();
    Ui().exportTypeCombo->setCurrentIndex(1);
    EXPECT_TRUE(Ui().exportUI->isEnabled()) << "KVX exports any selection";

    RealtimePrepDialog::SetFileFormat(1);
    Ui().exportTypeCombo->setCurrentIndex(1);
    EXPECT_FALSE(Ui().exportUI->isEnabled());
    EXPECT_EQ(Ui().exportUI->toolTip(),
              QStringLiteral("Export Selection requires geometry objects to be selected."));
    // The selection changing tells the dialog (notification 18).
    INode* marker = core->CreateObjectNode(new Placeholder);
    core->SelectNode(marker);
    EXPECT_FALSE(Ui().exportUI->isEnabled());
    core->SelectNode(core->GetINodeByName(u"Empty"), 0);
    EXPECT_FALSE(Ui().exportUI->isEnabled());
    core->SelectNode(core->GetINodeByName(u"Hero"), 0);
    EXPECT_TRUE(Ui().exportUI->isEnabled());
    EXPECT_TRUE(Ui().exportUI->toolTip().isEmpty());

    // Back in KVX the button is enabled at once, and the selection no longer reaches the dialog.
    RealtimePrepDialog::SetFileFormat(0);
    EXPECT_TRUE(Ui().exportUI->isEnabled());
    Ui().exportUI->setEnabled(false);
    core->ClearNodeSelection();
    EXPECT_FALSE(Ui().exportUI->isEnabled());
}

} // namespace
