/*
 * Loads the engine library, binds its entry points and turns its status codes into exceptions. The
 * CWrapper constructor either leaves a checked, fully bound library of an accepted version or
 * throws. Engine objects keep a raw pointer to the wrapper, call through its entry table and pass
 * each status to Check. Texts go through ReadText, which uses Check as well.
 */
#include "services/vorthshim/krvl_vorth_sdk_wrapper.h"

#include "platform/zarnutil/trusted_file.h"

#include <dlfcn.h>

namespace KrvlVorthSDK {

EKrvlVorthSDKException::EKrvlVorthSDKException(std::int32_t c, const std::string& detail)
    : code(c), text("KrvlVorthSDK Error " + std::to_string(c) + " (" + detail + ")") {}

namespace {

// The function type is deduced from the table field, so the cast follows the field's declaration.
// A missing name stores null and gives false.
template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

} // namespace

CWrapper::CWrapper(const std::filesystem::path& path) {
    // The library runs as part of the host: only a file that no other user could have put there.
    std::filesystem::path resolved;
    // The check also yields the resolved path, and that one is opened below, so a link changed in
    // between does not lead to another file.
    if (!path.is_absolute() || !ZarnSDK::Util::IsTrustedFile(path, nullptr, &resolved))
        throw EKrvlVorthSDKException(kNotLoadable, "");
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL
    // keeps the library's symbols out of the lookup of others.
    handle = ::dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw EKrvlVorthSDKException(kNotLoadable, "");
    // Binding stops at the first missing name and leaves the later fields null, so a partly filled
    // table must not be used.
    const bool bound =
        Bind(handle, "krvlvorthsdk_engineinformation_querytype", entry.queryType) &&
        Bind(handle, "krvlvorthsdk_engineinformation_queryversion", entry.queryVersion) &&
        Bind(handle, "krvlvorthsdk_engineinformation_querystatus", entry.queryStatus) &&
        Bind(handle, "krvlvorthsdk_engineinformation_querylocation", entry.queryLocation) &&
        Bind(handle, "krvlvorthsdk_engineinformationcollection_count", entry.collectionCount) &&
        Bind(handle, "krvlvorthsdk_engineinformationcollection_at", entry.collectionAt) &&
        Bind(handle, "krvlvorthsdk_enginemanager_queryrequiredengine", entry.queryRequiredEngine) &&
        Bind(handle, "krvlvorthsdk_enginemanager_constructrequiredengine", entry.constructRequiredEngine) &&
        Bind(handle, "krvlvorthsdk_enginemanager_installengine", entry.installEngine) &&
        Bind(handle, "krvlvorthsdk_enginemanager_queryengines", entry.queryEngines) &&
        Bind(handle, "krvlvorthsdk_getversion", entry.getVersion) &&
        Bind(handle, "krvlvorthsdk_getlasterror", entry.getLastError) &&
        Bind(handle, "krvlvorthsdk_acquireinstance", entry.acquireInstance) &&
        Bind(handle, "krvlvorthsdk_releaseinstance", entry.releaseInstance) &&
        Bind(handle, "krvlvorthsdk_getenginemanager", entry.getEngineManager);
    if (!bound) {
        // A destructor does not run for an object whose constructor throws, so each failure after
        // dlopen has to close the library itself.
        Release();
        throw EKrvlVorthSDKException(kMissingEntryPoint, "");
    }
    std::uint32_t major = 0, minor = 0, micro = 0;
    try {
        Check(entry.getVersion(&major, &minor, &micro), 0);
    } catch (...) {
        Release();
        throw;
    }
    // Versions 1.2.0 and 1.9.0 pass; 1.1.9 and 2.0.0 do not. The micro number plays no part.
    if (major != 1 || minor < 2) {
        Release();
        throw EKrvlVorthSDKException(kUnsupportedVersion, "");
    }
}

CWrapper::~CWrapper() {
    Release();
}

// Can run more than once, since the handle is nulled. Clearing the table leaves no pointers into
// unloaded code.
void CWrapper::Release() noexcept {
    if (handle)
        ::dlclose(handle);
    handle = nullptr;
    entry = {};
}

void CWrapper::Check(std::int32_t status, KrvlVorthHandle object) const {
    if (status == 0)
        return;
    std::string detail;
    // A last error that cannot be had leaves the detail empty; the code stays the call's own.
    if (object != 0) {
        try {
            // ReadText reports its own failures through Check too. Passing 0 as object there makes
            // that inner Check throw without asking for a last error again, which ends the
            // recursion.
            detail = ReadText(
                [&](std::uint32_t size, std::uint32_t* needed, char* buffer) {
                    std::uint8_t truncated = 0;
                    return entry.getLastError(object, size, needed, buffer, &truncated);
                },
                0);
        } catch (const EKrvlVorthSDKException&) {
            detail.clear();
        }
    }
    throw EKrvlVorthSDKException(status, detail);
}

CBase::~CBase() {
    // A release the library refuses changes nothing here: the object is given up either way.
    if (wrapper_ && wrapper_->entry.releaseInstance && handle_ != 0)
        wrapper_->entry.releaseInstance(handle_);
}

std::int32_t CEngineInformation::QueryType() const {
    std::int32_t value = 0;
    // The status is checked before the value is used, so the initial 0 is not returned for a
    // failed call.
    wrapper_->Check(wrapper_->entry.queryType(handle_, &value), handle_);
    return value;
}

std::int32_t CEngineInformation::QueryVersion() const {
    std::int32_t value = 0;
    wrapper_->Check(wrapper_->entry.queryVersion(handle_, &value), handle_);
    return value;
}

std::int32_t CEngineInformation::QueryStatus() const {
    std::int32_t value = 0;
    wrapper_->Check(wrapper_->entry.queryStatus(handle_, &value), handle_);
    return value;
}

std::string CEngineInformation::QueryLocation() const {
    // ReadText runs the lambda twice, first with size 0 and a null buffer to learn the length. A
    // reported 12 gives a buffer of 13 bytes, a reported 70000 one of 65537.
    return wrapper_->ReadText(
        [&](std::uint32_t size, std::uint32_t* needed, char* buffer) {
            return wrapper_->entry.queryLocation(handle_, size, needed, buffer);
        },
        handle_);
}

namespace {

std::shared_ptr<CEngineInformation> Information(const CWrapper* wrapper, KrvlVorthHandle manager,
                                                KrvlVorthHandle info) {
    // A success status with handle 0 is still a failure. kNoObject is not 0, so Check throws and
    // no object is made around an empty handle.
    if (info == 0)
        wrapper->Check(kNoObject, manager);
    return std::make_shared<CEngineInformation>(wrapper, info);
}

} // namespace

std::shared_ptr<CEngineInformation> CEngineManager::QueryRequiredEngine(const std::string& engine) const {
    KrvlVorthHandle info = 0;
    wrapper_->Check(wrapper_->entry.queryRequiredEngine(handle_, engine.c_str(), &info), handle_);
    return Information(wrapper_, handle_, info);
}

std::shared_ptr<CEngineInformation> CEngineManager::ConstructRequiredEngine(std::int32_t type,
                                                                            std::int32_t version) const {
    KrvlVorthHandle info = 0;
    // The result is a new library object, released when the last shared_ptr to it goes, which must
    // be before the wrapper does.
    wrapper_->Check(wrapper_->entry.constructRequiredEngine(handle_, type, version, &info), handle_);
    return Information(wrapper_, handle_, info);
}

} // namespace KrvlVorthSDK
