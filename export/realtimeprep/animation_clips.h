#pragma once
// The animation clips of a preset: named frame ranges that the KVX exporter writes as takes, all into
// one file or one file per clip.

#include "export/realtimeprep/value_struct.h"

#include <vector>

struct AnimationClipEntry {
    int startFrame = 0;
    int endFrame = 0;
    WStr takeName;
    bool enabled = false;
};

// Take names from preset files and from the exporter keep at most this many characters.
inline constexpr int kMaxTakeNameLength = 39;

class AnimationClipInfoStruct : public ValueStruct {
public:
    AnimationClipInfoStruct() = default;
    ~AnimationClipInfoStruct() override;

    // The clear command, then one take command per enabled clip, or with `currentOnly` only the current
    // clip's when it is enabled and starts before it ends. Clips whose names IsValidName refuses never
    // reach a command.
    void GetExporterCommand(WStr& out, const WStr& prefix, bool currentOnly) const override;
    // Replaces the clips by the exporter's take list: one enabled clip per "name=N start=S end=E" line.
    void ReadExporterText(const WStr& text) override;
    // Sections "<prefix> 00", "<prefix> 01", ... one per clip.
    void SaveToIni(ZarnSDK::Util::IniFile& document, const WStr& sectionPrefix) const override;
    // Every section whose name starts with the prefix sizes the list and fills the slot its TakeIndex
    // names; a section naming no slot is skipped and logged.
    void LoadFromIni(const ZarnSDK::Util::IniLookup& document, const WStr& sectionPrefix) override;
    // From another clip list; nothing for a value of another kind.
    void CopyFrom(const ValueStruct& source) override;
    void Clear() override;
    virtual void CopyFrom(const AnimationClipInfoStruct& source);

    // Appends a clip; returns its index.
    int AddClip(const WStr& name, int start, int end, bool enabled);
    // Nothing for an index outside the list. The current index is kept unless it falls outside.
    void RemoveClip(int index);
    // The name made unique among the clips' names (this clip's own included); nothing for an index
    // outside the list or the name the clip already has.
    void RenameClip(int index, const WStr& name);
    // base + clip name + extension; empty for an index outside the list.
    WStr GetClipFilePath(int index, const WStr& base, const WStr& extension) const;
    bool AnyClipFileExists(const WStr& base, const WStr& extension) const;
    // Any clip, enabled or not, that does not start before it ends.
    bool HasInvalidRange() const;
    // Any clip whose name IsValidName refuses.
    bool HasInvalidName() const;
    // Word characters and dollar signs, starting with a word character: what a take command and a
    // file name can carry.
    static bool IsValidName(const WStr& name);

    int Count() const { return static_cast<int>(clips_.size()); }
    const std::vector<AnimationClipEntry>& Clips() const { return clips_; }
    // Null for an index outside the list.
    AnimationClipEntry* GetClip(int index);
    const AnimationClipEntry* GetClip(int index) const;
    int GetCurrentClipIndex() const { return current_; }
    // -1 or an index of the list; anything else is ignored.
    void SetCurrentClipIndex(int index);

private:
    std::vector<AnimationClipEntry> clips_;
    int current_ = -1;
};
