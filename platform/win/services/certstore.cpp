/*
 * Holds one optional folder for the whole process under a mutex and builds the store paths from it
 * at each call, so a new folder shows in the next path asked for. Listing a folder works on the
 * path alone and takes no lock.
 */
#include "platform/win/services/certstore.h"

#include "platform/zarnutil/fileutil.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <system_error>

namespace ZarnSDK::Win {
namespace {

std::mutex g_mutex;
std::optional<std::filesystem::path> g_folder;

} // namespace

void SetTrustStoreFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(g_mutex);
    g_folder = folder;
}

std::filesystem::path TrustStoreFolder() {
    std::lock_guard lock(g_mutex);
    return g_folder ? *g_folder : ZarnSDK::Util::DefaultMachineRoot() / "trust";
}

std::filesystem::path TrustedRootsFolder() {
    return TrustStoreFolder() / "roots";
}

std::filesystem::path DisallowedCertificatesFolder() {
    return TrustStoreFolder() / "disallowed";
}

std::vector<std::filesystem::path> CertificateFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error_code overloads report instead of throwing: a missing folder or a failed step ends
    // the loop, keeping what was gathered.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statError;
        if (it->is_regular_file(statError))
            files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes it repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace ZarnSDK::Win
