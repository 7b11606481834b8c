/*
 * Keeps the exporter's settings in one static record and moves them to and from an ini file,
 * driven by a table that ties each key name to a pointer to member, a default and an optional
 * range. Loading turns the stored text into a checked number, casts it into the field and then
 * adjusts the frame settings that depend on each other or on the host. Saving and resetting share
 * one rewrite of the file and differ only in where the values come from. Single keys can also be
 * read or written in the file without changing those settings in the record.
 */
#include "cachewrite/export_options.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/pathconfig.h"

#include <charconv>
#include <string>

namespace cachewrite {

namespace {

using O = ZarnAlembicOptions;
constexpr const char16_t* kSection = u"General";

std::string Narrow(std::u16string_view text) {
    return WStr(std::u16string(text)).ToUTF8();
}

} // namespace

const std::vector<OptionKey>& OptionKeys() {
    // A row here is all a key needs to be loaded, saved and reset. The defaults repeat the
    // initializers of ZarnAlembicOptions and must agree with them: without a file the record keeps
    // its initializers, while a key missing from an existing file loads the default given here.
    static const std::vector<OptionKey> keys = {
        {u"ArchiveType", &O::ArchiveType, 1, std::pair{0, 1}},
        {u"CoordinateSystem", &O::CoordinateSystem, 1, std::pair{0, 1}},
        {u"AnimTimeRange", &O::AnimTimeRange, 1, std::pair{0, 2}},
        {u"AnimStartFrame", &O::AnimStartFrame, 0, std::nullopt},
        {u"AnimEndFrame", &O::AnimEndFrame, 0, std::nullopt},
        {u"AnimSamplesPerFrame", &O::AnimSamplesPerFrame, 1, std::nullopt},
        {u"ExportHidden", &O::ExportHidden, 0, std::nullopt},
        {u"ExportUVs", &O::ExportUVs, 1, std::nullopt},
        {u"ExportNormals", &O::ExportNormals, 1, std::nullopt},
        {u"ExportVertexColors", &O::ExportVertexColors, 1, std::nullopt},
        {u"ExportExtraChannels", &O::ExportExtraChannels, 1, std::pair{0, 2}},
        {u"ExportVelocity", &O::ExportVelocity, 1, std::nullopt},
        {u"ExportMaterialIDs", &O::ExportMaterialIDs, 1, std::nullopt},
        {u"ExportVisibility", &O::ExportVisibility, 1, std::nullopt},
        {u"ExportLayerName", &O::ExportLayerName, 1, std::nullopt},
        {u"ExportMaterialName", &O::ExportMaterialName, 1, std::nullopt},
        {u"ExportObjectID", &O::ExportObjectID, 1, std::nullopt},
        {u"ExportCustomAttributes", &O::ExportCustomAttributes, 1, std::nullopt},
        {u"ExportParticleAsMesh", &O::ExportParticleAsMesh, 0, std::nullopt},
        {u"AddShapeSuffix", &O::AddShapeSuffix, 0, std::nullopt},
        {u"ExportObjectAttributes", &O::ExportObjectAttributes, 1, std::nullopt},
        {u"ExportSplinesAsNURBS", &O::ExportSplinesAsNURBS, 1, std::nullopt},
        {u"ExportPreserveInstances", &O::ExportPreserveInstances, 0, std::nullopt},
        {u"CleanupMeshes", &O::CleanupMeshes, 0, std::nullopt},
    };
    return keys;
}

const OptionKey* FindOptionKey(std::u16string_view name) {
    for (const OptionKey& key : OptionKeys()) {
        if (name == key.name)
            return &key;
    }
    return nullptr;
}

ZarnAlembicOptions& GetExportOptions() {
    static ZarnAlembicOptions options = [] {
        ZarnAlembicOptions o;
        WStr folder(IPathConfigMgr::GetPathConfigMgr()->GetDir(APP_PLUGCFG_DIR));
        // back() needs at least one character, so the null test comes first. The added slash keeps
        // the file name from running into the last folder's name.
        if (!folder.isNull() && folder.str().back() != u'/')
            folder = folder + u"/";
        o.IniPath = folder + u"AlembicExport.ini";
        return o;
    }();
    return options;
}

std::optional<int> ParseOptionValue(std::u16string_view text) {
    std::string narrow = Narrow(text);
    const size_t start = narrow.find_first_not_of(" \t");
    const size_t end = narrow.find_last_not_of(" \t");
    if (start == std::string::npos)
        return std::nullopt;
    narrow = narrow.substr(start, end - start + 1);
    const char* first = narrow.data();
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over by hand.
    if (*first == '+')
        ++first;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(first, narrow.data() + narrow.size(), value);
    // The whole text must be consumed: "12abc" stops at the a and is refused, and 2147483648 fails
    // with an out-of-range error.
    if (ec != std::errc() || ptr != narrow.data() + narrow.size() || first == ptr)
        return std::nullopt;
    return value;
}

namespace {

bool IsBool(const OptionKey& key) {
    return std::holds_alternative<bool ZarnAlembicOptions::*>(key.field);
}

// The stored value of a key, checked; the default (reported) when it is not usable. Read as the
// profile functions read it into a buffer of 256 characters.
int StoredValue(const OptionKey& key, const ZarnSDK::Util::IniLookup& ini, const WStr& iniPath) {
    std::u16string text(ini.Value(kSection, key.name).value_or(u"").substr(0, 255));
    // Cuts at the first embedded null. Without one, find gives npos and the minimum keeps the full
    // length.
    text.resize(std::min(text.size(), text.find(u'\0')));
    const std::u16string_view stored(text);
    // A missing or blank value counts as not set, so it takes the default without a log entry.
    if (stored.find_first_not_of(u" \t") == std::u16string_view::npos)
        return key.defaultValue;
    const std::optional<int> value = ParseOptionValue(stored);
    // For ArchiveType, a stored 2 parses but lies outside 0 to 1, so it is logged and 1 is used.
    // Keys without a range accept any parsed number at this point.
    const bool inRange = value && (!key.range || (*value >= key.range->first && *value <= key.range->second));
    if (inRange)
        return *value;
    GetCOREInterface()->Log()->LogEntry(
        SYSLOG_WARN, 0, u"Alembic Export", u"%s: [General] %s = \"%s\" is not %s; the default %d is used",
        iniPath.data(), key.name, text.c_str(),
        value ? u"one of the values the key takes" : u"a whole number", key.defaultValue);
    return key.defaultValue;
}

// Reading and writing treat bools differently: a 2 in the file reads as 0 here, whereas Stored
// turns a 2 to be written into 1.
int Checked(const OptionKey& key, int value) {
    return IsBool(key) ? (value == 1 ? 1 : 0) : value;
}

int Stored(const OptionKey& key, int value) {
    return IsBool(key) ? (value != 0 ? 1 : 0) : value;
}

ZarnSDK::Util::IniFile LoadedIni(const WStr& iniPath) {
    ZarnSDK::Util::IniFile ini;
    ini.Load(ZarnSDK::Util::ToFsPath(iniPath.str()));
    return ini;
}

} // namespace

int ReadOptionKey(const OptionKey& key) {
    const WStr& path = GetExportOptions().IniPath;
    // The temporary file object lives until the end of this full expression, so the lookup built
    // on it can be used while StoredValue runs. LoadOptions needs a named object because its
    // lookup serves a whole loop.
    return Checked(key, StoredValue(key, ZarnSDK::Util::IniLookup(LoadedIni(path)), path));
}

void WriteOptionKey(const OptionKey& key, int value) {
    ZarnSDK::Util::WritePrivateProfileStringW(kSection, key.name,
                                              WStr::Format(u"%d", Stored(key, value)).data(),
                                              GetExportOptions().IniPath.data());
}

void UseAnimationRange() {
    ZarnAlembicOptions& o = GetExportOptions();
    const Interval range = GetCOREInterface()->GetAnimRange();
    const int tpf = GetTicksPerFrame();
    // Ticks become frames by integer division, which drops any part frame: at 160 ticks per frame,
    // an end of 1000 gives frame 6.
    o.AnimStartFrame = range.Start() / tpf;
    o.AnimEndFrame = range.End() / tpf;
}

// The file is read once and written once for all the keys.
void LoadOptions() {
    ZarnAlembicOptions& o = GetExportOptions();
    // Without a file the record keeps its current values, but the adjustments below still run.
    if (ZarnSDK::Util::DoesFileExist(o.IniPath.data(), false)) {
        const ZarnSDK::Util::IniFile file = LoadedIni(o.IniPath);
        const ZarnSDK::Util::IniLookup ini(file);
        for (const OptionKey& key : OptionKeys()) {
            const int value = Checked(key, StoredValue(key, ini, o.IniPath));
            // The field is either an int or a bool member, so the visitor takes the target type
            // from the member itself.
            std::visit(
                [&](auto member) {
                    using T = std::remove_reference_t<decltype(o.*member)>;
                    o.*member = static_cast<T>(value);
                },
                key.field);
        }
    }
    // Range 1 replaces whatever start and end the file held. For range 2, a start of 50 with an
    // end of 20 becomes 20 to 20.
    if (o.AnimTimeRange == 1)
        UseAnimationRange();
    else if (o.AnimTimeRange == 2 && o.AnimStartFrame > o.AnimEndFrame)
        o.AnimStartFrame = o.AnimEndFrame;
    // For every range: the current frame is sampled as often as a frame of a range would be.
    const int tpf = GetTicksPerFrame();
    // At 160 ticks per frame, 0 becomes 1 and 500 becomes 160.
    if (o.AnimSamplesPerFrame < 1)
        o.AnimSamplesPerFrame = 1;
    else if (o.AnimSamplesPerFrame > tpf)
        o.AnimSamplesPerFrame = tpf;
}

namespace {

// Every key with its value, in one rewrite of the file.
template <class ValueOf>
void WriteKeys(ValueOf valueOf) {
    const auto path = ZarnSDK::Util::ToFsPath(GetExportOptions().IniPath.str());
    ZarnSDK::Util::IniFile ini;
    if (!ini.Load(path))
        return; // never overwrite a file that could not be read
    std::vector<std::pair<std::u16string, std::u16string>> values;
    for (const OptionKey& key : OptionKeys())
        values.emplace_back(key.name, WStr::Format(u"%d", Stored(key, valueOf(key))).str());
    ini.SetValues(kSection, values);
    ini.Save(path);
}

} // namespace

void SaveOptions() {
    const ZarnAlembicOptions& o = GetExportOptions();
    // The cast gives bool fields as 0 or 1, so one integer format serves both kinds of field.
    WriteKeys([&](const OptionKey& key) {
        return std::visit([&](auto member) { return static_cast<int>(o.*member); }, key.field);
    });
}

void ResetOptions() {
    WriteKeys([](const OptionKey& key) { return key.defaultValue; });
}

} // namespace cachewrite
