#pragma once
// The check shared by signed scripts and signed binaries: a detached signed-data message over streamed
// content, and the trust of its signer's certificate chain in the machine's certificate stores.

#include <openssl/bio.h>
#include <openssl/cms.h>

#include <memory>
#include <string_view>

namespace bootguard {

struct CmsFree {
    void operator()(CMS_ContentInfo* cms) const { CMS_ContentInfo_free(cms); }
};
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;

// The DER message, which must be signed data with detached content and nothing after it; null if not.
CmsPtr ParseDetachedSignature(std::string_view der);

enum class ChainStatus {
    NotChecked,    // the signature did not hold, or the chain could not be built
    Trusted,       // sound and valid now
    TimeInvalid,   // sound but for a certificate's validity period
    UntrustedRoot, // ends in a root the machine does not trust, or the signer is self-signed
    Disallowed,    // holds a certificate of the machine's distrusted ones
    Partial,       // an issuer is missing
    WrongUsage,    // the signer's certificate does not allow code signing
    Broken,        // any other fault of the chain (a bad signature in it, ...)
};

struct SignatureCheck {
    bool signatureValid = false;
    // Whether the signature failed because the content does not match (rather than for its form).
    bool contentMismatch = false;
    ChainStatus chain = ChainStatus::NotChecked;
};

// Verifies the message's first signer over the content read from `content`, then, if the signature
// holds, builds the signer's chain from the message's certificates to the machine's trusted roots.
SignatureCheck CheckDetachedSignature(CMS_ContentInfo* cms, BIO* content);

} // namespace bootguard
