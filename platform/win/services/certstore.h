#pragma once
// The machine's certificate stores: the roots it trusts and the certificates it distrusts outright, each
// a folder of PEM files (any number of certificates per file) below the trust store folder:
// "<trust store>/roots" and "<trust store>/disallowed". The stores are the machine's, not a user's: the
// trust store folder is "trust" below the machine root (ZARN_MACHINE_ROOT, else /etc/zarnhost) unless
// set. Nothing is cached: each reader takes the folders as they are at that moment.

#include "platform/win/services/winservices_export.h"

#include <filesystem>
#include <vector>

namespace ZarnSDK::Win {

WINSERVICES_EXPORT void SetTrustStoreFolder(const std::filesystem::path& folder);
WINSERVICES_EXPORT std::filesystem::path TrustStoreFolder();
WINSERVICES_EXPORT std::filesystem::path TrustedRootsFolder();
WINSERVICES_EXPORT std::filesystem::path DisallowedCertificatesFolder();
// The regular files of one of these folders, in name order; none when the folder does not exist.
WINSERVICES_EXPORT std::vector<std::filesystem::path> CertificateFiles(const std::filesystem::path& folder);

} // namespace ZarnSDK::Win
