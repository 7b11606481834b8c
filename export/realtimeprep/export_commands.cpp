// The two export roads: glTF through the host's export command, KVX through ZarnScript commands to the
// host's KVX exporter, whose own settings are put back afterwards.

#include "export/realtimeprep/game_export_controller.h"
#include "export/realtimeprep/script_text.h"
#include "export/realtimeprep/text_forms.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/core.h"

#include <vector>

namespace {

// The exporter's settings from before an export, one backup per road, made on first use.
GameExportPreset& SingleFileBackup() {
    static GameExportPreset backup(u"backup");
    return backup;
}

GameExportPreset& PerClipBackup() {
    static GameExportPreset backup(u"backup");
    return backup;
}

// Runs an export script: whether it ran, and whether its last command answered true (the host's
// export command reports a failed export as its value, not as a script error).
struct ScriptRun {
    bool ran = false;
    bool answeredTrue = false;
};

ScriptRun RunExportScript(const WStr& script) {
    FPValue result;
    ScriptRun run;
    run.ran =
        ExecuteZarnScriptScript(script.data(), realtimeprep::kCommandSource, FALSE, &result, TRUE) == TRUE;
    run.answeredTrue =
        (BaseType(result.type) == TYPE_bool || BaseType(result.type) == TYPE_BOOL) && result.AsBool();
    result.Free();
    return run;
}

} // namespace

bool GameExportController::ExportGltf(const WStr& path) {
    const GameExportPreset* preset = GetCurrentPreset();
    if (!preset)
        return false;
    const bool selectedOnly = preset->GetInt(GameExportKey::SelectionType) != 0;
    // The options keep the preset's choices afterwards.
    preset->StoreGltfOptions();
    return GetCOREInterface()->ExportToFile(path.data(), TRUE, selectedOnly ? SCENE_EXPORT_SELECTED : 0,
                                            nullptr) > 0;
}

bool GameExportController::ExportKvx(const WStr& path) {
    GameExportPreset* preset = GetCurrentPreset();
    if (!preset)
        return false;
    if (preset->GetMultiKvxFiles() == 1 && preset->GetBool(GameExportKey::UseAnimationClips))
        return ExportKvxClips(*preset, path);
    return ExportKvxFile(*preset, path);
}

bool GameExportController::ExportKvxFile(GameExportPreset& preset, const WStr& path) {
    GameExportPreset& backup = SingleFileBackup();
    backup.ReadKvxExporterParams();
    const bool selected = preset.GetInt(GameExportKey::SelectionType) != 0;
    preset.ApplyKvxExporterParams();
    const ScriptRun run = RunExportScript(realtimeprep::KvxExportCommand(path, selected));
    backup.ApplyKvxExporterParams();
    return run.ran && run.answeredTrue;
}

bool GameExportController::ExportKvxClips(GameExportPreset& preset, const WStr& path) {
    GameExportPreset& backup = PerClipBackup();
    backup.ReadKvxExporterParams();
    const bool selected = preset.GetInt(GameExportKey::SelectionType) != 0;
    AnimationClipInfoStruct* clips = preset.GetClips();
    const int saved = clips ? clips->GetCurrentClipIndex() : -1;
    WStr base = path;
    if (realtimeprep::EndsWithNoCase(base, u".kvx"))
        base = base.Substr(0, base.Length() - 4);
    const WStr prefix = WStr(u"KvxExporterSetParam #") + KeyInfo(GameExportKey::AnimationClip).kvxName + u" ";
    WStr script;
    std::vector<WStr> files;
    for (int i = 0; clips && i < clips->Count(); ++i) {
        const AnimationClipEntry& clip = *clips->GetClip(i);
        if (!clip.enabled)
            continue;
        // A refused name could name another folder or no take at all: that clip is not exported.
        if (!AnimationClipInfoStruct::IsValidName(clip.takeName)) {
            realtimeprep::LogWarning(u"The clip \"" + clip.takeName +
                                     u"\" is not exported: its name is not valid");
            continue;
        }
        const WStr clipPath = clips->GetClipFilePath(i, base, u".kvx");
        clips->SetCurrentClipIndex(i);
        WStr takes;
        clips->GetExporterCommand(takes, prefix, true);
        script += takes + realtimeprep::KvxExportCommand(clipPath, selected) + u";";
        files.push_back(clipPath);
    }
    if (clips && clips->GetClip(saved))
        clips->SetCurrentClipIndex(saved);
    preset.ApplyKvxExporterParams();
    // One script writes every file: the last command's answer covers the last file, the files
    // themselves the others. With no clip enabled there is nothing that could fail.
    const ScriptRun run = RunExportScript(script);
    bool exported = run.ran && (files.empty() || run.answeredTrue);
    for (const WStr& file : files)
        exported = exported && ZarnSDK::Util::DoesFileExist(file.data(), false);
    backup.ApplyKvxExporterParams();
    return exported;
}
