// The export type and object-set selectors, the geometry tests, the export button's state and the
// selection of an object set's nodes.

#include "export/realtimeprep/export_targets.h"
#include "export/realtimeprep/find_geometry.h"

#include "export/realtimeprep/game_export_controller.h"
#include "export/realtimeprep/label_tables.h"
#include "export/realtimeprep/realtimeprep_dialog.h"
#include "export/realtimeprep/ui_text.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/object.h"

#include <QComboBox>
#include <QPushButton>

using namespace realtimeprep;
namespace K = GameExportKey;

namespace {

// These serve both as rows of the export type box and as values of the preset's SelectionType, so
// the box must keep its rows in that order; 0 is the whole scene.
constexpr int kObjectSetType = 2;
constexpr int kSelectionType = 1;

// Geometric objects that export nothing.
constexpr Class_ID kExcludedClasses[] = {Class_ID(0x1020, 0), Class_ID(0xb044a54b, 0x3dfc4650)};

INamedSelectionSetManager* NamedSets() {
    return static_cast<INamedSelectionSetManager*>(GetCOREInterface(NAMED_SEL_SET_MANAGER_INTERFACE));
}

} // namespace

bool IsExportableGeometry(INode* node) {
    Interface* core = GetCOREInterface();
    if (!node || !node->GetObjectRef() || !core)
        return false;
    // The evaluated object is tested, so a node counts by what it yields at the current time, and
    // the answer may differ at another time.
    const ObjectState state = node->EvalWorldState(core->GetTime());
    if (!state.obj || state.obj->SuperClassID() != GEOMOBJECT_CLASS_ID)
        return false;
    const Class_ID id = state.obj->ClassID();
    for (const Class_ID& excluded : kExcludedClasses) {
        if (id == excluded)
            return false;
    }
    return true;
}

bool SelectionHasGeometry() {
    Interface* core = GetCOREInterface();
    if (!core || core->GetSelNodeCount() == 0)
        return false;
    for (int i = 0; i < core->GetSelNodeCount(); ++i) {
        if (INode* node = core->GetSelNode(i); node && IsExportableGeometry(node))
            return true;
    }
    return false;
}

int RealtimePrepDialog::FindGeometryTreeEnumProc::callback(INode* node) {
    // Overwritten for every node visited; the final value holds because TREE_ABORT ends the walk
    // on the first hit, so no later node can reset it to false.
    found = IsExportableGeometry(node);
    return found ? TREE_ABORT : TREE_CONTINUE;
}

RealtimePrepComboBox::RealtimePrepComboBox(GameExportController* controller, QWidget* parent)
    : QComboBox(parent), controller_(controller) {}

void RealtimePrepComboBox::mousePressEvent(QMouseEvent* event) {
    // The refresh must come before the base class handles the press, because that opens the popup,
    // which would show the old list.
    RefreshSelectionSets();
    Q_EMIT clicked();
    QComboBox::mousePressEvent(event);
}

void RealtimePrepComboBox::exportTypeChanged(QString type) {
    if (GameExportPreset* preset = controller_->GetCurrentPreset()) {
        const auto& names = ExportTypeNames();
        // Turns the label back into its key by trying the three types in turn; a text that matches
        // none leaves the preset's type unchanged.
        for (int key : {2, 0, 1}) {
            if (const auto it = names.find(key); it != names.end() && it->second == type) {
                preset->SetInt(K::SelectionType, key);
                break;
            }
        }
    }
    RefreshSelectionSets();
}

void RealtimePrepComboBox::selSetChanged(QString setName) {
    const WStr name = FromQt(setName);
    bool known = false;
    if (const INamedSelectionSetManager* sets = NamedSets()) {
        // Stops at the first match. With host sets Wheels and Doors, the text Doors is stored as
        // it is, while the name of a set deleted meanwhile is stored as the empty name.
        for (int i = 0; i < sets->GetNumNamedSelSets() && !known; ++i)
            known = sets->GetNamedSelSetName(i) == name;
    }
    if (GameExportPreset* preset = controller_->GetCurrentPreset())
        preset->SetString(K::SelectionSet, known ? name : WStr());
}

