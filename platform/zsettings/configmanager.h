#pragma once
// The host's configuration manager: settings in ini files, with the host's ini rules (sections and keys
// match without regard to case, values lose one pair of quotes on read). Every call reads the file
// afresh and every write goes straight to disk, so several managers on one file always agree.

#include "platform/zarnutil/array.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zsettings/zsettings_export.h"

class ZSETTINGS_EXPORT ConfigManager {
public:
    // The host's own settings: "zarnhost.ini" in the user settings folder (APP_USER_SETTINGS_DIR).
    static ConfigManager& GetInstance();

    ConfigManager() = default;
    // An empty file name or section leaves that unset; `flags` is kept for callers that pass it.
    ConfigManager(const WStr& iniFile, const WStr& section, int flags);

    // False for an empty or illegal path; the file itself need not exist yet.
    bool setIniFile(const WStr& path);
    const WStr& getIniFile() const { return file_; }
    // Selects the section the key calls work on. False for an empty name.
    bool setSection(const WStr& section);
    const WStr& getSection() const { return section_; }

    bool sectionExists(const WStr& section) const;
    bool keyExists(const WStr& key) const;

    // Reads from the selected section; false, leaving `value` alone, when the key is missing (an int or
    // float that is empty counts as missing). Integers follow the host's ini integer reader; floats must
    // be numbers in the C locale.
    bool getString(const WStr& key, WStr& value) const;
    bool getInt(const WStr& key, int& value) const;
    bool getFloat(const WStr& key, float& value) const;
    bool get(const WStr& key, WStr& value) const { return getString(key, value); }
    bool get(const WStr& key, int& value) const { return getInt(key, value); }
    bool get(const WStr& key, float& value) const { return getFloat(key, value); }
    // Comma-separated integers: at most `maxCount` are read into `values`, their number into `count`.
    // False when the key is missing or an item is not an integer.
    bool getIntArray(const WStr& key, int* count, int* values, int maxCount) const;

    // Writes into the selected section; false when no file or section is set or the file cannot be written.
    bool putString(const WStr& key, const WStr& value);
    bool putInt(const WStr& key, int value);
    bool putFloat(const WStr& key, float value);
    bool putIntArray(const WStr& key, int count, const int* values);

    bool deleteKey(const WStr& key);
    bool deleteSection(const WStr& section);
    bool getSectionKeyNames(ZarnSDK::Array<WStr>& keys) const;
    bool getAllSectionNames(ZarnSDK::Array<WStr>& sections) const;

private:
    bool Put(const WStr& key, const WStr& value);

    WStr file_;
    WStr section_;
    int flags_ = 0;
};
