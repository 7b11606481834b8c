#pragma once
// surfaceload.ini, section "PBR Importer": the rule lists (items separated by white space), the
// delivery flags and the custom material library path. Values are read whole, however long.

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace surfaceload {

// The list keys, in the order they are read and written.
const std::vector<QString>& ListSettingKeys();

struct ImporterSettings {
    // Per list key: the editor text to show (items each followed by "\n"); absent or empty values are
    // left out, so the editor keeps its text.
    std::vector<std::pair<QString, QString>> lists;
    bool expandAll = true;
    bool populateMEdit = true;
    bool assignToSelection = true;
    bool makeMtlLib = false;
    QString customMtlLibPath;
};

// The settings file of the host's plug-in configuration folder.
QString ImporterSettingsPath();
// A missing file or key gives the defaults; a file that cannot be read gives the defaults and the
// reason in `error`.
ImporterSettings ReadImporterSettings(const QString& iniPath, std::string* error = nullptr);
// The editor text of a list as the ini file keeps it: items with blanks inside turned to "_", each
// followed by one space.
QString ListSettingValue(const QString& editorText);
// An ini value as editor text: split at runs of white space, each item followed by "\n".
QString EditorTextOfSetting(const QString& value);
// Writes every key through a temporary file; the lists as given by editor text (key, text).
bool WriteImporterSettings(const QString& iniPath, const std::vector<std::pair<QString, QString>>& listTexts,
                           const ImporterSettings& flags, std::string* error = nullptr);

} // namespace surfaceload
