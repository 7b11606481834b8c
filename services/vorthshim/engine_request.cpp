/*
 * Carries one engine request through the run-time bound library: Start binds it and obtains the
 * manager, then QueryEngine and Install work through that manager. Both need a Start that returned
 * 0, since they use manager_ without testing it. The library's exceptions are turned into their
 * codes here; other exceptions pass through.
 */
#include "services/vorthshim/engine_request.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/utf.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"
#include "services/vorthshim/module_resources.h"

namespace vorthshim {

using KrvlVorthSDK::EKrvlVorthSDKException;

std::filesystem::path EngineLibraryPath() {
    Interface* core = GetCOREInterface();
    const MCHAR* folder = core ? core->GetDir(APP_MAIN_DIR) : nullptr;
    // An empty path is not absolute, so the CWrapper constructor refuses it and Start returns
    // kNotLoadable.
    if (!folder || !*folder)
        return std::filesystem::path();
    return std::filesystem::path(ZarnSDK::Util::Utf16ToUtf8(folder)) / "krvl_vorth_sdk.so";
}

EngineRequest::~EngineRequest() {
    // Releasing the manager calls into the library through a raw pointer to the wrapper, so it
    // must happen before the wrapper closes the library.
    manager_.reset();
    wrapper_.reset();
}

std::int32_t EngineRequest::Start() {
    try {
        wrapper_ = std::make_shared<KrvlVorthSDK::CWrapper>(EngineLibraryPath());
        const std::string language = ZarnSDK::Util::GetLanguagePackDirName().ToUTF8();
        const std::string host = HostText(8700), detail = HostText(8702);
        KrvlVorthHandle manager = 0;
        wrapper_->Check(
            wrapper_->entry.getEngineManager(host.c_str(), detail.c_str(), language.c_str(), &manager), 0);
        if (manager == 0)
            wrapper_->Check(KrvlVorthSDK::kNoObject, 0);
        manager_ = std::make_shared<KrvlVorthSDK::CEngineManager>(wrapper_.get(), manager);
        return 0;
    } catch (const EKrvlVorthSDKException& e) {
        return e.code;
    }
}

std::int32_t EngineRequest::QueryEngine(const WStr& engine, EngineInfo& info) {
    try {
        const auto found = manager_->QueryRequiredEngine(engine.ToUTF8());
        info.type = found->QueryType();
        info.version = found->QueryVersion();
        // Fields are filled one after another, so a failure here leaves type and version already
        // set.
        info.status = found->QueryStatus();
        if (info.status == kEnginePresent)
            info.location = WStr::FromUTF8(found->QueryLocation());
        return 0;
    } catch (const EKrvlVorthSDKException& e) {
        return e.code;
    }
}

std::int32_t EngineRequest::Install(const EngineInfo& info, const WStr& displayName) {
    Interface* core = GetCOREInterface();
    if (core && core->GetQuietMode(TRUE))
        return -1;
    try {
        // The object QueryEngine worked with was released when it returned, so the engine is made
        // anew from its type and version.
        const auto engine = manager_->ConstructRequiredEngine(info.type, info.version);
        const std::string name = displayName.ToUTF8();
        wrapper_->Check(wrapper_->entry.installEngine(manager_->Handle(), engine->Handle(), name.c_str()),
                        manager_->Handle());
        return 0;
    } catch (const EKrvlVorthSDKException& e) {
        return e.code;
    }
}

} // namespace vorthshim
