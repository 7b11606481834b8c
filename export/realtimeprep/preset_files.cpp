// Preset files: section "General" with one entry per key, and the clip list's sections after it.

#include "export/realtimeprep/preset_files.h"

#include "export/realtimeprep/game_export_preset.h"
#include "export/realtimeprep/script_text.h"
#include "export/realtimeprep/text_forms.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zsettings/configmanager.h"

#include <filesystem>

namespace {

// Saving and loading share this name. If it changed, existing preset files would load as if they
// had no entries.
constexpr MCHAR kGeneral[] = u"General";
// A section of the host's configuration, not of the preset files.
constexpr MCHAR kHostSection[] = u"RealTime Exporter Preset";
constexpr MCHAR kLastPresetUsed[] = u"LastPresetUsed";

} // namespace

namespace realtimeprep {

// Tries to create the folder on every call; one that already exists is no error.
WStr PresetFolder() {
    const WStr folder =
        WStr(IPathConfigMgr::GetPathConfigMgr()->GetDir(APP_USER_PRESETS_DIR)) + u"/RealTimeExporter";
    std::error_code ignored; // a folder that cannot be made shows when a preset is written
    std::filesystem::create_directories(ZarnSDK::Util::ToFsPath(folder.str()), ignored);
    return folder;
}

// One fixed file per format, so saving the glTF preset leaves the KVX one alone.
WStr PresetFile(bool gltf) {
    return PresetFolder() + (gltf ? u"/gltfPreset.ini" : u"/kvxPreset.ini");
}

// KVX is the fallback: a missing section, a missing entry or any text other than exactly "gltf"
// gives false.
bool LastPresetUsedIsGltf() {
    ConfigManager& config = ConfigManager::GetInstance();
    if (!config.sectionExists(kHostSection))
        return false;
    config.setSection(kHostSection);
    WStr value;
    return config.getString(kLastPresetUsed, value) && value.str() == u"gltf";
}

void SetLastPresetUsed(bool gltf) {
    ConfigManager& config = ConfigManager::GetInstance();
    config.setSection(kHostSection);
    // These words must stay in step with the comparison in LastPresetUsedIsGltf.
    config.putString(kLastPresetUsed, gltf ? u"gltf" : u"kvx");
}

} // namespace realtimeprep

// Builds the whole document in memory first, so the file is touched only by the one Save call at
// the end.
bool GameExportPreset::SaveToIni(const WStr& file) const {
    ZarnSDK::Util::IniFile document;
    document.AppendSection(kGeneral);
    for (int key = 0; key < GameExportKey::Count; ++key) {
        const MCHAR* name = KeyInfo(key).iniName;
        switch (KeyType(key)) {
        case GameExportValueType::String:
            // An empty string gets no entry; LoadFromIni turns the missing entry back into an
            // empty string.
            if (const WStr value = GetString(key); !value.isNull())
                document.AppendValue(name, realtimeprep::IniValueText(value).str());
            break;
        case GameExportValueType::Int:
            document.AppendValue(name, WStr::Format(u"%d", GetInt(key)).str());
            break;
        case GameExportValueType::Float:
            document.AppendValue(name, realtimeprep::FloatText(GetFloat(key)).str());
            break;
        case GameExportValueType::Bool:
            document.AppendValue(name, GetBool(key) ? u"1" : u"0");
            break;
        // The clip list waits until the loop is over, so that its sections do not split the
        // general one.
        case GameExportValueType::Struct:
        case GameExportValueType::None:
            break;
        }
    }
    // The clip sections follow the general one.
    if (const std::shared_ptr<ValueStruct> clips = GetStruct(GameExportKey::AnimationClip))
        clips->SaveToIni(document, KeyInfo(GameExportKey::AnimationClip).iniName);
    std::string error;
    if (!document.Save(ZarnSDK::Util::ToFsPath(file.str()), &error)) {
        realtimeprep::LogWarning(
            WStr::Format(u"The preset file %s cannot be written: %hs", file.data(), error.c_str()));
        return false;
    }
    return true;
}

// No key is touched until the file has been read completely. After that a missing entry does not
// keep the old value or a default: strings become empty, numbers 0 and booleans false.
bool GameExportPreset::LoadFromIni(const WStr& file) {
    if (!ZarnSDK::Util::DoesFileExist(file.data()))
        return false;
    ZarnSDK::Util::IniFile ini;
    std::string error;
    if (!ini.Load(ZarnSDK::Util::ToFsPath(file.str()), &error)) {
        realtimeprep::LogWarning(
            WStr::Format(u"The preset file %s cannot be read: %hs", file.data(), error.c_str()));
        return false;
    }
    const ZarnSDK::Util::IniLookup document(ini);
    for (int key = 0; key < GameExportKey::Count; ++key) {
        const MCHAR* name = KeyInfo(key).iniName;
        const std::optional<std::u16string_view> entry = document.Value(kGeneral, name);
        const std::u16string_view text = entry.value_or(u"");
        switch (KeyType(key)) {
        case GameExportValueType::String:
            SetString(key, WStr(text));
            break;
        case GameExportValueType::Int:
            SetInt(key, text.empty() ? 0 : ZarnSDK::Util::ParseProfileInt(text));
            break;
        case GameExportValueType::Float:
            // A missing entry is read as "0.0" and sets 0, whereas an entry whose text does not
            // parse as a number leaves the key at its current value. This is the one case that
            // tells a missing entry from an empty one.
            if (const auto value = realtimeprep::ParseFloatPrefix(entry ? text : u"0.0"))
                SetFloat(key, *value);
            break;
        case GameExportValueType::Bool:
            // Only the number 1 means true, matching what SaveToIni writes; 0, 2 or an empty entry
            // means false.
            SetBool(key, !text.empty() && ZarnSDK::Util::ParseProfileInt(text) == 1);
            break;
        case GameExportValueType::Struct:
            // Creates the list if needed and passes the same name that SaveToIni gave it, by which
            // the clip list finds its sections.
            GetOrCreateStruct(key)->LoadFromIni(document, name);
            break;
        case GameExportValueType::None:
            break;
        }
    }
    return true;
}
