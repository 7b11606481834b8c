// The exchange of a preset's keys with the settings of the host's KVX exporter, as ZarnScript text.

#include "export/realtimeprep/game_export_preset.h"
#include "export/realtimeprep/script_text.h"
#include "export/realtimeprep/text_forms.h"

#include <cmath>

namespace {

// The host has two boolean types, and either one is accepted as the answer for a Bool setting.
bool IsBool(const FPValue& v) {
    return BaseType(v.type) == TYPE_bool || BaseType(v.type) == TYPE_BOOL;
}

// The host's two string types, the ones the exporter answers with.
bool IsString(const FPValue& v) {
    return BaseType(v.type) == TYPE_STRING || BaseType(v.type) == TYPE_STRING_ALT;
}

} // namespace

// The lower bound matters because ReadKvxExporterParams stores -1 for a text it does not find in
// the table.
WStr GameExportPreset::EnumText(int key) const {
    const auto texts = EnumTexts(key);
    const int index = GetInt(key);
    return index >= 0 && static_cast<size_t>(index) < texts.size() ? WStr(texts[static_cast<size_t>(index)])
                                                                   : WStr();
}

int GameExportPreset::EnumIndex(int key, const WStr& text) {
    const auto texts = EnumTexts(key);
    for (size_t i = 0; i < texts.size(); ++i)
        if (text.str() == texts[i])
            return static_cast<int>(i);
    return -1;
}

// The form of the command follows the exporter's type, not the key's, so an Int key can be sent as
// a string. Each case fills the text or leaves it empty, and an empty text means nothing is sent.
// Both the head and the value bring a space: 30 for a setting Foo gives "KvxExporterSetParam #Foo
// 30".
bool GameExportPreset::ApplyKvxExporterParam(int key) const {
    const GameExportKeyInfo& info = KeyInfo(key);
    if (!info.kvxName)
        return false;
    const WStr head = WStr(u"KvxExporterSetParam #") + info.kvxName + u" ";
    WStr text;
    switch (info.kvxType) {
    case GameExportValueType::Int:
        text = head + WStr::Format(u" %d", GetInt(key));
        break;
    case GameExportValueType::Float:
        if (std::isfinite(GetFloat(key)))
            text = head + u" " + realtimeprep::FloatText(GetFloat(key));
        break;
    case GameExportValueType::String: {
        // An enumerated key outside its table has no text to send: the exporter keeps its own setting.
        const bool enumerated = KeyType(key) == GameExportValueType::Int;
        const WStr value = enumerated ? EnumText(key) : GetString(key);
        // A plain string is sent even when empty, so clearing it in the preset reaches the
        // exporter too.
        if (!enumerated || !value.isNull())
            text = head + u" " + ZarnScript::StringLiteral(value);
        break;
    }
    case GameExportValueType::Bool:
        text = head + (GetBool(key) ? u" true" : u" false");
        break;
    case GameExportValueType::Struct:
        if (const AnimationClipInfoStruct* clips = GetClips())
            clips->GetExporterCommand(text, head, GetMultiKvxFiles() == 1);
        break;
    case GameExportValueType::None:
        break;
    }
    if (text.isNull())
        return false;
    return ExecuteZarnScriptScript(text.data(), realtimeprep::kCommandSource, TRUE, nullptr, TRUE) == TRUE;
}

// A key that fails or has nothing to send does not stop the ones after it; the results are
// dropped.
void GameExportPreset::ApplyKvxExporterParams() const {
    for (int key = 0; key < GameExportKey::Count; ++key)
        ApplyKvxExporterParam(key);
}

void GameExportPreset::ReadKvxExporterParams() {
    for (int key = 0; key < GameExportKey::Count; ++key) {
        const GameExportKeyInfo& info = KeyInfo(key);
        // While clips are in use the preset's own list counts, and the exporter's must not be read
        // over it.
        if (!info.kvxName ||
            (key == GameExportKey::AnimationClip && GetBool(GameExportKey::UseAnimationClips))) {
            // Reached only when this key has no exporter setting, since the other half of the
            // condition concerns the clip list.
            if (key == GameExportKey::MultiKvxFiles)
                SetInt(key, 0);
            continue;
        }
        const WStr text = WStr(u"KvxExporterGetParam #") + info.kvxName;
        FPValue result;
        if (!ExecuteZarnScriptScript(text.data(), realtimeprep::kQuerySource, FALSE, &result, TRUE))
            continue;
        // An answer of another type than the setting's leaves the key as it is.
        switch (info.kvxType) {
        case GameExportValueType::Int:
            // The type must match exactly: a float answer is not rounded into an Int key.
            if (BaseType(result.type) == TYPE_INT)
                SetInt(key, result.AsInt());
            break;
        case GameExportValueType::Float:
            if (BaseType(result.type) == TYPE_FLOAT && std::isfinite(result.AsFloat()))
                SetFloat(key, result.AsFloat());
            break;
        case GameExportValueType::String:
            if (!IsString(result))
                break;
            if (KeyType(key) == GameExportValueType::Int) {
                // Lower case is needed because EnumIndex compares exactly. An unknown text stores
                // -1, for which EnumText is empty, so ApplyKvxExporterParam later sends nothing
                // for the key.
                WStr lower = result.AsString();
                lower.toLower();
                SetInt(key, EnumIndex(key, lower));
            } else {
                SetString(key, result.AsString());
            }
            break;
        case GameExportValueType::Bool:
            if (IsBool(result))
                SetBool(key, result.AsBool());
            break;
        case GameExportValueType::Struct:
            // The list is created if there is none yet, then reads the exporter's text itself.
            if (IsString(result))
                GetOrCreateStruct(key)->ReadExporterText(result.AsString());
            break;
        case GameExportValueType::None:
            break;
        }
        // Stands after the switch so that every break reaches it, including the early one for an
        // answer that is not a string, and so that the value is freed only once it has been read.
        result.Free();
    }
}
