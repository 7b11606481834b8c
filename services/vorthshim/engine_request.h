#pragma once
// The state of one engine request: the bound library and its engine manager, for the length of one
// call. The manager goes before the library.

#include "services/vorthshim/krvl_vorth_sdk_wrapper.h"
#include "services/vorthshim/vorth.h"

#include <filesystem>
#include <memory>

namespace vorthshim {

// Where the engine-management library is loaded from: the host's program folder.
std::filesystem::path EngineLibraryPath();

class EngineRequest {
public:
    explicit EngineRequest(bool silent) : silent_(silent) {}
    ~EngineRequest();
    EngineRequest(const EngineRequest&) = delete;
    EngineRequest& operator=(const EngineRequest&) = delete;

    // Binds the library and gets its manager; 0, or the failure's code (the state keeps what it got).
    std::int32_t Start();
    // Fills type, version, status and (when present) the location; 0 or the failure's code.
    std::int32_t QueryEngine(const WStr& engine, EngineInfo& info);
    // Asks for the installation of the queried engine; 0, -1 in quiet mode, or the failure's code.
    std::int32_t Install(const EngineInfo& info, const WStr& displayName);
    bool Silent() const { return silent_; }

private:
    bool silent_;
    std::shared_ptr<KrvlVorthSDK::CWrapper> wrapper_;
    std::shared_ptr<KrvlVorthSDK::CEngineManager> manager_;
};

} // namespace vorthshim
