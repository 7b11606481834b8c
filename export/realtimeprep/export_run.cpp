// What the export button does: checks the folder, the file name and the clips, writes the preset to its
// file, selects what is exported, runs the export, reports, starts the KVX viewer when asked, and puts
// the user's selection back.

#include "export/realtimeprep/export_targets.h"
#include "export/realtimeprep/find_geometry.h"
#include "export/realtimeprep/game_export_controller.h"
#include "export/realtimeprep/module_resources.h"
#include "export/realtimeprep/preset_files.h"
#include "export/realtimeprep/realtimeprep_dialog.h"
#include "export/realtimeprep/text_forms.h"
#include "export/realtimeprep/ui_text.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/core.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QRegularExpression>

using namespace realtimeprep;
namespace K = GameExportKey;

namespace {

constexpr MCHAR kKvxExtension[] = u".kvx";

void Warn(QWidget* parent, int text) {
    QMessageBox::warning(parent, ResourceText(kMessageTitle), ResourceText(text), QMessageBox::Ok,
                         QMessageBox::NoButton);
}

// The replace question; true for Yes.
bool MayReplace(QWidget* parent, const WStr& path) {
    return QMessageBox::warning(parent, ResourceText(kMessageTitle),
                                ResourceText(kReplaceQuestion).arg(ToQt(path)),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

// A file name holding a separator, or an output path the file system cannot take.
bool IsInvalidOutput(const WStr& fileName, const WStr& outputPath) {
    // Matches a slash or a backslash: a name such as walk/run is refused, since joined to the
    // folder it would point into a subfolder. The pattern is static, so it is built once and
    // reused.
    static const QRegularExpression separator(QStringLiteral("[\\/\\\\]"));
    return ToQt(fileName).contains(separator) || !ZarnSDK::Util::Path(outputPath).IsLegal();
}

bool Exists(const WStr& path) {
    return ZarnSDK::Util::Path(path).Exists();
}

} // namespace

// Appends to the tab without emptying it first, so the tab must come in empty; both runs pass a
// fresh one.
void RealtimePrepDialog::saveSelection(INodeTab& saved) {
    Interface* core = GetCOREInterface();
    for (int i = 0; i < core->GetSelNodeCount(); ++i)
        saved.AppendItem(core->GetSelNode(i));
}

// Clears the selection first, because the run may have selected an object set's nodes that would
// otherwise stay selected beside the user's own. The tab is emptied at the end, so it cannot serve
// a second restore.
void RealtimePrepDialog::restoreSelection(INodeTab& saved) {
    Interface* core = GetCOREInterface();
    core->ClearNodeSelection(TRUE);
    core->SelectNodeTab(saved, TRUE, TRUE);
    saved.ZeroCount();
}

void RealtimePrepDialog::onExport() {
    GameExportPreset* preset = currentPreset();
    if (!preset)
        return;
    if (preset->GetFilename().isNull()) {
        Warn(this, kNoFileNameMessage);
        return;
    }
    if (preset->GetPath().isNull()) {
        Warn(this, kNoFolderMessage);
        return;
    }
    // Index 1 of the format box is glTF. The choice is passed on before the folder is looked up,
    // so this happens even when the export then stops on a missing folder.
    SetLastPresetUsed(ui_.fileFormatUI->currentIndex() == 1);
    if (!Exists(preset->GetPath())) {
        Warn(this, kFolderMissingMessage);
        return;
    }
    if (preset->GetInt(K::ModelExportFormat) != 0)
        ExportGltfRun(*preset);
    else
        ExportKvxRun(*preset);
}

bool RealtimePrepDialog::ExportKvxRun(GameExportPreset& preset) {
    const WStr outputPath = preset.GetOutputFilePath(kKvxExtension);
    if (IsInvalidOutput(preset.GetFilename(), outputPath)) {
        Warn(this, kBadPathMessage);
        return false;
    }
    // The branches below settle three things: exportPath is what the viewer opens, askedPath is
    // what the replace question names, and exists tells whether that question is needed.
    WStr exportPath;
    WStr askedPath = outputPath;
    bool exists = false;
    if (ui_.useAnimationClipsUI->isChecked()) {
        const AnimationClipInfoStruct* clips = preset.GetClips();
        // A preset without a clip list counts as having no clips; the return on zero further down
        // is what keeps the later calls through clips off a null pointer.
        const int count = clips ? clips->Count() : 0;
        const int mode = preset.GetMultiKvxFiles();
        if (mode == 0) {
            exportPath = outputPath;
            exists = Exists(outputPath);
        } else if (mode == 1 && clips) {
            WStr base = outputPath;
            // Cuts the four characters of the extension, so hero.kvx becomes hero, the stem from
            // which each clip's path is made.
            if (EndsWithNoCase(base, kKvxExtension))
                base = base.Substr(0, base.Length() - 4);
            askedPath = base;
            exists = clips->AnyClipFileExists(base, kKvxExtension);
            // The viewer opens the last file written: the last enabled clip's.
            for (int i = count - 1; i >= 0 && exportPath.isNull(); --i) {
                // Disabled clips are passed over: with clips A, B and C and only C disabled, the
                // walk from the end settles on B and the loop condition ends it there.
                if (clips->GetClip(i)->enabled)
                    exportPath = clips->GetClipFilePath(i, base, kKvxExtension);
            }
        }
        if (count == 0) {
            Warn(this, kNoClipsMessage);
            return false;
        }
        if (clips->HasInvalidName()) {
            Warn(this, kBadClipNameMessage);
            return false;
        }
        if (clips->HasInvalidRange()) {
            Warn(this, kBadClipRangeMessage);
            return false;
        }
    } else {
        exportPath = outputPath;
        exists = Exists(outputPath);
    }
    // Asked only after the clip checks have passed and before the preset file or the selection is
    // touched, so a No leaves both as they were.
    if (exists && !MayReplace(this, askedPath))
        return false;
    // The whole file anew, through a temporary file: a failed write leaves the old one.
    preset.SaveToIni(PresetFile(false));
    INodeTab saved;
    // Must run before SelectObjectSetNodes, which replaces the selection when the preset exports
    // an object set.
    saveSelection(saved);
    SelectObjectSetNodes();
    const bool success = controller_->ExportKvx(outputPath);
    if (!success) {
        Warn(this, kKvxFailedMessage);
    } else {
        QMessageBox::about(this, ResourceText(kMessageTitle), ResourceText(kKvxDoneMessage));
        if (ui_.openInViewerUI->isChecked())
            LaunchKvxViewer(exportPath);
    }
    // Reached after success and failure alike, as nothing between saving the selection and this
    // line returns early.
    restoreSelection(saved);
    return success;
}

bool RealtimePrepDialog::ExportGltfRun(GameExportPreset& preset) {
    const WStr outputPath = preset.GetOutputFilePath(ui_.embedTexturesUI->isChecked() ? u".glb" : u".gltf");
    if (IsInvalidOutput(preset.GetFilename(), outputPath)) {
        Warn(this, kBadPathMessage);
        return false;
    }
    if (Exists(outputPath) && !MayReplace(this, outputPath))
        return false;
    INodeTab saved;
    saveSelection(saved);
    SelectObjectSetNodes();
    bool success = false;
    bool geometry = true;
    // Relies on the selection made just above: case 2 tests the nodes now selected, while case 0
    // looks through the whole scene whatever is selected.
    switch (ui_.exportTypeCombo->currentIndex()) {
    case 1: // the export button is enabled only while the selection holds geometry
        break;
    case 2:
        if (!SelectionHasGeometry()) {
            geometry = false;
            QMessageBox::warning(this, ResourceText(kMessageTitle),
                                 tr("No geometry found in this selection set.\nThe exporter will only export "
                                    "geometry."),
                                 QMessageBox::Ok, QMessageBox::NoButton);
            // Refreshed before the button is updated, because UpdateExportButton decides by the
            // number of items in this list.
            ui_.exportSetNameCombo->RefreshSelectionSets();
            UpdateExportButton();
        }
        break;
    case 0: {
        FindGeometryTreeEnumProc finder;
        IScene* scene = GetCOREInterface()->GetScene();
        if (scene)
            scene->EnumTree(&finder, true, true);
        // A null scene is treated like one without geometry. The finder's flag is true only if the
        // walk stopped on an exportable node.
        if (!scene || !finder.found) {
            geometry = false;
            QMessageBox::warning(this, ResourceText(kMessageTitle),
                                 tr("No geometry found.\nThe exporter will only export geometry."),
                                 QMessageBox::Ok, QMessageBox::NoButton);
        }
        break;
    }
    default:
        break;
    }
    // Without geometry the preset file is not written and the dialog is not hidden; both steps
    // wait until the export is sure to start.
    if (geometry) {
        preset.SaveToIni(PresetFile(true));
        HideDialog();
        success = controller_->ExportGltf(outputPath);
        if (!success)
            QMessageBox::warning(this, tr("glTF export"), tr("There was an error during the glTF export."),
                                 QMessageBox::Ok, QMessageBox::NoButton);
    }
    restoreSelection(saved);
    return success;
}
