/*
 * Moves the importer's rule lists, delivery flags and library path between one ini section and
 * plain Qt values. Reading loads the file, walks the fixed list of keys and turns each stored list
 * into editor text with one item per line; flags fall back to defaults one by one. Writing goes
 * the other way, starting from the file's present content and replacing only the importer's keys.
 * The two list conversions belong together: the stored form is split at white space, so items must
 * not contain any when written.
 */
#include "materials/surfaceload/importer_settings.h"

#include "materials/surfaceload/texture_sets.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"

#include <QDir>
#include <QRegularExpression>

#include <filesystem>

namespace surfaceload {

namespace {

constexpr char16_t kSection[] = u"PBR Importer";

std::u16string U16(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

QString Q(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::filesystem::path PathOf(const QString& s) {
    return std::filesystem::path(s.toStdString());
}

// An absent or empty value gives the fallback. Otherwise "1" is true, "0" false, "2x" true through
// its leading digit, and "yes" false.
bool Flag(const ZarnSDK::Util::IniFile& ini, const char16_t* key, bool fallback) {
    const auto v = ini.Value(kSection, key);
    if (!v || v->empty())
        return fallback;
    // A number too large for int fails this conversion and the one below, and so counts as false.
    bool ok = false;
    const int n = Q(*v).trimmed().toInt(&ok);
    // As the profile functions read integers: leading digits count, anything else is 0.
    if (!ok) {
        static const QRegularExpression lead(QStringLiteral("^[+-]?\\d+"));
        const auto m = lead.match(Q(*v).trimmed());
        return m.hasMatch() && m.captured().toInt() != 0;
    }
    return n != 0;
}

} // namespace

// Each key must be known to surfaceloadDlg::ListEditor, since saving uses the editor it returns
// without a null test.
const std::vector<QString>& ListSettingKeys() {
    static const std::vector<QString> keys = {
        QStringLiteral("suffix"),    QStringLiteral("ignore"),       QStringLiteral("diffuse"),
        QStringLiteral("metalness"), QStringLiteral("roughness"),    QStringLiteral("glossiness"),
        QStringLiteral("normal"),    QStringLiteral("AO"),           QStringLiteral("opacity"),
        QStringLiteral("emission"),  QStringLiteral("displacement"), QStringLiteral("resolutions")};
    return keys;
}

// Falls back to the current working directory when the host gives no folder.
QString ImporterSettingsPath() {
    const MCHAR* dir = GetCOREInterface() ? GetCOREInterface()->GetDir(APP_PLUGCFG_DIR) : nullptr;
    const QString folder = dir ? QString::fromUtf16(dir) : QDir::currentPath();
    return QDir(folder).filePath(QStringLiteral("surfaceload.ini"));
}

// Two items separated by several blanks become two lines, and a value of blanks only becomes empty
// text.
QString EditorTextOfSetting(const QString& value) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString text;
    for (const QString& item : value.split(blanks, Qt::SkipEmptyParts))
        text += item + u'\n';
    return text;
}

QString ListSettingValue(const QString& editorText) {
    QString value;
    for (QString item : SplitRuleList(editorText)) {
        // A blank inside an item would split it in two on the next read: "normal dx" is stored as
        // "normal_dx".
        item.replace(u' ', u'_');
        value += item + u' ';
    }
    return value;
}

ImporterSettings ReadImporterSettings(const QString& iniPath, std::string* error) {
    ImporterSettings s;
    ZarnSDK::Util::IniFile ini;
    if (!ini.Load(PathOf(iniPath), error))
        return s;
    for (const QString& key : ListSettingKeys()) {
        const auto v = ini.Value(kSection, U16(key));
        if (v && !v->empty()) {
            const QString text = EditorTextOfSetting(Q(*v));
            // Catches a value made of blanks only, which passed the emptiness test above.
            if (!text.isEmpty())
                s.lists.emplace_back(key, text);
        }
    }
    s.expandAll = Flag(ini, u"ExpandAll", true);
    s.populateMEdit = Flag(ini, u"PopulateMEdit", true);
    s.assignToSelection = Flag(ini, u"AssignToSelection", true);
    s.makeMtlLib = Flag(ini, u"MakeMtlLib", false);
    if (const auto v = ini.Value(kSection, u"CustomMtlLibPath"))
        s.customMtlLibPath = Q(*v);
    return s;
}

// The file is loaded first so that its other keys survive the rewrite. If loading fails, nothing
// is written.
bool WriteImporterSettings(const QString& iniPath, const std::vector<std::pair<QString, QString>>& listTexts,
                           const ImporterSettings& flags, std::string* error) {
    ZarnSDK::Util::IniFile ini;
    if (!ini.Load(PathOf(iniPath), error))
        return false;
    for (const auto& [key, text] : listTexts)
        ini.SetValue(kSection, U16(key), U16(ListSettingValue(text)));
    ini.SetValue(kSection, u"ExpandAll", flags.expandAll ? u"1" : u"0");
    ini.SetValue(kSection, u"PopulateMEdit", flags.populateMEdit ? u"1" : u"0");
    ini.SetValue(kSection, u"AssignToSelection", flags.assignToSelection ? u"1" : u"0");
    ini.SetValue(kSection, u"MakeMtlLib", flags.makeMtlLib ? u"1" : u"0");
    ini.SetValue(kSection, u"CustomMtlLibPath", U16(flags.customMtlLibPath));
    // The error code keeps create_directories from throwing. It is not examined, because Save
    // reports whether the file could be written.
    std::error_code ec;
    std::filesystem::create_directories(PathOf(iniPath).parent_path(), ec);
    return ini.Save(PathOf(iniPath), error);
}

} // namespace surfaceload
