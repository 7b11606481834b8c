// The export dialog's life, its format switch, the binding of its controls to the current preset and
// its handlers. The export run, the export targets and the viewer are in files of their own.

#include "export/realtimeprep/realtimeprep_dialog.h"

#include "export/realtimeprep/animation_clip_widget.h"
#include "export/realtimeprep/export_targets.h"
#include "export/realtimeprep/game_export_controller.h"
#include "export/realtimeprep/module_resources.h"
#include "export/realtimeprep/preset_files.h"
#include "export/realtimeprep/realtimeprep_notifier.h"
#include "export/realtimeprep/script_text.h"
#include "export/realtimeprep/ui_text.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZarnQtBridge/qzarnrollup.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/fpvalue.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/pathconfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <memory>

using namespace realtimeprep;
namespace K = GameExportKey;

namespace {

// Runs the one export dialog of the process and keeps its controls in step with the current
// preset. Opening loads the preset into the controls through onResetWidget; after that a changed
// control reaches the preset through store, which looks up the matching key in the binding table.
// A format switch makes the other preset current first and then reloads the controls from it. Host
// selection changes arrive through a callback registered with the dialog's address, so closing and
// destroying the dialog both withdraw it. The dialog pointer and the notifier share one
// function-local static.
constexpr int kGltfFormat = 1;
// Preset numbers follow the import order in OpenDialog, not the format list. In the list, entry 1
// is glTF and any other entry is treated as KVX, whose preset is number 2.
constexpr int kGltfPreset = 1;
constexpr int kKvxPreset = 2;
constexpr int kHelpTopicGltf = 12850;
constexpr int kHelpTopicKvx = 12800;

// The QPointer turns null by itself when the dialog is deleted, whoever deletes it, so Instance
// then reports that there is none. The notifier is owned here and can outlive a dialog.
struct DialogState {
    QPointer<RealtimePrepDialog> dialog;
    std::unique_ptr<RealtimePrepNotifier> notifier;
};

DialogState& State() {
    static DialogState state;
    return state;
}

// Converts a design size to the host's interface scale and drops the fraction: 285 at a factor of
// 1.5 gives 427.
int Scaled(int pixels) {
    return static_cast<int>(pixels * ZarnSDK::GetUIScaleFactor(-1));
}

} // namespace

RealtimePrepDialog::RealtimePrepDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowFlags()), controller_(GameExportController::GetInstance()) {
    // Has to come first: the size below depends on the format list, which is null until the layout
    // is built.
    buildCentralLayout();
    setWindowTitle(ResourceText(kWindowTitle));
    resize(Scaled(520), Scaled(ui_.fileFormatUI->currentIndex() == kGltfFormat ? 285 : 725));
    // Changing the flags of a visible window hides it, so this is done before OpenDialog shows the
    // dialog.
    setWindowFlags(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // A second dialog in the same process finds the notifier in place, so the hide callbacks are
    // not registered twice.
    if (!State().notifier)
        State().notifier = std::make_unique<RealtimePrepNotifier>();
}

RealtimePrepDialog::~RealtimePrepDialog() {
    // The callback holds this address as its parameter. Left registered, the next selection change
    // would call UpdateExportButton on a deleted dialog.
    UnRegisterNotification(&RealtimePrepDialog::SelectionChangedProc, this, NOTIFY_SELECTIONSET_CHANGED);
}

RealtimePrepDialog* RealtimePrepDialog::Instance() {
    return State().dialog.data();
}

RealtimePrepDialog* RealtimePrepDialog::OpenDialog() {
    // Qt cannot create a widget without a QApplication, so this test comes before any
    // construction. Callers have to expect null.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        LogWarning(u"The export dialog needs the host's user interface, which this host runs without");
        return nullptr;
    }
    // An existing dialog is reloaded because its preset may have changed meanwhile; the script
    // command for opening writes to the preset and then calls this again.
    if (RealtimePrepDialog* dialog = Instance()) {
        dialog->onResetWidget();
        if (!dialog->isVisible())
            dialog->setVisible(true);
        dialog->raise();
        // closeEvent withdrew the selection callback. Export type 1, the selected nodes, needs it
        // back so that the export button follows the selection.
        if (dialog->ui_.exportTypeCombo->currentIndex() == 1)
            RegisterNotification(&RealtimePrepDialog::SelectionChangedProc, dialog,
                                 NOTIFY_SELECTIONSET_CHANGED);
        dialog->UpdateExportButton();
        return dialog;
    }
    auto* dialog = new RealtimePrepDialog;
    State().dialog = dialog;
    QtHelpers::AttachQWidgetToZarn(dialog);
    // The two preset files once per process: the controller then holds the built-in preset, the glTF
    // preset (1) and the KVX preset (2).
    GameExportController* controller = dialog->controller_;
    // With the built-in preset alone the count is 1, so both files are imported, glTF first, to
    // land at 1 and 2. With all three there, a later dialog in the same process skips the import
    // and keeps the presets as edited.
    if (controller->GetPresetCount() <= kKvxPreset) {
        controller->ImportPreset(PresetFile(true));
        controller->ImportPreset(PresetFile(false));
    }
    // Choosing glTF in the list runs OnFileFormatChanged, which sets the preset and loads the
    // controls. The KVX branch leaves the list alone, so no signal does this work and it sets the
    // preset and loads the controls itself.
    if (LastPresetUsedIsGltf()) {
        dialog->ui_.fileFormatUI->setCurrentIndex(kGltfFormat);
    } else {
        controller->SetCurrentPresetIndex(kKvxPreset);
        dialog->onResetWidget();
    }
    dialog->show();
    return dialog;
}

