/*
 * Reads and writes ini settings without caching: each read loads the file through Open, and each
 * change loads it, edits the copy in memory and saves it back. The object itself holds only a file
 * path, a section name and flags. The getters for int, float and int array fetch text with
 * getString and parse it; the setters format text and go through Put, which needs both a file and
 * a selected section. Failures come back as false.
 */
#include "platform/zsettings/configmanager.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/hostutil.h"

#include <charconv>
#include <cmath>
#include <optional>

using ZarnSDK::Util::IniFile;
using ZarnSDK::Util::ToFsPath;

namespace {

std::optional<IniFile> Open(const WStr& file) {
    IniFile ini;
    if (file.isNull() || !ini.Load(ToFsPath(file.str())))
        return std::nullopt;
    return ini;
}

// from_chars does not skip blanks, so spaces at both ends are trimmed first. All that remains must
// be a number in int range: " 2" gives 2, while "2x" and an empty item give nothing.
std::optional<int> ParseInt(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

// One manager is shared by all callers, so a section selected through it is seen by all of them.
// The path is asked for again on later calls as long as none has been accepted.
ConfigManager& ConfigManager::GetInstance() {
    static ConfigManager host;
    if (host.file_.isNull())
        host.setIniFile(UtilGetHostIniFilePath());
    return host;
}

ConfigManager::ConfigManager(const WStr& iniFile, const WStr& section, int flags) : flags_(flags) {
    if (!iniFile.isNull())
        setIniFile(iniFile);
    if (!section.isNull())
        setSection(section);
}

bool ConfigManager::setIniFile(const WStr& path) {
    if (!ZarnSDK::Util::Path(path).IsLegal())
        return false;
    file_ = path;
    return true;
}

bool ConfigManager::setSection(const WStr& section) {
    if (section.isNull())
        return false;
    section_ = section;
    return true;
}

bool ConfigManager::sectionExists(const WStr& section) const {
    const auto ini = Open(file_);
    return ini && ini->HasSection(section.str());
}

bool ConfigManager::keyExists(const WStr& key) const {
    const auto ini = Open(file_);
    return ini && ini->Value(section_.str(), key.str()).has_value();
}

bool ConfigManager::getString(const WStr& key, WStr& value) const {
    const auto ini = Open(file_);
    if (!ini)
        return false;
    const auto text = ini->Value(section_.str(), key.str());
    if (!text)
        return false;
    value = WStr(*text);
    return true;
}

bool ConfigManager::getInt(const WStr& key, int& value) const {
    WStr text;
    // An empty value is turned away here because the integer reader yields 0 for text such as
    // "abc", and the caller could not tell that from a stored 0.
    if (!getString(key, text) || text.isNull())
        return false;
    value = ZarnSDK::Util::ParseProfileInt(text.str());
    return true;
}

bool ConfigManager::getFloat(const WStr& key, float& value) const {
    WStr text;
    if (!getString(key, text) || text.isNull())
        return false;
    const std::string utf8 = text.ToUTF8();
    float parsed = 0;
    const auto [end, ec] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), parsed);
    // The end check rejects trailing text such as "1.5x", and isfinite rejects "inf" and "nan",
    // which from_chars accepts.
    if (ec != std::errc() || end != utf8.data() + utf8.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ConfigManager::getIntArray(const WStr& key, int* count, int* values, int maxCount) const {
    WStr text;
    if (!getString(key, text))
        return false;
    const std::string utf8 = text.ToUTF8();
    int n = 0;
    size_t start = 0;
    // For "1, 2,3" with maxCount 2, items start at 0, 2 and 5; the last comma search is clamped to
    // size 6, and start 7 ends the loop with n = 3 and a count of 2. The third item is still
    // parsed, so a bad one there fails the call. The test is <= so that a trailing comma yields an
    // empty last item, which fails too.
    while (start <= utf8.size() && !utf8.empty()) {
        const size_t comma = std::min(utf8.find(',', start), utf8.size());
        const auto item = ParseInt(std::string_view(utf8).substr(start, comma - start));
        if (!item)
            return false;
        if (n < maxCount && values)
            values[n] = *item;
        ++n;
        start = comma + 1;
    }
    if (count)
        *count = std::min(n, maxCount);
    return true;
}

bool ConfigManager::Put(const WStr& key, const WStr& value) {
    if (file_.isNull() || section_.isNull() || key.isNull())
        return false;
    // Starts from the file as it is now, so other keys and changes saved by other managers
    // survive.
    auto ini = Open(file_);
    if (!ini)
        return false;
    ini->SetValue(section_.str(), key.str(), value.str());
    return ini->Save(ToFsPath(file_.str()));
}

bool ConfigManager::putString(const WStr& key, const WStr& value) {
    return Put(key, value);
}
bool ConfigManager::putInt(const WStr& key, int value) {
    return Put(key, WStr::Format(u"%d", value));
}

bool ConfigManager::putFloat(const WStr& key, float value) {
    char buf[32];
    // Writes the shortest text that reads back as the same float, so 0.1f is stored as 0.1.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() &&
           Put(key, WStr::FromUTF8(std::string_view(buf, static_cast<size_t>(end - buf))));
}

bool ConfigManager::putIntArray(const WStr& key, int count, const int* values) {
    if (count < 0 || (count > 0 && !values))
        return false;
    WStr text;
    for (int i = 0; i < count; ++i)
        text += WStr::Format(i ? u",%d" : u"%d", values[i]);
    return Put(key, text);
}

bool ConfigManager::deleteKey(const WStr& key) {
    auto ini = Open(file_);
    if (!ini || !ini->RemoveKey(section_.str(), key.str()))
        return false;
    return ini->Save(ToFsPath(file_.str()));
}

bool ConfigManager::deleteSection(const WStr& section) {
    auto ini = Open(file_);
    if (!ini || !ini->RemoveSection(section.str()))
        return false;
    return ini->Save(ToFsPath(file_.str()));
}

bool ConfigManager::getSectionKeyNames(ZarnSDK::Array<WStr>& keys) const {
    const auto ini = Open(file_);
    if (!ini || !ini->HasSection(section_.str()))
        return false;
    // Cleared only after the file and section were found, so a failed call leaves the caller's
    // array as it was.
    keys.removeAll();
    for (const auto& k : ini->KeyNames(section_.str()))
        keys.append(WStr(k));
    return true;
}

bool ConfigManager::getAllSectionNames(ZarnSDK::Array<WStr>& sections) const {
    const auto ini = Open(file_);
    if (!ini)
        return false;
    sections.removeAll();
    for (const auto& s : ini->SectionNames())
        sections.append(WStr(s));
    return true;
}
