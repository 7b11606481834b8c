#pragma once
// Certificates and signatures for the tests, made with OpenSSL: a trusted root with an intermediate, a
// second root the machine does not trust, and signers of several kinds; the signed-script files the
// verifier reads; and `openssl` itself run over the same bytes as the oracle.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bootguard::testing {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};

struct Identity {
    std::unique_ptr<EVP_PKEY, KeyFree> key;
    std::unique_ptr<X509, CertFree> cert;
    std::filesystem::path certFile; // PEM
    std::filesystem::path keyFile;  // PEM
};

enum class CertKind { Ca, CodeSigning, ServerOnly, NoExtensions };

// Makes a key and a certificate of `kind` issued by `issuer` (self-signed when null), valid from
// `fromDays` to `toDays` days from now, and writes both as PEM files into `folder`.
Identity MakeIdentity(const std::filesystem::path& folder, const std::string& name, CertKind kind,
                      const Identity* issuer, long fromDays = -1, long toDays = 365);

struct UnsignedAttribute {
    int asn1Type = 4; // V_ASN1_OCTET_STRING
    std::string bytes;
};

struct SignOptions {
    std::vector<const Identity*> extraCerts; // carried in the message besides the signer's
    bool noCerts = false;                    // carry no certificate at all
    std::optional<UnsignedAttribute> attribute;
};

// A detached signed-data message (DER) over `data`.
std::string SignDetached(const std::string& data, const Identity& signer, const SignOptions& options);

// UTF-16LE bytes of the text, with a zero unit after it when `terminate`.
std::string Utf16Le(const std::u16string& text, bool terminate);

// The signature block for a DER message: begin line, data lines of `lineLength` base64 characters,
// end line, with the lead-in given; `lengthDelta` changes the length field.
std::string SignatureBlock(const std::string& der, const std::string& leadIn, int lengthDelta = 0,
                           std::size_t lineLength = 64);

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

// `openssl cms -verify -binary -inform DER -purpose any` of the message over the content, against the
// root; true when it verifies.
bool OpensslVerifies(const std::filesystem::path& folder, const std::string& der, const std::string& content,
                     const Identity& root, bool noCheckTime);
// `openssl cms -cmsout -print` of the message.
std::string OpensslPrint(const std::filesystem::path& folder, const std::string& der);

// A fresh folder below the temporary folder, removed when the program ends.
std::filesystem::path FreshFolder(const std::string& name);

} // namespace bootguard::testing
