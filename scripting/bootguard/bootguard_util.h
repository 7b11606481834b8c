#pragma once
// Start-up trust: whether a start-up script, a script resource or a binary is signed with a certificate
// that chains to a root the machine trusts. The host calls these while it starts, before it runs such a
// script or loads such a binary; every refusal goes to the host's system log, titled
// "bootguard Trust Verification", and the caller gets only the answer.

#include "platform/zarnutil/wstr.h"
#include "scripting/bootguard/bootguard_export.h"

#include <cstdint>
#include <string>

namespace bootguardUtil {

enum TrustedFileType : std::int32_t {
    Auto = 0,           // chosen by the file's extension
    Binary = 1,         // a signature appended to the binary
    Script = 2,         // a signature block in "--" comment lines
    ScriptResource = 3, // a signature block in ";" comment lines
};

// Needs the host's registry key base and a text, which it keeps; true once it has succeeded.
BOOTGUARD_EXPORT bool Initialize(const MCHAR* text);
BOOTGUARD_EXPORT bool IsTrusted(const WStr& path, TrustedFileType type);
// As IsTrusted; in a local build (a build-time setting) every file is trusted, unchecked and unlogged.
BOOTGUARD_EXPORT bool IsTrustedOrLocalBuild(const WStr& path, TrustedFileType type);

// The same checks for a script that the caller then runs: `verifiedCopy` receives the bytes that were
// verified, read through the one descriptor the check used, so that what runs is what was checked and
// not whatever the path names by then. Binaries leave it empty.
BOOTGUARD_EXPORT bool IsTrusted(const WStr& path, TrustedFileType type, std::string* verifiedCopy);
BOOTGUARD_EXPORT bool IsTrustedOrLocalBuild(const WStr& path, TrustedFileType type,
                                            std::string* verifiedCopy);

// The kind a path's extension gives: ".zrs", ".zs" and ".zcr" are scripts, the same followed by ".res"
// script resources, anything else a binary (compared case-sensitively, the last dot anywhere in the
// path counting).
BOOTGUARD_EXPORT TrustedFileType IsTrustedByExtension(const WStr& path);

} // namespace bootguardUtil
