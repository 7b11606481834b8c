// The viewer controls of the Output rollup and the start of the KVX viewer after a KVX export.

#include "export/realtimeprep/viewer_launch.h"

#include "export/realtimeprep/module_resources.h"
#include "export/realtimeprep/realtimeprep_dialog.h"
#include "export/realtimeprep/script_text.h"
#include "export/realtimeprep/ui_text.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/win/services/shellapi.h"
#include "platform/win/services/winreg.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/utf.h"
#include "platform/zkernel/core.h"
#include "platform/zsettings/configmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>

using namespace realtimeprep;

namespace {

constexpr MCHAR kSettingsSection[] = u"Real-Time Exporter";
constexpr MCHAR kViewerPathKey[] = u"KvxReviewPath";
// Where "Download" leads: a setting, this address when it is not set.
constexpr MCHAR kDownloadPageKey[] = u"KvxReviewDownloadPage";
constexpr MCHAR kDownloadPage[] = u"https://downloads.korvell.example/kvx-review";

constexpr DWORD kMaxSubkeyName = 1024;
// In bytes, as the registry counts sizes; the buffer holds half as many UTF-16 units.
constexpr DWORD kValueBufferBytes = 2048;

// A regular file this process may run.
bool IsProgramFile(const WStr& path) {
    if (path.isNull())
        return false;
    const std::string file = path.ToUTF8();
    struct stat st {};
    // stat follows symbolic links, so a link to a program passes, while a directory fails although
    // it may have its execute bit set.
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

// A string value of at most 2048 bytes; false when it is missing, longer or not a string.
bool ReadString(HKEY key, const MCHAR* name, WStr& value) {
    std::array<MCHAR, kValueBufferBytes / sizeof(MCHAR)> buffer{};
    DWORD type = 0;
    // In: the room in the buffer, in bytes. Out: the bytes the value takes. A longer value makes
    // the query fail rather than come back cut.
    DWORD size = kValueBufferBytes;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // The stored text may lack its terminator.
    size_t length = std::min<size_t>(size / sizeof(MCHAR), buffer.size());
    // When the terminator is stored it is counted in the size, so trailing NULs are dropped to
    // keep them out of the string.
    while (length > 0 && buffer[length - 1] == 0)
        --length;
    value = WStr(std::u16string(buffer.data(), length));
    return true;
}

bool IsBlank(MCHAR c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

void LogViewer(DWORD type, const QString& text) {
    // The text goes in as an argument to "%s", so a percent sign in a path is not taken for a
    // format. The temporary WStr lives until the call returns.
    GetCOREInterface()->Log()->LogEntry(type, 0, u"", u"%s", FromQt(text).data());
}

} // namespace

namespace realtimeprep {

// Walks the subkeys by index and opens each one to read its DisplayName. An entry that cannot be
// opened or has no readable name is skipped, and both key handles are closed on the ways out.
bool FindUninstallInstallLocation(const MCHAR* uninstallKey, const MCHAR* displayName, WStr& location) {
    HKEY uninstall = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, uninstallKey, 0, KEY_READ, &uninstall) != ERROR_SUCCESS)
        return false;
    const std::u16string_view sought(displayName);
    bool found = false;
    for (DWORD index = 0;; ++index) {
        std::array<MCHAR, kMaxSubkeyName + 1> name{};
        // Set anew on each pass, because RegEnumKeyExW replaces it with the length of the name it
        // found, without the terminator.
        DWORD length = static_cast<DWORD>(name.size());
        const LSTATUS status =
            RegEnumKeyExW(uninstall, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        // The end of the list and a real failure both end the walk here, with `found` still false.
        if (status != ERROR_SUCCESS)
            break;
        // The entry is opened from HKEY_LOCAL_MACHINE, so the path has to carry the uninstall key
        // in front of the subkey's name.
        const std::u16string path =
            std::u16string(uninstallKey) + u"\\" + std::u16string(name.data(), length);
        HKEY entry = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &entry) != ERROR_SUCCESS)
            continue;
        WStr shown;
        if (!ReadString(entry, u"DisplayName", shown)) {
            RegCloseKey(entry);
            continue;
        }
        std::u16string text = shown.str();
        while (!text.empty() && IsBlank(text.back()))
            text.pop_back();
        // A case-sensitive search anywhere in the name, so a display name with a version after the
        // sought text still matches.
        if (text.find(sought) == std::u16string::npos) {
            RegCloseKey(entry);
            continue;
        }
        // The first matching entry ends the search, with its location or without one.
        found = ReadString(entry, u"InstallLocation", location);
        RegCloseKey(entry);
        break;
    }
    RegCloseKey(uninstall);
    return found;
}

} // namespace realtimeprep

// Enables the first entry of the viewer list for KVX and the other entries for the remaining
// formats. It changes what can be picked, not what is currently picked.
void RealtimePrepDialog::UpdateViewerItems(bool kvx) {
    auto* model = qobject_cast<QStandardItemModel*>(ui_.viewerUI->model());
    if (!model)
        return;
    for (int i = 0; i < model->rowCount(); ++i) {
        if (QStandardItem* item = model->item(i))
            item->setEnabled(i == 0 ? kvx : !kvx);
    }
}

void RealtimePrepDialog::onOpenInViewerChanged(int state) {
    store(ui_.openInViewerUI);
    // The list needs both the checkbox set and the format at index 1, so a change of either one
    // affects whether it is enabled.
    ui_.viewerUI->setEnabled(state != Qt::Unchecked && ui_.fileFormatUI->currentIndex() == 1);
}

