#pragma once
// The presets of the real-time export utility and the exports they drive. The process has one
// controller (GetInstance), made on first use; presets are only ever added.

#include "export/realtimeprep/game_export_preset.h"
#include "platform/zarnutil/heap.h"
#include "platform/zarnutil/wstr.h"

#include <memory>
#include <vector>

// A source of preset values: a preset of its own (built in) or a preset file.
class GameExportTemplate {
public:
    GameExportTemplate(std::unique_ptr<GameExportPreset> preset, const WStr& filePath);
    virtual ~GameExportTemplate();

    // Names the template: after its file's base name (loading the file when it has no preset yet), or
    // after its own preset.
    void Resolve();
    // Copies the template's values onto the target.
    void ApplyTo(GameExportPreset& target) const;

    GameExportPreset* GetPreset() const { return preset_.get(); }
    const WStr& GetFilePath() const { return filePath_; }
    const WStr& GetName() const { return name_; }

private:
    std::unique_ptr<GameExportPreset> preset_;
    WStr filePath_;
    WStr name_;
};

class GameExportController : public ZarnHeapOperators {
public:
    static GameExportController* GetInstance();

    // One built-in template and one preset copied from it, current.
    GameExportController();
    GameExportController(const GameExportController&) = delete;
    GameExportController& operator=(const GameExportController&) = delete;
    virtual ~GameExportController();

    // Null for an index outside the list.
    GameExportPreset* GetPreset(int index) const;
    int GetPresetCount() const { return static_cast<int>(presets_.size()); }
    int GetCurrentPresetIndex() const { return currentPresetIndex_; }
    // Ignored for an index outside the list.
    void SetCurrentPresetIndex(int index);
    GameExportPreset* GetCurrentPreset() const { return GetPreset(currentPresetIndex_); }
    std::vector<WStr> GetPresetNames() const;

    // A new preset under a name no other preset has, with the template's values when the index names
    // one; appended, not made current.
    GameExportPreset* CreatePreset(const WStr& name, int templateIndex);
    // A new preset from a preset file (defaults when it is missing), named by its PresetName entry,
    // made unique; appended, not made current.
    GameExportPreset* ImportPreset(const WStr& path);

    int GetTemplateCount() const { return static_cast<int>(templates_.size()); }
    GameExportTemplate* GetTemplate(int index) const;

    // The host exports the scene to `path` with the current preset's choices handed to the glTF options.
    bool ExportGltf(const WStr& path);
    // The KVX exporter takes the current preset's settings, writes `path` (or one file per enabled clip)
    // and gets its own settings back; true when the export script ran.
    bool ExportKvx(const WStr& path);

    // The host's animation range becomes the clip's (in the current preset's list); false, changing
    // nothing, without a list or for an index outside it.
    bool SetClipRange(int index);
    void PlayClip(int index);
    void StopPlayback();

private:
    bool ExportKvxFile(GameExportPreset& preset, const WStr& path);
    bool ExportKvxClips(GameExportPreset& preset, const WStr& path);

    std::vector<std::unique_ptr<GameExportPreset>> presets_;
    int currentPresetIndex_ = 0;
    std::vector<std::unique_ptr<GameExportTemplate>> templates_;
};