void RealtimePrepDialog::HideDialog() {
    if (RealtimePrepDialog* dialog = Instance())
        dialog->hide();
}

// Has the signature of a host callback. Both arguments are ignored: the dialog is looked up
// through Instance, so it may already be gone when the notification comes.
void RealtimePrepDialog::HideDialog(void*, NotifyInfo*) {
    HideDialog();
}

bool RealtimePrepDialog::IsShown() {
    const RealtimePrepDialog* dialog = Instance();
    return dialog && dialog->isVisible();
}

// Works through the list's change signal. An index that is already chosen emits nothing, and
// preset and controls stay as they are.
void RealtimePrepDialog::SetFileFormat(int index) {
    if (RealtimePrepDialog* dialog = Instance())
        dialog->ui_.fileFormatUI->setCurrentIndex(index);
}

// Deleting a null pointer does nothing, so this also works when no dialog was opened or it is
// already gone. The QPointer clears itself, and a later Instance returns null.
void RealtimePrepDialog::DestroyDialog() {
    DialogState& state = State();
    delete state.dialog.data();
    state.notifier.reset();
}

// The parameter is the dialog passed at registration; unregistering has to name the same pointer.
void RealtimePrepDialog::SelectionChangedProc(void* param, NotifyInfo*) {
    static_cast<RealtimePrepDialog*>(param)->UpdateExportButton();
}

// Looked up on each use instead of being kept, since a format switch changes the current index.
// The result can be null, so callers test it before use.
GameExportPreset* RealtimePrepDialog::currentPreset() const {
    return controller_ ? controller_->GetPreset(controller_->GetCurrentPresetIndex()) : nullptr;
}

// --- The format ---

