/*
 * Keeps one map per value type and sends each write through Accepts, so a value is stored only
 * under a key declared with that type. Reads insert nothing and fall back to the type's empty
 * value. The constructor stores the name and then runs SetDefaults, which takes the KVX exporter's
 * settings first and lays the glTF options and fixed values over them. CopyFrom goes through the
 * same getters and setters key by key, while StoreGltfOptions hands two of the values back to the
 * shared glTF options.
 */
#include "export/realtimeprep/game_export_preset.h"

#include "export/realtimeprep/text_forms.h"
#include "export/sceneship/gltf_export_options.h"

namespace {

// Uses find because operator[] would insert an entry, and HasValue would then report a key that
// was never set. The fallback is false, 0, 0.0, an empty string or a null pointer, depending on
// the map.
template <class Map>
typename Map::mapped_type Stored(const Map& map, int key) {
    const auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type() : it->second;
}

} // namespace

ValueStruct::~ValueStruct() = default;

GameExportPreset::GameExportPreset(const MCHAR* name) {
    SetString(GameExportKey::PresetName, WStr(name));
    SetDefaults();
}

GameExportPreset::~GameExportPreset() = default;

bool GameExportPreset::GetBool(int key) const {
    return Stored(bools_, key);
}
int GameExportPreset::GetInt(int key) const {
    return Stored(ints_, key);
}
float GameExportPreset::GetFloat(int key) const {
    return Stored(floats_, key);
}
WStr GameExportPreset::GetString(int key) const {
    return Stored(strings_, key);
}
std::shared_ptr<ValueStruct> GameExportPreset::GetStruct(int key) const {
    return Stored(structs_, key);
}

// Counts entries, not contents: a stored false, 0 or null struct pointer still makes the key
// present.
bool GameExportPreset::HasValue(int key) const {
    return bools_.count(key) || ints_.count(key) || floats_.count(key) || strings_.count(key) ||
           structs_.count(key);
}

// The cast gives null both for a missing list and for a struct of another type. The pointer lives
// only as long as the preset keeps that object in its map.
AnimationClipInfoStruct* GameExportPreset::GetClips() const {
    return dynamic_cast<AnimationClipInfoStruct*>(GetStruct(GameExportKey::AnimationClip).get());
}

void GameExportPreset::SetBool(int key, bool value) {
    if (Accepts(key, GameExportValueType::Bool))
        bools_[key] = value;
}
void GameExportPreset::SetInt(int key, int value) {
    if (Accepts(key, GameExportValueType::Int))
        ints_[key] = value;
}
void GameExportPreset::SetFloat(int key, float value) {
    if (Accepts(key, GameExportValueType::Float))
        floats_[key] = value;
}
void GameExportPreset::SetString(int key, const WStr& value) {
    if (Accepts(key, GameExportValueType::String))
        strings_[key] = value;
}
void GameExportPreset::SetStruct(int key, std::shared_ptr<ValueStruct> value) {
    if (Accepts(key, GameExportValueType::Struct))
        structs_[key] = std::move(value);
}

// The clip list is the one struct kind made here; any other key yields null.
std::shared_ptr<ValueStruct>
GameExportPreset::CreateStruct(int key, const std::shared_ptr<ValueStruct>& source) const {
    if (key != GameExportKey::AnimationClip)
        return nullptr;
    std::shared_ptr<ValueStruct> made(new AnimationClipInfoStruct);
    if (source)
        made->CopyFrom(*source);
    return made;
}

// What it returns is shared with the preset, so filling it changes the preset directly. With
// nothing stored and a key that CreateStruct does not know, the result is null.
std::shared_ptr<ValueStruct> GameExportPreset::GetOrCreateStruct(int key) {
    if (std::shared_ptr<ValueStruct> held = GetStruct(key))
        return held;
    std::shared_ptr<ValueStruct> made = CreateStruct(key);
    SetStruct(key, made);
    return made;
}

