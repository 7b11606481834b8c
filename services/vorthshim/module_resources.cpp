/*
 * Supplies the texts shown for engine requests. A static object registers them under this module's
 * handle at load and removes them at unload; ModuleText looks them up by id and the functions at
 * the end fill in names and codes. When a text is missing, each of those falls back to a plain
 * wording, so the caller still has something to show.
 */
#include "services/vorthshim/module_resources.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zresources/resources.h"

#include <array>

namespace vorthshim {

namespace {

HINSTANCE g_module = nullptr;

// The module's start: its texts in the host's language, kept under its own handle.
struct ModuleStart {
    ModuleStart() {
        // The address of a function in this module identifies the module, whatever name or path it
        // was loaded under.
        g_module = ZarnSDK::ModuleHandleOf(reinterpret_cast<const void*>(&ModuleText));
        ZarnSDK::Util::UseLanguagePackLocale(g_module);
        // The placeholders must agree with FormatOf and ErrorText: the error texts take a name and
        // then the code, except 1003, which takes the code alone. A mismatch would make %s read a
        // number as a pointer.
        ZarnSDK::ResourceManager::RegisterStrings(
            g_module,
            {{kInfoTitle, u"%s: Engine Installation"},
             {kInfoText, u"The installation of %s has been requested. It goes on in the background."},
             {kErrorTitle, u"%s: Engine Error"},
             {kDefaultDisplayName, u"%s Engine"},
             {1000, u"%s could not be installed (error %d)."},
             {1001, u"%s could not be installed: the download failed (error %d)."},
             {1002, u"%s could not be installed: there is not enough disk space (error %d)."},
             {1003, u"The engine management service is not available (error %d)."},
             {1004, u"%s could not be installed: the installation was refused (error %d)."},
             {1005, u"%s could not be installed: the request timed out (error %d)."},
             {1006, u"The engine %s is not known (error %d)."},
             {1007, u"The engine %s is not supported on this system (error %d)."},
             {1008, u"The engine %s is already being installed (error %d)."}});
    }
    ~ModuleStart() { ZarnSDK::ResourceManager::UnregisterStrings(g_module); }
};
ModuleStart g_start;

// The resource id of the error text of a code, and whether it names the engine (else the display
// name) and the code only.
struct ErrorFormat {
    unsigned id;
    bool namesEngine;
    bool codeOnly;
};

// Codes 87, 92 and 93 share one text, and a code not listed gets the general text 1000. Code 41
// with engine "abc" gives "The engine abc is not known (error 41)."
ErrorFormat FormatOf(std::int32_t code) {
    switch (code) {
    case 82:
        return {1001, false, false};
    case 85:
        return {1002, false, false};
    case 89:
        return {1003, false, true};
    case 87:
    case 92:
    case 93:
        return {1004, false, false};
    case 16:
        return {1005, false, false};
    case 41:
        return {1006, true, false};
    case 123:
        return {1007, true, false};
    case 124:
        return {1008, true, false};
    default:
        return {1000, false, false};
    }
}

WStr Format(unsigned id, const WStr& fallback, const WStr& name) {
    const WStr format = ModuleText(id);
    // The fallback is returned as it stands, not used as a format, so a percent sign in it does no
    // harm.
    return format.isNull() ? fallback : WStr::Format(format.data(), name.data());
}

} // namespace

WStr ModuleText(unsigned id) {
    // The buffer holds 1023 characters and the terminator; a longer text is cut. A result of 0
    // becomes a null WStr, which callers test with isNull.
    std::array<MCHAR, 1024> buffer{};
    return LoadStringW(g_module, id, buffer.data(), static_cast<int>(buffer.size())) > 0 ? WStr(buffer.data())
                                                                                         : WStr();
}

std::string HostText(unsigned id) {
    const MCHAR* text = ZarnSDK::ResourceManager::getString(id, nullptr);
    return text ? WStr(text).ToUTF8() : std::string();
}

WStr InfoTitle(const WStr& feature) {
    return Format(kInfoTitle, feature, feature);
}

WStr InfoText(const WStr& displayName) {
    return Format(kInfoText, displayName, displayName);
}

WStr ErrorTitle(const WStr& feature) {
    return Format(kErrorTitle, feature, feature);
}

WStr DefaultDisplayName(const WStr& feature) {
    return Format(kDefaultDisplayName, feature, feature);
}

WStr ErrorText(std::int32_t code, const WStr& displayName, const WStr& engine) {
    const ErrorFormat f = FormatOf(code);
    // Refers to one of the caller's strings, both of which outlive the call.
    const WStr& name = f.namesEngine ? engine : displayName;
    const WStr format = ModuleText(f.id);
    // Without a text, code 89 gives "Engine error 89", and code 82 for "Abc" gives "Abc: engine
    // error 82".
    if (format.isNull())
        return f.codeOnly ? WStr::Format(u"Engine error %d", code)
                          : WStr::Format(u"%s: engine error %d", name.data(), code);
    return f.codeOnly ? WStr::Format(format.data(), code) : WStr::Format(format.data(), name.data(), code);
}

} // namespace vorthshim