void RealtimePrepDialog::OnFileFormatChanged(int index) {
    int height = 0;
    if (index == kGltfFormat) {
        // The preset has to change before the reload. onResetWidget and the store calls it sets
        // off work on the current preset, and in the other order they would act on the one being
        // left.
        controller_->SetCurrentPresetIndex(kGltfPreset);
        onResetWidget();
        // The box is hidden for glTF, yet its loaded value still decides whether the viewer list
        // gets enabled.
        if (ui_.openInViewerUI->isChecked())
            ui_.viewerUI->setEnabled(true);
        ui_.openInViewerUI->hide();
        ui_.mAnimationUi->setEnabled(false);
        ui_.embedTexturesUI->setText(tr("Export glTF Binary (.glb)"));
        ui_.embedTexturesUI->setToolTip(tr(
            "Export a single file that has all data combined in a glTF binary format (.glb). While exporting "
            "as .glb is very efficient, the format is difficult to edit"));
        // The items are changed to those of the format first, so that the position chosen next
        // counts in the new list.
        UpdateViewerItems(false);
        ui_.viewerUI->setCurrentIndex(1);
        EnableGeometryOptions(false);
        for (ZarnSDK::QzarnRollup* rollup : {ui_.geometryRollup, ui_.miscRollup, ui_.animationRollup})
            rollup->hide();
        ui_.shellMaterialRollup->show();
        height = Scaled(285);
    } else {
        controller_->SetCurrentPresetIndex(kKvxPreset);
        onResetWidget();
        ui_.openInViewerUI->setToolTip(ResourceText(kOpenInViewerTip));
        ui_.mAnimationUi->setEnabled(true);
        ui_.openInViewerUI->show();
        ui_.viewerUI->setEnabled(false);
        ui_.embedTexturesUI->setText(ResourceText(kEmbedTexturesText));
        ui_.embedTexturesUI->setToolTip(ResourceText(kEmbedTexturesTip));
        UpdateViewerItems(true);
        ui_.viewerUI->setCurrentIndex(0);
        EnableGeometryOptions(true);
        for (ZarnSDK::QzarnRollup* rollup : {ui_.geometryRollup, ui_.miscRollup, ui_.animationRollup})
            rollup->show();
        ui_.shellMaterialRollup->hide();
        // From here on a selection change no longer reaches UpdateExportButton through this
        // callback, so the button, which may have been disabled under glTF, is enabled directly.
        UnRegisterNotification(&RealtimePrepDialog::SelectionChangedProc, this, NOTIFY_SELECTIONSET_CHANGED);
        ui_.exportUI->setEnabled(true);
        height = Scaled(725);
    }
    // Only the height follows the format; a width set by the user stays.
    resize(width(), height);
    store(ui_.fileFormatUI); // the format of the preset now current
}

void RealtimePrepDialog::EnableGeometryOptions(bool enable) {
    for (QCheckBox* box : {ui_.mSmoothingGroupsUI, ui_.mSmoothMeshUI, ui_.mSplitvertextNormalUI,
                           ui_.mSkinningUi, ui_.mTriangulateUI, ui_.mTangentsbinormalsUI, ui_.mBlendshapesUI})
        box->setEnabled(enable);
}

// --- Controls and the preset ---

const RealtimePrepDialog::Binding* RealtimePrepDialog::bindingOf(const QObject* control) const {
    for (const Binding& b : bindings_) {
        if (b.control == control)
            return &b;
    }
    return nullptr;
}

// sender() names the control whose signal is being handled. Called outside a signal it gives null,
// and nothing is stored.
void RealtimePrepDialog::getStatusfromUI() {
    store(sender());
}

// The casts below are unchecked, so the kind in each binding has to fit the class of its control.
void RealtimePrepDialog::store(const QObject* control) {
    GameExportPreset* preset = currentPreset();
    const Binding* b = bindingOf(control);
    if (!preset || !b)
        return;
    switch (b->kind) {
    case Bind::CheckState:
        // This kind and Checked differ only for a partly checked box: here it is stored as false,
        // under Checked as true.
        preset->SetBool(b->key, static_cast<QCheckBox*>(b->control)->checkState() == Qt::Checked);
        break;
    case Bind::Checked:
        preset->SetBool(b->key, static_cast<QCheckBox*>(b->control)->isChecked());
        break;
    case Bind::Index:
        preset->SetInt(b->key, static_cast<QComboBox*>(b->control)->currentIndex());
        break;
    case Bind::BakedIndex:
        // Entry 0 means true. Entry 1, or -1 for no choice, means false; load maps true back to 0
        // and false to 1.
        preset->SetBool(b->key, static_cast<QComboBox*>(b->control)->currentIndex() == 0);
        break;
    case Bind::Text:
        preset->SetString(b->key, FromQt(static_cast<QLineEdit*>(b->control)->text()));
        break;
    }
}

// The reverse of store. A binding with loaded set to false can still be written to the preset but
// is not read back here. Setting a value that a control already shows emits no change signal, so
// handlers run for real changes only.
void RealtimePrepDialog::load(const QWidget* control) {
    const GameExportPreset* preset = currentPreset();
    const Binding* b = bindingOf(control);
    if (!preset || !b || !b->loaded)
        return;
    switch (b->kind) {
    case Bind::CheckState:
    case Bind::Checked:
        static_cast<QCheckBox*>(b->control)
            ->setCheckState(preset->GetBool(b->key) ? Qt::Checked : Qt::Unchecked);
        break;
    case Bind::Index:
        static_cast<QComboBox*>(b->control)->setCurrentIndex(preset->GetInt(b->key));
        break;
    case Bind::BakedIndex:
        static_cast<QComboBox*>(b->control)->setCurrentIndex(preset->GetBool(b->key) ? 0 : 1);
        break;
    case Bind::Text:
        static_cast<QLineEdit*>(b->control)->setText(ToQt(preset->GetString(b->key)));
        break;
    }
}