// Folder "D:/out//", name "hero" and extension "kvx" give "D:/out/hero.kvx"; the name "hero.KVX"
// would be kept as it is.
WStr GameExportPreset::GetOutputFilePath(const WStr& extension) const {
    WStr folder = GetPath();
    const WStr name = GetFilename();
    WStr ext = extension;
    if (!ext.isNull() && ext[0] != u'.')
        ext = u"." + ext;
    // Compared with the dot in place, so the name "mykvx" still becomes "mykvx.kvx".
    if (!ext.isNull() && realtimeprep::EndsWithNoCase(name, ext))
        ext = WStr();
    // Has to be decided before the loop, which strips "/" down to nothing and makes it look like
    // an empty folder. An empty folder gets no slash, leaving just the file name.
    const bool root = !folder.isNull() && folder.str().find_first_not_of(u'/') == std::u16string::npos;
    while (folder.EndsWith(u"/"))
        folder = folder.Substr(0, folder.Length() - 1);
    // The root folder stays the root rather than turning the path into a relative one.
    if (!folder.isNull() || root)
        folder += u"/";
    return folder + name + ext;
}

void GameExportPreset::StoreGltfOptions() const {
    QVX_GLTF_ExportOptions& options = QVX_GLTF_ExportOptions::GetInstance();
    options.SetShellMaterialUseBakedMtl(GetBool(GameExportKey::UseBakedMaterials));
    options.SetLastExportDir(GetPath());
    options.SaveTozarnINI();
}

// A plain value that the source lacks arrives as its type's empty value and replaces the one held
// here.
void GameExportPreset::CopyFrom(const GameExportPreset& source) {
    for (int key = 0; key < GameExportKey::Count; ++key) {
        switch (KeyType(key)) {
        case GameExportValueType::String:
            SetString(key, source.GetString(key));
            break;
        case GameExportValueType::Int:
            SetInt(key, source.GetInt(key));
            break;
        case GameExportValueType::Float:
            SetFloat(key, source.GetFloat(key));
            break;
        case GameExportValueType::Bool:
            SetBool(key, source.GetBool(key));
            break;
        case GameExportValueType::Struct:
            // Copies the contents into this preset's own list; sharing the pointer would let an
            // edit in one preset show up in the other.
            if (const std::shared_ptr<ValueStruct> value = source.GetStruct(key))
                GetOrCreateStruct(key)->CopyFrom(*value);
            break;
        case GameExportValueType::None:
            break;
        }
    }
}

void GameExportPreset::SetDefaults() {
    // Runs before the loop so that the defaults chosen there win over the exporter's answers.
    ReadKvxExporterParams();
    QVX_GLTF_ExportOptions& options = QVX_GLTF_ExportOptions::GetInstance();
    options.LoadFromzarnINI();
    for (int key = 0; key < GameExportKey::Count; ++key) {
        const GameExportKeyInfo& info = KeyInfo(key);
        switch (info.defaultFrom) {
        case KeyDefault::Fixed:
            // Both setters are called, but only the one matching the key's type stores: a fixed 1
            // becomes true for a Bool key and 1 for an Int key.
            SetBool(key, info.fixed != 0);
            SetInt(key, info.fixed);
            break;
        case KeyDefault::GltfFolder:
            SetString(key, options.GetLastExportDir());
            break;
        case KeyDefault::GltfBaked:
            SetBool(key, options.GetShellMaterialUseBakedMtl());
            break;
        case KeyDefault::EmptyClips:
            // Also drops clips that ReadKvxExporterParams may just have read. Clearing in place
            // keeps pointers from GetClips valid.
            if (const std::shared_ptr<ValueStruct> held = GetStruct(key))
                held->Clear();
            else
                SetStruct(key, CreateStruct(key));
            break;
        // These keys keep whatever they held, so running the defaults again on a used preset does
        // not reset them.
        case KeyDefault::Unset:
        case KeyDefault::GivenName:
        case KeyDefault::Exporter:
            break;
        }
    }
}
