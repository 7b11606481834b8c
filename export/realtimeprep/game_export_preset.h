#pragma once
// One export preset: a typed value for each of its numbered keys (game_export_keys.h), with the
// preset file form, the exchange with the host's KVX exporter and the output path made from it.

#include "export/realtimeprep/animation_clips.h"
#include "export/realtimeprep/game_export_keys.h"
#include "export/realtimeprep/value_struct.h"
#include "platform/zarnutil/heap.h"
#include "platform/zarnutil/wstr.h"

#include <map>
#include <memory>

class GameExportPreset : public ZarnHeapOperators {
public:
    // Named, then given its defaults.
    explicit GameExportPreset(const MCHAR* name);
    GameExportPreset(const GameExportPreset&) = delete;
    GameExportPreset& operator=(const GameExportPreset&) = delete;
    virtual ~GameExportPreset();

    // The stored value, or the type's empty value for a key without one.
    bool GetBool(int key) const;
    int GetInt(int key) const;
    float GetFloat(int key) const;
    WStr GetString(int key) const;
    std::shared_ptr<ValueStruct> GetStruct(int key) const;
    bool HasValue(int key) const;
    WStr GetPath() const { return GetString(GameExportKey::Path); }
    WStr GetFilename() const { return GetString(GameExportKey::Filename); }
    int GetMultiKvxFiles() const { return GetInt(GameExportKey::MultiKvxFiles); }
    // The clip list, not owned; null when there is none.
    AnimationClipInfoStruct* GetClips() const;

    // Each changes nothing for a key of another type.
    void SetBool(int key, bool value);
    void SetInt(int key, int value);
    void SetFloat(int key, float value);
    void SetString(int key, const WStr& value);
    void SetStruct(int key, std::shared_ptr<ValueStruct> value);
    // A new value for a Struct key, filled from `source` when given; not stored.
    std::shared_ptr<ValueStruct> CreateStruct(int key,
                                              const std::shared_ptr<ValueStruct>& source = nullptr) const;
    std::shared_ptr<ValueStruct> GetOrCreateStruct(int key);

    static GameExportValueType KeyType(int key) { return KeyInfo(key).type; }
    static GameExportValueType KvxParamType(int key) { return KeyInfo(key).kvxType; }
    // The text of an enumerated key's index; empty for other keys and for an index outside its table.
    WStr EnumText(int key) const;
    // The index of the text in the key's table (exact match), -1 when it is not there or the key has none.
    static int EnumIndex(int key, const WStr& text);

    // Sends the key's value to the KVX exporter; false when it failed or nothing was sent (no setting,
    // an enumerated index outside its table, a float that is not finite, no clip list).
    bool ApplyKvxExporterParam(int key) const;
    // Keys 0 to 50 in order.
    void ApplyKvxExporterParams() const;
    // Every key the exporter has a setting for takes that setting (the clip list only while clips are not
    // in use); an answer of another type leaves its key alone. MultiKvxFiles becomes 0.
    void ReadKvxExporterParams();

    // The whole file written anew through a temporary file; false (logged) when it cannot be written,
    // which leaves the old file as it was.
    bool SaveToIni(const WStr& file) const;
    // Every key from the file; false, changing nothing, for a missing file or one that cannot be read
    // (logged).
    bool LoadFromIni(const WStr& file);

    // Path, file name and extension joined: folder + "/" + name + extension, the extension skipped when
    // the name already ends with it.
    WStr GetOutputFilePath(const WStr& extension) const;
    // Hands the baked-material choice and the folder to the glTF options, which save them.
    void StoreGltfOptions() const;

    // Every key of the source; a clip list only when the source has one.
    void CopyFrom(const GameExportPreset& source);
    // The exporter's settings, the glTF options' choices and the fixed defaults, and an empty clip list.
    void SetDefaults();

private:
    bool Accepts(int key, GameExportValueType type) const { return KeyType(key) == type; }

    std::map<int, bool> bools_;
    std::map<int, int> ints_;
    std::map<int, float> floats_;
    std::map<int, WStr> strings_;
    std::map<int, std::shared_ptr<ValueStruct>> structs_;
};