void RealtimePrepDialog::onResetWidget() {
    const GameExportPreset* preset = currentPreset();
    if (!preset)
        return;
    // Each setter runs its control's handler with the loaded value: the export type refills the set
    // list before the set's name is looked up in it, and the animation box governs the clips box.
    for (QWidget* box :
         {ui_.mSmoothingGroupsUI, ui_.mSmoothMeshUI, ui_.mSplitvertextNormalUI, ui_.mTriangulateUI,
          ui_.mTangentsbinormalsUI, ui_.mSkinningUi, ui_.mBlendshapesUI, ui_.mAnimationUi})
        load(box);
    if (ui_.clipWidget)
        ui_.clipWidget->rebuildClipRows();
    load(ui_.bakeAnimationUI);
    // Any value other than 1 selects the single file for all clips.
    if (preset->GetInt(K::MultiKvxFiles) == 1)
        ui_.singleClipFileUI->setChecked(true);
    else
        ui_.multipleClipFilesUI->setChecked(true);
    ui_.exportTypeCombo->setCurrentIndex(preset->GetInt(K::SelectionType));
    // A set name missing from the list gives -1, which leaves the list without a choice.
    ui_.exportSetNameCombo->setCurrentIndex(ui_.exportSetNameCombo->findText(
        ToQt(preset->GetString(K::SelectionSet)), Qt::MatchExactly | Qt::MatchCaseSensitive));
    // The clips box comes last because its handler reads the clip file buttons set above to pick
    // the file name placeholder.
    for (QWidget* control :
         {static_cast<QWidget*>(ui_.mLightsUI), static_cast<QWidget*>(ui_.camerasUI),
          static_cast<QWidget*>(ui_.upaxisUI), static_cast<QWidget*>(ui_.embedTexturesUI),
          static_cast<QWidget*>(ui_.openInViewerUI), static_cast<QWidget*>(ui_.folderPathUI),
          static_cast<QWidget*>(ui_.fileNameUI), static_cast<QWidget*>(ui_.shellMaterialUI),
          static_cast<QWidget*>(ui_.useAnimationClipsUI)})
        load(control);
}

// --- The output name ---

