/*
 * Holds the list of animation clips and the index of the current one, and converts them to and
 * from text. The list can be filled from an exporter's take list, from INI sections or by a copy,
 * and is written out as an exporter command or as INI sections. Lookups go through GetClip, which
 * answers null outside the list, and the editing methods rely on that for their range checks. The
 * current index is -1 when no clip is chosen.
 */
#include "export/realtimeprep/animation_clips.h"

#include "export/realtimeprep/script_text.h"
#include "export/realtimeprep/text_forms.h"
#include "export/realtimeprep/unique_names.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/ini.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace {

// SaveToIni writes these keys and LoadFromIni looks them up, so changing one leaves existing files
// without that value.
constexpr MCHAR kTakeIndex[] = u"TakeIndex";
constexpr MCHAR kTakeName[] = u"TakeName";
constexpr MCHAR kStartFrame[] = u"StartFrame";
constexpr MCHAR kEndFrame[] = u"EndFrame";
constexpr MCHAR kEnabled[] = u"Enabled";

bool IsSpace(MCHAR c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// At most kMaxTakeNameLength characters, never half of a surrogate pair.
WStr CutTakeName(std::u16string_view name) {
    if (name.size() <= static_cast<size_t>(kMaxTakeNameLength))
        return WStr(name);
    size_t keep = kMaxTakeNameLength;
    // A unit from D800 to DBFF is the first half of a pair. If it would be the last one kept, its
    // partner would be cut off, so it is dropped too.
    if (name[keep - 1] >= 0xD800 && name[keep - 1] <= 0xDBFF)
        --keep;
    return WStr(name.substr(0, keep));
}

// One line of the exporter's take list, read as "name=%s start=%d end=%d" reads it: each part only
// while the ones before it fit.
AnimationClipEntry ReadTakeLine(std::u16string_view line) {
    // "name=Walk start=0 end=30" gives Walk, 0 and 30. "name=Walk start=x" keeps the name and
    // leaves both frames at their defaults. The clip is enabled in either case, as the text
    // carries no such flag.
    AnimationClipEntry clip;
    clip.enabled = true;
    // Consumes the text only on a full match, so a failed attempt leaves the line where it was.
    const auto literal = [&](std::u16string_view text) {
        if (!line.starts_with(text))
            return false;
        line.remove_prefix(text.size());
        return true;
    };
    const auto skipSpace = [&] {
        while (!line.empty() && IsSpace(line.front()))
            line.remove_prefix(1);
    };
    // On failure neither the target nor the line changes, so the field keeps its default.
    const auto number = [&](int& into) {
        size_t used = 0;
        const auto value = realtimeprep::ParseIntPrefix(line, &used);
        if (!value)
            return false;
        into = *value;
        line.remove_prefix(used);
        return true;
    };
    if (!literal(u"name="))
        return clip;
    skipSpace();
    size_t end = 0;
    while (end < line.size() && !IsSpace(line[end]))
        ++end;
    if (end == 0)
        return clip;
    clip.takeName = CutTakeName(line.substr(0, end));
    line.remove_prefix(end);
    skipSpace();
    if (!literal(u"start=") || !number(clip.startFrame))
        return clip;
    skipSpace();
    if (literal(u"end="))
        number(clip.endFrame);
    return clip;
}

WStr IntText(int value) {
    return WStr::Format(u"%d", value);
}

// A missing or empty value reads as 0. A section without TakeIndex therefore means slot 0, and one
// without Enabled gives a disabled clip.
int IntValue(const ZarnSDK::Util::IniLookup& document, const WStr& section, const MCHAR* key) {
    const auto text = document.Value(section.str(), key);
    return text && !text->empty() ? ZarnSDK::Util::ParseProfileInt(*text) : 0;
}

} // namespace

AnimationClipInfoStruct::~AnimationClipInfoStruct() = default;

