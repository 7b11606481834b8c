/*
 * Holds the process's export presets, makes new ones from templates or preset files, and sets the
 * host's animation range to a clip of the current preset. Construction builds one template named
 * from the module's resources, resolves it and copies it into the first preset, so a current
 * preset exists from the start. New and imported presets get a unique name before they join the
 * list. The clip methods find their frames through the current preset index.
 */
#include "export/realtimeprep/game_export_controller.h"

#include "export/realtimeprep/module_resources.h"
#include "export/realtimeprep/unique_names.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/interval.h"

#include <algorithm>
#include <cstdint>

namespace {

// Frames in ticks, kept inside host time.
TimeValue FrameTime(std::int64_t frame) {
    // Multiplied in 64 bits, since a large frame number would overflow an int: at 160 ticks a
    // frame, 30 gives 4800, but 20000000 gives 3200000000, too large for 32 bits, hence the clamp
    // before the cast.
    const std::int64_t ticks = frame * GetTicksPerFrame();
    return static_cast<TimeValue>(std::clamp<std::int64_t>(ticks, TIME_NegInfinity, TIME_PosInfinity));
}

} // namespace

GameExportTemplate::GameExportTemplate(std::unique_ptr<GameExportPreset> preset, const WStr& filePath)
    : preset_(std::move(preset)), filePath_(filePath) {}

GameExportTemplate::~GameExportTemplate() = default;

void GameExportTemplate::Resolve() {
    if (!filePath_.isNull()) {
        ZarnSDK::Util::SplitFilename(filePath_, nullptr, &name_, nullptr);
        if (!preset_) {
            preset_.reset(new GameExportPreset(u""));
            preset_->LoadFromIni(filePath_);
        }
    } else if (preset_) {
        name_ = preset_->GetString(GameExportKey::PresetName);
    }
}

void GameExportTemplate::ApplyTo(GameExportPreset& target) const {
    // A file template is read again on every call, even when Resolve has loaded it, so the target
    // gets what the file holds now.
    if (filePath_.isNull() && preset_)
        target.CopyFrom(*preset_);
    else
        target.LoadFromIni(filePath_);
}

GameExportController* GameExportController::GetInstance() {
    static GameExportController controller;
    return &controller;
}

GameExportController::GameExportController() {
    const MCHAR* text = GetResourceString(realtimeprep::kBuiltInPresetName);
    const WStr name(text ? text : u""); // copied before another lookup overwrites it
    auto builtIn = std::make_unique<GameExportTemplate>(
        std::unique_ptr<GameExportPreset>(new GameExportPreset(name.data())), WStr());
    builtIn->Resolve();
    templates_.push_back(std::move(builtIn));
    for (const auto& t : templates_) {
        // Index -1 names no template, so CreatePreset makes a plain preset and CopyFrom supplies
        // the values. The call grows presets_, not the list being walked.
        if (t->GetFilePath().isNull() && t->GetPreset())
            CreatePreset(t->GetName(), -1)->CopyFrom(*t->GetPreset());
    }
    currentPresetIndex_ = 0;
}

GameExportController::~GameExportController() = default;

GameExportPreset* GameExportController::GetPreset(int index) const {
    return index >= 0 && index < GetPresetCount() ? presets_[static_cast<size_t>(index)].get() : nullptr;
}

void GameExportController::SetCurrentPresetIndex(int index) {
    if (GetPreset(index))
        currentPresetIndex_ = index;
}

std::vector<WStr> GameExportController::GetPresetNames() const {
    std::vector<WStr> names;
    for (const auto& preset : presets_)
        names.push_back(preset->GetString(GameExportKey::PresetName));
    return names;
}

GameExportPreset* GameExportController::CreatePreset(const WStr& name, int templateIndex) {
    const WStr unique = MakeUniqueName(GetPresetNames(), name);
    std::unique_ptr<GameExportPreset> preset(new GameExportPreset(unique.data()));
    if (const GameExportTemplate* source = GetTemplate(templateIndex)) {
        source->ApplyTo(*preset);
        // ApplyTo may have brought the template's own PresetName along, so the unique name is set
        // again.
        preset->SetString(GameExportKey::PresetName, unique);
    }
    // The list holds owning pointers, so preset pointers handed out earlier stay valid when it
    // grows.
    presets_.push_back(std::move(preset));
    return presets_.back().get();
}

GameExportPreset* GameExportController::ImportPreset(const WStr& path) {
    WStr base;
    ZarnSDK::Util::SplitFilename(path, nullptr, &base, nullptr);
    std::unique_ptr<GameExportPreset> preset(new GameExportPreset(base.data()));
    preset->LoadFromIni(path);
    preset->SetString(GameExportKey::PresetName,
                      MakeUniqueName(GetPresetNames(), preset->GetString(GameExportKey::PresetName)));
    presets_.push_back(std::move(preset));
    return presets_.back().get();
}

GameExportTemplate* GameExportController::GetTemplate(int index) const {
    return index >= 0 && index < GetTemplateCount() ? templates_[static_cast<size_t>(index)].get() : nullptr;
}

bool GameExportController::SetClipRange(int index) {
    const GameExportPreset* preset = GetCurrentPreset();
    const AnimationClipInfoStruct* clips = preset ? preset->GetClips() : nullptr;
    const AnimationClipEntry* clip = clips ? clips->GetClip(index) : nullptr;
    if (!clip)
        return false;
    std::int64_t start = clip->startFrame;
    std::int64_t end = clip->endFrame;
    // The range is given some length and the right direction: 10 to 10 becomes 10 to 11, and 20 to
    // 5 becomes 5 to 20. Only the local copies change, not the clip.
    if (end == start)
        end = start + 1;
    if (end < start)
        std::swap(start, end);
    GetCOREInterface()->SetAnimRange(Interval(FrameTime(start), FrameTime(end)));
    return true;
}

void GameExportController::PlayClip(int index) {
    // Playback starts only if the range could be set. StopPlayback does not put the earlier range
    // back.
    if (SetClipRange(index))
        GetCOREInterface()->StartAnimPlayback(2147483647);
}

void GameExportController::StopPlayback() {
    GetCOREInterface()->EndAnimPlayback();
}