// Builds the program's path from the registry, trying the native uninstall key before the
// WOW6432Node one. The second is also searched when the first has a matching entry without a
// location. The path is not tested here; LaunchKvxViewer does that.
WStr RealtimePrepDialog::FindKvxViewer() {
    WStr result;
    if (!FindUninstallInstallLocation(kUninstallKey, kViewerDisplayName, result) &&
        !FindUninstallInstallLocation(kUninstallKeyWow64, kViewerDisplayName, result))
        return WStr();
    // An InstallLocation can exist and be empty. Going on would make it "/kvxreview", a path in
    // the root folder.
    if (result.isNull())
        return result;
    std::u16string folder = result.str();
    // The location may be stored in quotes: "C:\Apps\KVX" with its quotes becomes
    // C:/Apps/KVX/kvxreview by the end.
    if (!folder.empty() && folder.front() == u'"')
        folder.erase(0, 1);
    if (!folder.empty() && folder.back() == u'"')
        folder.pop_back();
    for (MCHAR& c : folder)
        if (c == u'\\')
            c = u'/';
    if (folder.empty() || folder.back() != u'/')
        folder.push_back(u'/');
    return WStr(folder + kViewerProgram);
}

// Settles on a viewer in three steps: the stored setting, the registry, then the user. The path is
// kept in the settings once the viewer has started. Each early return leaves the settings
// unchanged.
void RealtimePrepDialog::LaunchKvxViewer(WStr exportedPath) {
    WStr viewer;
    bool saveLocation = false;
    ConfigManager& config = ConfigManager::GetInstance();
    config.setSection(kSettingsSection);
    if (config.keyExists(kViewerPathKey)) {
        if (!config.getString(kViewerPathKey, viewer))
            viewer = WStr();
    } else {
        saveLocation = true;
    }
    // A stored location that names no program counts as none.
    if (!IsProgramFile(viewer) || saveLocation) {
        // Also set when a stored path no longer names a program, so that the replacement
        // overwrites it.
        saveLocation = true;
        viewer = FindKvxViewer();
    }
    // For failures after a viewer was chosen: the log gets the exact reason, the user the general
    // message.
    const auto reportNotStarted = [this](const QString& why) {
        LogViewer(SYSLOG_ERROR, why);
        QMessageBox::warning(this, tr("Real-Time Exporter"), ResourceText(kViewerMissingMessage),
                             QMessageBox::Ok, QMessageBox::NoButton);
    };
    // Neither the settings nor the registry gave a program, so the user may point to one or go to
    // the download page.
    if (!IsProgramFile(viewer)) {
        QMessageBox box(QMessageBox::Warning, tr("Real-Time Exporter"), ResourceText(kViewerMissingMessage),
                        QMessageBox::Cancel);
        QPushButton* setLocation = box.addButton(tr("Set Location"), QMessageBox::AcceptRole);
        QPushButton* download = box.addButton(tr("Download"), QMessageBox::AcceptRole);
        box.exec();
        if (box.clickedButton() == setLocation) {
            const QString chosen = QFileDialog::getOpenFileName(
                this, tr("Select a valid kvxreview"), QStringLiteral("."), QStringLiteral("kvxreview"));
            // Closing the file dialog without a choice ends the launch quietly, with no warning.
            if (chosen.isEmpty())
                return;
            if (!IsProgramFile(FromQt(chosen))) {
                reportNotStarted(tr("KVX Review is not started: %1 is no program").arg(chosen));
                return;
            }
            // saveLocation is already true from the search above, so the chosen path is stored
            // after a successful start.
            viewer = FromQt(chosen);
        } else if (box.clickedButton() == download) {
            WStr page(kDownloadPage);
            ConfigManager& settings = ConfigManager::GetInstance();
            settings.setSection(kSettingsSection);
            // A setting that exists but is empty leaves the built-in address in place.
            if (WStr set; settings.getString(kDownloadPageKey, set) && !set.isNull())
                page = set;
            const WStr script = u"ShellLaunch " + ZarnScript::StringLiteral(page) + u" \"\"";
            ExecuteZarnScriptScript(script.data(), kQuerySource, TRUE, nullptr, TRUE);
            // Opening the page ends this launch; the exported file is not shown, and no location
            // is stored.
            return;
        } else {
            return;
        }
    }
    // The viewer's own folder becomes its working directory; without a folder part, null is passed
    // instead.
    WStr folder;
    ZarnSDK::Util::SplitFilename(viewer, &folder, nullptr, nullptr);
    // The exported path is one argument, whatever it holds; no shell sees it.
    const std::u16string argument = ZarnSDK::Win::QuoteCommandLineArgument(exportedPath.str());
    const auto started = reinterpret_cast<std::intptr_t>(
        ShellExecuteW(GetCOREInterface()->GetMainHWND(), u"open", viewer.data(), argument.c_str(),
                      folder.isNull() ? nullptr : folder.data(), SW_SHOWNORMAL));
    // ShellExecuteW returns a value above 32 on success and an error code otherwise; the handle
    // type it returns is only a number here.
    if (started <= 32) {
        reportNotStarted(tr("KVX Review cannot be started: %1 (error %2)").arg(ToQt(viewer)).arg(started));
        return;
    }
    LogViewer(SYSLOG_INFO, ResourceText(kViewerStartedLog).arg(ToQt(viewer)));
    if (saveLocation) {
        // The config instance is shared, so the section is selected again right before the write
        // rather than relied on from the start of the method.
        config.setSection(kSettingsSection);
        config.putString(kViewerPathKey, viewer);
    }
}