void AnimationClipInfoStruct::GetExporterCommand(WStr& out, const WStr& prefix, bool currentOnly) const {
    // The command starts by clearing, so the takes that follow replace earlier ones. With no
    // usable clip the clear part is all that is returned.
    out = prefix + u" \"-clear\";";
    // Clips whose name is invalid, or for which NameLiteral returns null, are left out without a
    // message.
    const auto take = [&](const AnimationClipEntry& clip) {
        const WStr name = realtimeprep::NameLiteral(clip.takeName);
        if (!IsValidName(clip.takeName) || name.isNull())
            return;
        out += prefix + u" " + name + WStr::Format(u" %d %d;", clip.startFrame, clip.endFrame);
    };
    if (!currentOnly) {
        for (const AnimationClipEntry& clip : clips_)
            if (clip.enabled)
                take(clip);
        return;
    }
    // GetClip returns null for a current index of -1, so no take is added then. The current clip
    // must also be enabled and start before it ends.
    if (const AnimationClipEntry* clip = GetClip(current_);
        clip && clip->enabled && clip->startFrame < clip->endFrame)
        take(*clip);
}

void AnimationClipInfoStruct::ReadExporterText(const WStr& text) {
    Clear();
    std::u16string_view rest = text.str();
    while (!rest.empty()) {
        // A last line without a newline gives npos, which is cut to the length of the rest. Blank
        // lines have end 0 and add no clip.
        const size_t end = std::min(rest.find(u'\n'), rest.size());
        if (end > 0)
            clips_.push_back(ReadTakeLine(rest.substr(0, end)));
        // Steps over the line and its newline. The limit matters on a last line without one, where
        // end + 1 would exceed what is left.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
}

void AnimationClipInfoStruct::SaveToIni(ZarnSDK::Util::IniFile& document, const WStr& sectionPrefix) const {
    for (int i = 0; i < Count(); ++i) {
        const AnimationClipEntry& clip = clips_[static_cast<size_t>(i)];
        // Sections are numbered with at least two digits, so clip 3 gets the prefix followed by "
        // 03". The section must be appended before its values.
        document.AppendSection((sectionPrefix + WStr::Format(u" %02d", i)).str());
        document.AppendValue(kTakeIndex, IntText(i).str());
        document.AppendValue(kTakeName, realtimeprep::IniValueText(clip.takeName).str());
        document.AppendValue(kStartFrame, IntText(clip.startFrame).str());
        document.AppendValue(kEndFrame, IntText(clip.endFrame).str());
        document.AppendValue(kEnabled, clip.enabled ? u"1" : u"0");
    }
}

void AnimationClipInfoStruct::LoadFromIni(const ZarnSDK::Util::IniLookup& document,
                                          const WStr& sectionPrefix) {
    // The sections are gathered first because their number fixes the size of the list, and
    // TakeIndex is checked against that size.
    std::vector<WStr> sections;
    for (const auto& name : document.SectionNames())
        if (!name.empty() && name.starts_with(sectionPrefix.str()))
            sections.emplace_back(name);
    const int count = static_cast<int>(sections.size());
    clips_.resize(sections.size());
    int skipped = 0;
    WStr firstSkipped;
    for (const WStr& section : sections) {
        // TakeIndex decides the position, not the order in the file: three sections with 2, 0 and
        // 1 fill slots 2, 0 and 1, while an index of 3 would be skipped. If two sections name the
        // same slot, the later one overwrites the earlier.
        const int slot = IntValue(document, section, kTakeIndex);
        if (slot < 0 || slot >= count) {
            if (skipped++ == 0)
                firstSkipped = section;
            continue;
        }
        AnimationClipEntry& clip = clips_[static_cast<size_t>(slot)];
        clip.takeName = CutTakeName(document.Value(section.str(), kTakeName).value_or(u""));
        clip.startFrame = IntValue(document, section, kStartFrame);
        clip.endFrame = IntValue(document, section, kEndFrame);
        clip.enabled = IntValue(document, section, kEnabled) == 1;
    }
    // One warning covers all skipped sections and names the first of them.
    if (skipped > 0)
        realtimeprep::LogWarning(
            WStr::Format(u"%d clip sections name no clip of the %d read (TakeIndex outside 0 "
                         u"to %d) and were skipped, the first \"%s\"",
                         skipped, count, count - 1, firstSkipped.data()));
    // The current index survives a load if it still fits the new list.
    if (current_ < 0 || current_ >= count)
        current_ = -1;
}

void AnimationClipInfoStruct::CopyFrom(const ValueStruct& source) {
    // A source of another type leaves this list unchanged.
    if (const auto* clips = dynamic_cast<const AnimationClipInfoStruct*>(&source))
        CopyFrom(*clips);
}

void AnimationClipInfoStruct::CopyFrom(const AnimationClipInfoStruct& source) {
    if (&source == this)
        return;
    clips_ = source.clips_;
    current_ = source.current_;
}

void AnimationClipInfoStruct::Clear() {
    clips_.clear();
    current_ = -1;
}

// The name and range are stored as given, without a check for duplicates or validity. The result
// is the new clip's index, which is always the last.
int AnimationClipInfoStruct::AddClip(const WStr& name, int start, int end, bool enabled) {
    clips_.push_back({start, end, name, enabled});
    return Count() - 1;
}

void AnimationClipInfoStruct::RemoveClip(int index) {
    if (!GetClip(index))
        return;
    clips_.erase(clips_.begin() + index);
    // Taking the last of three clips while it is current leaves index 2 outside the list, so the
    // choice falls back to -1.
    if (current_ < 0 || current_ >= Count())
        current_ = -1;
}

void AnimationClipInfoStruct::RenameClip(int index, const WStr& name) {
    AnimationClipEntry* clip = GetClip(index);
    // An unchanged name returns early. The names gathered below include the clip's own, which
    // would otherwise count as already taken.
    if (!clip || clip->takeName == name)
        return;
    std::vector<WStr> names;
    for (const AnimationClipEntry& c : clips_)
        names.push_back(c.takeName);
    clip->takeName = MakeUniqueName(names, name);
}

WStr AnimationClipInfoStruct::GetClipFilePath(int index, const WStr& base, const WStr& extension) const {
    const AnimationClipEntry* clip = GetClip(index);
    // The parts are joined as they are, so the base must bring its own separator and the extension
    // its dot. An index outside the list gives an empty path.
    return clip ? base + clip->takeName + extension : WStr();
}

bool AnimationClipInfoStruct::AnyClipFileExists(const WStr& base, const WStr& extension) const {
    return std::any_of(clips_.begin(), clips_.end(), [&](const AnimationClipEntry& clip) {
        return ZarnSDK::Util::Path(base + clip.takeName + extension).Exists();
    });
}

// Start and end must differ: 10 to 10 is invalid, 10 to 11 is not. Disabled clips are tested as
// well.
bool AnimationClipInfoStruct::HasInvalidRange() const {
    return std::any_of(clips_.begin(), clips_.end(),
                       [](const AnimationClipEntry& clip) { return clip.startFrame >= clip.endFrame; });
}

bool AnimationClipInfoStruct::HasInvalidName() const {
    return std::any_of(clips_.begin(), clips_.end(),
                       [](const AnimationClipEntry& clip) { return !IsValidName(clip.takeName); });
}

bool AnimationClipInfoStruct::IsValidName(const WStr& name) {
    // No blanks: a take command and the exporter's take list both end a name at the first one.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("\\w+[\\w\\$]*")));
    // The whole name must match: a word character first, then word characters or dollar signs.
    // "Walk_01" and "Run$2" pass; "$Run", "Walk 01" and an empty name do not.
    return pattern.match(QString::fromUtf16(name.data(), name.Length())).hasMatch();
}

// The pointer leads into the vector, so it must not be kept across calls that add, remove or
// reload clips.
AnimationClipEntry* AnimationClipInfoStruct::GetClip(int index) {
    return index >= 0 && index < Count() ? &clips_[static_cast<size_t>(index)] : nullptr;
}

const AnimationClipEntry* AnimationClipInfoStruct::GetClip(int index) const {
    return index >= 0 && index < Count() ? &clips_[static_cast<size_t>(index)] : nullptr;
}

void AnimationClipInfoStruct::SetCurrentClipIndex(int index) {
    // Only -1 or an existing index is accepted; any other value leaves the current choice as it
    // was.
    if (index == -1 || GetClip(index))
        current_ = index;
}
