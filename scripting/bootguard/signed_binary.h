#pragma once
// Binaries signed as kernel modules are: an ELF file followed by a detached signed-data message over
// it, a 12-byte record (algorithm, hash, key id type 2 for such a message, signer and key id lengths
// 0, three bytes of padding, the message's length big-endian) and "~Module signature appended~\n".

#include "platform/zarnutil/wstr.h"

namespace bootguard {

// 0 trusted, 1 the content does not match its signature, 2 the signer chains to a root the machine
// does not trust or to a distrusted certificate, -1 anything else (no signature, a malformed one, an
// expired signer, a signer not allowed to sign code).
int VerifyBinaryTrust(const WStr& path);

} // namespace bootguard
