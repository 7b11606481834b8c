/*
 * Decides whether the user should be asked to install a missing component, asks, and opens the
 * installer service on request. The single Installer starts the service through
 * InstallerAPIWrapperImpl when it is first used and shuts it down at its end; in between it only
 * queries the wrapper. A request about material images first counts the matching names, then looks
 * for the library in the registry, and reaches the common dialog only if names were found and the
 * library was not.
 */
#include "services/setupbridge/installer.h"

#include "platform/win/services/winreg.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/core.h"
#include "services/setupbridge/installer_api_wrapper.h"
#include "services/setupbridge/installer_dialog.h"
#include "services/setupbridge/message_format.h"

#include <QCoreApplication>

#include <array>
#include <string>

namespace {

using Korvell::Installer::InstallerAPIWrapperImpl;

// The product as the installer service knows it; the GUID and the image library's name are settings
// of the build.
constexpr const char* kProductYear = "2025";
constexpr const char* kProductKey = "ZARN";
constexpr const char* kInstallerGuid = SETUPBRIDGE_INSTALLER_GUID;
constexpr const MCHAR* kMaterialLibraryProduct = u"" SETUPBRIDGE_MATERIAL_LIBRARY_PRODUCT;
constexpr const MCHAR* kUninstallKey =
    u"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool IsHex(MCHAR c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": only such a code may become part of a key path.
bool IsBracedGuid(std::u16string_view text) {
    // 32 digits, 4 dashes and 2 braces make 38. The size is tested first, so front() and back()
    // are never asked of an empty text.
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return false;
    for (size_t i = 1; i < 37; ++i) {
        // With the brace at 0, the groups of 8, 4, 4, 4 and 12 digits put the dashes at 9, 14, 19
        // and 24.
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != u'-' : !IsHex(text[i]))
            return false;
    }
    return true;
}

// A key that exists but may not be opened for reading counts as absent.
bool KeyExists(const WStr& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.data(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace

Installer& Installer::GetInterface() {
    static Installer installer;
    return installer;
}

Installer::Installer() {
    InstallerAPIWrapperImpl& wrapper = InstallerAPIWrapperImpl::Get(); // made first, so it goes last
    const std::string language = ZarnSDK::Util::GetLanguagePackDirName().ToUTF8();
    wrapper.Initialize(kInstallerGuid, kProductKey, kProductYear, language.c_str());
}

Installer::~Installer() {
    InstallerAPIWrapperImpl::Get().Shutdown();
}

bool Installer::IsTharnAvailable() const {
    return InstallerAPIWrapperImpl::Get().Available();
}

InstallerMessageBoxResult Installer::InstallerMessageBox(const WStr& message, const WStr& title,
                                                         const WStr& detail, bool showDontDisplay) const {
    Interface* core = GetCOREInterface();
    if (core && core->GetQuietMode(TRUE)) {
        // The message goes in as an argument and not as the format, so a percent sign in it is
        // logged as it stands.
        core->Log()->LogEntry(SYSLOG_INFO, 0, u"", u"%s", message.data());
        return {};
    }
    const QString second =
        detail.isNull()
            ? QCoreApplication::translate("InstallerDialog",
                                          "Please install the required component using the Zarn installer.")
            : QString::fromStdU16String(detail.str());
    InstallerDialog dialog(QString::fromStdU16String(message.str()), QString::fromStdU16String(title.str()),
                           second, IsTharnAvailable(), showDontDisplay, nullptr);
    InstallerMessageBoxResult result;
    // Records the user's choice, whether or not the service has a "Launch" to call. The tick box
    // is read however the dialog was closed.
    result.openInstaller = dialog.exec() == QDialog::Accepted;
    result.dontDisplay = dialog.IsDontDisplayChecked();
    if (result.openInstaller)
        if (auto launch =
                reinterpret_cast<QuillsetLaunch>(InstallerAPIWrapperImpl::Get().GetEntryPoint("Launch")))
            launch();
    return result;
}

InstallerMessageBoxResult Installer::MaterialInstallerMessageBox(const NameTab& names,
                                                                 const WStr& messageFormat, const WStr& title,
                                                                 const WStr& detail,
                                                                 bool showDontDisplay) const {
    int count = 0;
    for (int i = 0; i < names.Count(); ++i) {
        const std::u16string_view name(names[i]);
        if (name.size() >= 7 && name[0] >= u'1' && name[0] <= u'3' && name.substr(1, 6) == u"\\Mats\\")
            ++count;
    }
    if (count == 0)
        return {};
    if (CheckMSIInstalled(kUninstallKey, WStr(kMaterialLibraryProduct) + u" " + WStr::FromUTF8(kProductYear)))
        return {};
    return InstallerMessageBox(Korvell::Installer::FormatCount(messageFormat, count), title, detail,
                               showDontDisplay);
}

bool Installer::CheckMSIInstalled(const WStr& keyPath, const WStr& product) const {
    HKEY key = nullptr;
    // The product's own entry is not enough: it yields a product code, and the entry of that code
    // must exist too. A product entry left behind without its counterpart therefore counts as not
    // installed.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (keyPath + product).data(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    std::array<BYTE, 2048> buffer{};
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(buffer.size());
    const LSTATUS status = RegQueryValueExW(key, u"KrvlProductCode", nullptr, &type, buffer.data(), &size);
    RegCloseKey(key);
    // A value longer than the buffer makes the query fail, so it ends here as not installed, as
    // does any type but a plain string.
    if (status != ERROR_SUCCESS || type != REG_SZ || size > buffer.size())
        return false;
    // The size is in bytes and may include the terminator: a braced GUID stored with it takes 78
    // bytes, which gives 39 characters, cut to 38 below.
    std::u16string code(size / sizeof(MCHAR), u'\0');
    std::copy_n(buffer.data(), code.size() * sizeof(MCHAR), reinterpret_cast<BYTE*>(code.data()));
    code.resize(std::u16string_view(code.c_str()).size()); // up to the terminator, or the bytes read
    return IsBracedGuid(code) && KeyExists(keyPath + WStr(code));
}
