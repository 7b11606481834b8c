/*
 * Makes the certificates shared by the tests of one program, points the trust store at a folder
 * holding just the trusted root, and reads back the host's log. Tests take a mark before an action
 * and ask afterwards for the last entry beyond it.
 */
#include "scripting/bootguard/tests/trust_fixture.h"

#include "platform/win/services/certstore.h"
#include "platform/zkernel/core.h"

namespace bootguard::testing {

// The static is initialized once, on the first call. Issuers are made before the identities they
// sign, and the trust folder is filled before the store is pointed at it.
const Pki& TestPki() {
    static const Pki pki = [] {
        Pki p;
        p.folder = FreshFolder("pki");
        const auto certs = p.folder / "certs";
        p.root = MakeIdentity(certs, "Test Root", CertKind::Ca, nullptr, -10, 3650);
        p.intermediate = MakeIdentity(certs, "Test Intermediate", CertKind::Ca, &p.root, -10, 3650);
        p.signer = MakeIdentity(certs, "Test Signer", CertKind::CodeSigning, &p.intermediate);
        p.expired = MakeIdentity(certs, "Expired Signer", CertKind::CodeSigning, &p.intermediate, -30, -2);
        p.server = MakeIdentity(certs, "Web Server", CertKind::ServerOnly, &p.intermediate);
        p.noExtensions = MakeIdentity(certs, "Plain Signer", CertKind::NoExtensions, &p.intermediate);
        p.otherRoot = MakeIdentity(certs, "Other Root", CertKind::Ca, nullptr, -10, 3650);
        p.otherSigner = MakeIdentity(certs, "Other Signer", CertKind::CodeSigning, &p.otherRoot);
        p.selfSigned = MakeIdentity(certs, "Self Signer", CertKind::CodeSigning, nullptr);
        const auto trust = p.folder / "trust";
        std::filesystem::create_directories(trust / "roots");
        std::filesystem::create_directories(trust / "disallowed");
        std::filesystem::copy_file(p.root.certFile, trust / "roots" / "root.pem");
        ZarnSDK::Win::SetTrustStoreFolder(trust);
        return p;
    }();
    return pki;
}

std::size_t LogMark() {
    return GetCOREInterface()->Log()->Entries().size();
}

std::string LastLogSince(std::size_t mark) {
    const auto& entries = GetCOREInterface()->Log()->Entries();
    // The size not having grown means nothing was logged since the mark; this also keeps back()
    // off an empty list.
    if (entries.size() <= mark)
        return {};
    const auto& last = entries.back();
    return last.title.ToUTF8() + ": " + last.text.ToUTF8();
}

} // namespace bootguard::testing