void RealtimePrepDialog::FixFileNameExtension() {
    // The ending is read before it is cut off, because it decides the embed box: "Robot.GLB" ticks
    // the box and leaves "Robot". A name ending in .kvx, or in no known extension, leaves the box
    // alone.
    const QString text = ui_.fileNameUI->text();
    if (text.endsWith(QLatin1String(".glb"), Qt::CaseInsensitive))
        ui_.embedTexturesUI->setChecked(true);
    else if (text.endsWith(QLatin1String(".gltf"), Qt::CaseInsensitive))
        ui_.embedTexturesUI->setChecked(false);
    // The pattern is not tied to the end of the name, so stacked extensions go together:
    // "Robot.gltf.glb" becomes "Robot".
    static const QRegularExpression extensions(QStringLiteral("(\\.kvx|\\.glb|\\.gltf)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QString fixed = QString(text).remove(extensions).trimmed();
    // Writing back an unchanged name would needlessly move the text cursor to its end.
    if (fixed != text)
        ui_.fileNameUI->setText(fixed);
}

void RealtimePrepDialog::selectPath() {
    GameExportPreset* preset = currentPreset();
    if (!preset)
        return;
    QString start = ToQt(preset->GetPath());
    // The stored folder may be empty or no longer exist; the chooser then starts in the host's
    // export folder.
    if (start.isEmpty() || !ZarnSDK::Util::Path(FromQt(start)).Exists())
        start = QString::fromUtf16(IPathConfigMgr::GetPathConfigMgr()->GetDir(APP_EXPORT_DIR));
    DisableWin32ZarnStyle(*this);
    const QString folder = QFileDialog::getExistingDirectory(this, ResourceText(kFolderChooserCaption), start,
                                                             QFileDialog::ShowDirsOnly);
    // A cancelled chooser returns an empty text, and the preset keeps its folder.
    if (folder.isEmpty())
        return;
    preset->SetString(K::Path, FromQt(folder));
    ui_.folderPathUI->setText(folder);
}

// --- Animation ---

void RealtimePrepDialog::onAnimationChanged(int state) {
    // Clips depend on animation. Unticking animation also clears the clips box, whose own handler
    // then stores false and disables the clip controls; ticking it again enables the box but does
    // not tick it.
    store(ui_.mAnimationUi);
    ui_.useAnimationClipsUI->setEnabled(state == Qt::Checked);
    if (state == Qt::Unchecked)
        ui_.useAnimationClipsUI->setChecked(false);
}

void RealtimePrepDialog::onUseAnimationClipsChanged(int state, QWidget* clipGroup) {
    store(ui_.useAnimationClipsUI);
    const bool on = state == Qt::Checked;
    ui_.clipWidget->setEnabled(on);
    clipGroup->setEnabled(on);
    ui_.fileNameUI->setPlaceholderText(
        ResourceText(on && ui_.singleClipFileUI->isChecked() ? kClipFilePlaceholder : kFileNamePlaceholder));
}

// Does nothing while the clips box is off, so onResetWidget can set the two buttons then without
// altering the preset or the placeholder.
void RealtimePrepDialog::SetClipFileMode(int mode) {
    if (!controller_ || !ui_.useAnimationClipsUI->isChecked())
        return;
    if (GameExportPreset* preset = currentPreset())
        preset->SetInt(K::MultiKvxFiles, mode);
    if (mode == 1)
        ui_.fileNameUI->setPlaceholderText(ResourceText(kClipFilePlaceholder));
    else if (mode == 0)
        ui_.fileNameUI->setPlaceholderText(ResourceText(kFileNamePlaceholder));
}

void RealtimePrepDialog::onSaveSingleClipFile() {
    SetClipFileMode(1);
}

void RealtimePrepDialog::onSaveMultipleClipFiles() {
    SetClipFileMode(0);
}

// --- Help, advanced settings, closing ---

void RealtimePrepDialog::onHelp() {
    auto* help = static_cast<IHelpSystem*>(GetCOREInterface(HELP_SYSTEM_INTERFACE));
    if (help)
        help->ShowProductHelp(ui_.fileFormatUI->currentIndex() == kGltfFormat ? kHelpTopicGltf
                                                                              : kHelpTopicKvx);
}

// The settings travel through the exporter's own parameters: the preset is applied to them, the
// settings window edits them, and an accepted result is read back into the preset. The reload at
// the end brings the controls in line with it.
void RealtimePrepDialog::onAdvanceSetting() {
    GameExportPreset* preset = currentPreset();
    if (!preset)
        return;
    FPValue result;
    preset->ApplyKvxExporterParams();
    // The texts travel as string literals: a translation holding a quote stays one argument.
    const WStr script =
        u"OpenKvxSetting " + ZarnScript::StringLiteral(FromQt(ResourceText(kWindowTitle))) + u" " +
        ZarnScript::StringLiteral(FromQt(
            ResourceText(ui_.useAnimationClipsUI->isChecked() ? kSettingsWithClips : kSettingsWithoutClips)));
    ExecuteZarnScriptScript(script.data(), kQuerySource, FALSE, &result, TRUE);
    // The type is tested before the value is read, so a result that is not a Boolean counts as not
    // accepted. The answer is copied out before Free releases the result.
    const bool accepted =
        (BaseType(result.type) == TYPE_bool || BaseType(result.type) == TYPE_BOOL) && result.AsBool();
    result.Free();
    if (accepted)
        preset->ReadKvxExporterParams();
    else
        preset->ApplyKvxExporterParams(); // back to what the settings window may have changed
    onResetWidget();
}

// Makes the label act as a button. A left press opens the settings and is used up, other buttons
// pass through, and context menu events are swallowed.
bool RealtimePrepDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ui_.advancedSettingsLabel)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        onAdvanceSetting();
        return true;
    }
    return event->type() == QEvent::ContextMenu;
}

// The glTF options are stored from the current preset, whichever format it belongs to. OpenDialog
// registers the selection callback again if the export type needs it.
void RealtimePrepDialog::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    if (const GameExportPreset* preset = currentPreset())
        preset->StoreGltfOptions();
    UnRegisterNotification(&RealtimePrepDialog::SelectionChangedProc, this, NOTIFY_SELECTIONSET_CHANGED);
}
