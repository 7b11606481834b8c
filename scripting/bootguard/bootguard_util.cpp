/*
 * Decides whether a start-up file may be used, by picking a verifier for its kind and turning the
 * verifier's result into a yes or no, with a log entry for a no. Initialize must succeed once
 * before IsTrusted can accept anything, since both use one process-wide state.
 * IsTrustedOrLocalBuild stands in front of IsTrusted and skips it when the build setting turns
 * checking off.
 */
#include "scripting/bootguard/bootguard_util.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hostlog.h"
#include "platform/zkernel/hostutil.h"
#include "scripting/bootguard/checked_file.h"
#include "scripting/bootguard/signed_binary.h"
#include "scripting/bootguard/signed_script.h"

#include <mutex>
#include <string_view>

#ifndef BOOTGUARD_LOCAL_BUILD
// Checking stays on unless the build defines this as nonzero.
#define BOOTGUARD_LOCAL_BUILD 0
#endif

namespace bootguardUtil {
namespace {

constexpr const MCHAR* kTitle = u"bootguard Trust Verification";

struct LibraryState {
    bool initialized = false;
    WStr text;
    WStr registryKeyBase;
};

LibraryState& State() {
    static LibraryState state;
    return state;
}

template <typename... Args>
void Log(const MCHAR* format, Args... args) {
    // Without a host core the message is dropped; the caller's answer does not change.
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(SYSLOG_ERROR, 0, kTitle, format, args...);
}

bool CheckingRequired() {
    static std::once_flag once;
    static bool required = true;
    std::call_once(once, [] { required = !BOOTGUARD_LOCAL_BUILD; });
    return required;
}

// Reads the file without looking at any signature; only the local-build path uses it. The size is
// compared with max_size before it is narrowed to size_t.
bool ReadWhole(const WStr& path, std::string& bytes) {
    const auto file = bootguard::CheckedFile::Open(ZarnSDK::Util::ToFsPath(path.str()));
    return file && file->Size() <= bytes.max_size() &&
           file->ReadAt(0, static_cast<std::size_t>(file->Size()), bytes);
}

} // namespace

// The first success is final: later calls return true and ignore their text. A failed call changes
// nothing, so it can be repeated.
bool Initialize(const MCHAR* text) {
    LibraryState& state = State();
    if (state.initialized)
        return true;
    const MCHAR* keyBase = UtilityInterface::GetRegistryKeyBase();
    if (text && keyBase) {
        state.text = WStr(text);
        state.registryKeyBase = WStr(keyBase);
        state.initialized = true;
        return true;
    }
    Log(u"Unable to initialize the security library");
    return false;
}

bool IsTrusted(const WStr& path, TrustedFileType type) {
    return IsTrusted(path, type, nullptr);
}

bool IsTrusted(const WStr& path, TrustedFileType type, std::string* verifiedCopy) {
    // Cleared ahead of the early returns, so that bytes from an earlier call cannot pass for
    // verified ones.
    if (verifiedCopy)
        verifiedCopy->clear();
    if (!UtilFileExists(path.data(), false)) {
        Log(u"The file \"%s\" does not exist", path.data());
        return false;
    }
    if (!State().initialized) {
        Log(u"!KvSecLib::isInitialized()");
        return false;
    }
    if (type == Auto)
        type = IsTrustedByExtension(path);
    // A type that matches no case below keeps this value and is refused as unsigned.
    int result = bootguard::kNotSigned;
    switch (type) {
    case Binary:
        result = bootguard::VerifyBinaryTrust(path);
        break;
    case Script:
        result = bootguard::VerifySignedScript(bootguard::SignatureMarkers("--"), path, verifiedCopy);
        break;
    case ScriptResource:
        result = bootguard::VerifySignedScript(bootguard::SignatureMarkers(";"), path, verifiedCopy);
        break;
    default:
        break;
    }
    switch (result) {
    case bootguard::kTrusted:
        return true;
    case bootguard::kInvalidSignature:
        Log(u"The signature on file \"%s\" is invalid", path.data());
        break;
    case bootguard::kInvalidChain:
        Log(u"The certificate trust chain on file \"%s\" is invalid", path.data());
        break;
    default:
        Log(u"The file \"%s\" is not signed", path.data());
        break;
    }
    // The verifier was given the copy to fill, so a refusal must not leave bytes in it.
    if (verifiedCopy)
        verifiedCopy->clear();
    return false;
}

bool IsTrustedOrLocalBuild(const WStr& path, TrustedFileType type) {
    return IsTrustedOrLocalBuild(path, type, nullptr);
}

bool IsTrustedOrLocalBuild(const WStr& path, TrustedFileType type, std::string* verifiedCopy) {
    if (CheckingRequired())
        return IsTrusted(path, type, verifiedCopy);
    // With no copy asked for the answer is yes; otherwise it depends on the file being readable,
    // whatever its type.
    return !verifiedCopy || ReadWhole(path, *verifiedCopy);
}

TrustedFileType IsTrustedByExtension(const WStr& path) {
    const std::u16string_view text(path.data());
    const std::size_t dot = text.rfind(u'.');
    // A dot at 0 is ruled out here as well, because dot - 1 below would wrap around.
    if (dot == std::u16string_view::npos || dot == 0)
        return Binary;
    const std::u16string_view extension = text.substr(dot);
    for (const std::u16string_view script : {u".zrs", u".zs", u".zcr"}) {
        if (extension == script)
            return Script;
    }
    if (extension != u".res")
        return Binary;
    // For a.zrs.res the last dot is at 5 and this finds the one at 1, giving .zrs.res. For a.res
    // there is no earlier dot, so it counts as a binary.
    const std::size_t before = text.rfind(u'.', dot - 1);
    if (before == std::u16string_view::npos)
        return Binary;
    const std::u16string_view doubled = text.substr(before);
    for (const std::u16string_view resource : {u".zrs.res", u".zs.res", u".zcr.res"}) {
        if (doubled == resource)
            return ScriptResource;
    }
    return Binary;
}

} // namespace bootguardUtil
