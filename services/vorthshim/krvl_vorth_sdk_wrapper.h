#pragma once
// The engine-management library bound at run time: its fifteen entry points, its status codes as
// exceptions, and its objects released when their last owner goes.

#include "platform/krvl_vorth_sdk/krvl_vorth_sdk_api.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

namespace KrvlVorthSDK {

// Codes this library raises itself.
inline constexpr std::int32_t kNoObject = 2;    // a call answered success but no object
inline constexpr std::int32_t kNotLoadable = 6; // missing, refused or not a library
inline constexpr std::int32_t kMissingEntryPoint = 7;
inline constexpr std::int32_t kUnsupportedVersion = 8;
// The most of a text taken from the library, whatever size it reports.
inline constexpr std::uint32_t kMaxTextBytes = 64 * 1024;

class EKrvlVorthSDKException : public std::exception {
public:
    EKrvlVorthSDKException(std::int32_t code, const std::string& detail);
    const char* what() const noexcept override { return text.c_str(); }
    std::int32_t code;
    std::string text; // "KrvlVorthSDK Error <code> (<detail>)"
};

class CWrapper {
public:
    // Loads the library from `path` (only a file no other user could have changed) and binds its entry
    // points; throws kNotLoadable, kMissingEntryPoint or kUnsupportedVersion (accepted: 1.2 and later 1.x).
    explicit CWrapper(const std::filesystem::path& path);
    ~CWrapper();
    CWrapper(const CWrapper&) = delete;
    CWrapper& operator=(const CWrapper&) = delete;

    // Throws the status, with the library's last error for `object` (0: none) as detail, unless it is 0.
    void Check(std::int32_t status, KrvlVorthHandle object) const;
    // A text asked for twice (its size, then the text), into a zeroed buffer one byte larger than the
    // size reported and at most kMaxTextBytes: a text without its terminator, or of a size that changed
    // between the calls, is cut, never read past.
    template <typename Call>
    std::string ReadText(Call call, KrvlVorthHandle object) const;

    // The library, then its entry points in the library's order.
    void* handle = nullptr;
    struct EntryPoints {
        krvlvorthsdk_engineinformation_querytype_t queryType = nullptr;
        krvlvorthsdk_engineinformation_queryversion_t queryVersion = nullptr;
        krvlvorthsdk_engineinformation_querystatus_t queryStatus = nullptr;
        krvlvorthsdk_engineinformation_querylocation_t queryLocation = nullptr;
        krvlvorthsdk_engineinformationcollection_count_t collectionCount = nullptr;
        krvlvorthsdk_engineinformationcollection_at_t collectionAt = nullptr;
        krvlvorthsdk_enginemanager_queryrequiredengine_t queryRequiredEngine = nullptr;
        krvlvorthsdk_enginemanager_constructrequiredengine_t constructRequiredEngine = nullptr;
        krvlvorthsdk_enginemanager_installengine_t installEngine = nullptr;
        krvlvorthsdk_enginemanager_queryengines_t queryEngines = nullptr;
        krvlvorthsdk_getversion_t getVersion = nullptr;
        krvlvorthsdk_getlasterror_t getLastError = nullptr;
        krvlvorthsdk_acquireinstance_t acquireInstance = nullptr;
        krvlvorthsdk_releaseinstance_t releaseInstance = nullptr;
        krvlvorthsdk_getenginemanager_t getEngineManager = nullptr;
    } entry;

private:
    void Release() noexcept;
};

// An object of the library, released through it when it goes. The wrapper must outlive it.
class CBase {
public:
    CBase(const CWrapper* wrapper, KrvlVorthHandle handle) : wrapper_(wrapper), handle_(handle) {}
    virtual ~CBase();
    CBase(const CBase&) = delete;
    CBase& operator=(const CBase&) = delete;
    KrvlVorthHandle Handle() const { return handle_; }

protected:
    const CWrapper* wrapper_;
    KrvlVorthHandle handle_;
};

class CEngineInformation : public CBase {
public:
    using CBase::CBase;
    std::int32_t QueryType() const;
    std::int32_t QueryVersion() const;
    std::int32_t QueryStatus() const;
    std::string QueryLocation() const;
};

class CEngineManager : public CBase {
public:
    using CBase::CBase;
    std::shared_ptr<CEngineInformation> QueryRequiredEngine(const std::string& engine) const;
    std::shared_ptr<CEngineInformation> ConstructRequiredEngine(std::int32_t type,
                                                                std::int32_t version) const;
};

template <typename Call>
std::string CWrapper::ReadText(Call call, KrvlVorthHandle object) const {
    std::uint32_t needed = 0;
    Check(call(0, &needed, nullptr), object);
    if (needed == 0)
        return std::string();
    const std::uint32_t size = needed < kMaxTextBytes ? needed : kMaxTextBytes;
    std::string buffer(static_cast<size_t>(size) + 1, '\0');
    std::uint32_t again = 0;
    Check(call(size, &again, buffer.data()), object);
    return std::string(buffer.c_str());
}

} // namespace KrvlVorthSDK