void RealtimePrepComboBox::RefreshSelectionSets() {
    static const QString emptyItem = tr("");
    const int count = this->count();
    const int current = currentIndex();
    const QString currentText = this->currentText();
    // Keeps the clearing and refilling from reaching connected slots, which would take each
    // passing state for a choice. The box is also disabled here and enabled again only for an
    // object-set export.
    blockSignals(true);
    setEnabled(false);
    int finalIndex = current;
    if (const GameExportPreset* preset = controller_->GetCurrentPreset()) {
        const QString wanted = ToQt(preset->GetString(K::SelectionSet));
        clear();
        const INamedSelectionSetManager* sets = NamedSets();
        int found = -1;
        if (sets && sets->GetNumNamedSelSets() > 0) {
            if (wanted.isEmpty() || currentText.isEmpty())
                addItem(emptyItem);
            for (int i = 0; i < sets->GetNumNamedSelSets(); ++i)
                addItem(ToQt(sets->GetNamedSelSetName(i)));
            found = findText(currentText, Qt::MatchExactly | Qt::MatchCaseSensitive);
            // Shows the former item again while signals are still blocked, so the last
            // setCurrentIndex call reports a change only when it really moves the index.
            setCurrentIndex(found);
            finalIndex = findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive);
        }
        if (preset->GetInt(K::SelectionType) == kObjectSetType)
            setEnabled(true);
        // A list filled for the first time does not keep the empty item it gained.
        if (count == 0 && found == 0 && this->count() > 0) {
            // For sets A and B the list now reads empty, A, B; without its first row, index 0 is
            // A.
            removeItem(0);
            finalIndex = 0;
        }
    }
    blockSignals(false);
    setCurrentIndex(finalIndex);
}

void RealtimePrepDialog::onExportTypeChanged(int index) {
    // Comes first, because it stores the type in the preset and refreshes the set list, whose
    // count UpdateExportButton reads at the end.
    ui_.exportSetNameCombo->exportTypeChanged(ui_.exportTypeCombo->itemText(index));
    // The host's selection decides the button's state only for a glTF export of the selection, so
    // the notification is taken for that pair of choices and dropped for the others.
    if (index == kSelectionType && ui_.fileFormatUI->currentIndex() == 1)
        RegisterNotification(&RealtimePrepDialog::SelectionChangedProc, this, NOTIFY_SELECTIONSET_CHANGED);
    else
        UnRegisterNotification(&RealtimePrepDialog::SelectionChangedProc, this, NOTIFY_SELECTIONSET_CHANGED);
    UpdateExportButton();
}

void RealtimePrepDialog::UpdateExportButton() {
    const int type = ui_.exportTypeCombo->currentIndex();
    bool enabled = true;
    QString tip;
    // Only the glTF format asks for geometry in the selection here; with KVX the button stays
    // enabled.
    if (ui_.fileFormatUI->currentIndex() == 1 && type == kSelectionType) {
        enabled = SelectionHasGeometry();
        if (!enabled)
            tip = tr("Export Selection requires geometry objects to be selected.");
    } else if (type == kObjectSetType) {
        enabled = ui_.exportSetNameCombo->count() > 0;
        if (!enabled)
            tip = tr("Export Object Set requires at least one selection set");
    }
    ui_.exportUI->setEnabled(enabled);
    ui_.exportUI->setToolTip(tip);
}

bool RealtimePrepDialog::SelectObjectSetNodes() {
    INamedSelectionSetManager* sets = NamedSets();
    const GameExportPreset* preset = currentPreset();
    if (!sets || !preset || preset->GetInt(K::SelectionType) != kObjectSetType)
        return false;
    const WStr name = preset->GetString(K::SelectionSet);
    if (name.isNull())
        return false;
    int index = -1;
    for (int i = 0; i < sets->GetNumNamedSelSets() && index < 0; ++i) {
        if (sets->GetNamedSelSetName(i) == name)
            index = i;
    }
    // The nodes are fetched before the current selection is cleared, so every false return leaves
    // the selection as it was.
    INodeTab nodes;
    if (index < 0 || !sets->GetNamedSelSetList(nodes, index))
        return false;
    Interface* core = GetCOREInterface();
    core->ClearNodeSelection(TRUE);
    core->SelectNodeTab(nodes, TRUE, FALSE);
    return true;
}
