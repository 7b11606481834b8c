/*
 * Checks a detached CMS signature in two stages. ParseDetachedSignature turns DER bytes into a CMS
 * object and refuses encodings and fields that stray from a strict form. CheckDetachedSignature
 * then verifies the content against that object and, only if this succeeds, has CheckChain judge
 * the signer's certificate. Trusted roots and disallowed certificates are read from their folders
 * again at each chain check. OpenSSL's error queue is cleared along the way, since even expected
 * failures leave entries in it.
 */
#include "scripting/bootguard/signature_check.h"

#include "platform/win/services/certstore.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <limits>
#include <vector>

namespace bootguard {
namespace {

struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct StoreCtxFree {
    void operator()(X509_STORE_CTX* ctx) const { X509_STORE_CTX_free(ctx); }
};
struct CertsFree {
    void operator()(STACK_OF(X509) * certs) const { sk_X509_pop_free(certs, X509_free); }
};
// Frees the stack alone: CMS_get0_signers lends certificates that the CMS object still owns, and
// CertsFree would release them once too often.
struct SignersFree {
    void operator()(STACK_OF(X509) * certs) const { sk_X509_free(certs); }
};
using CertsPtr = std::unique_ptr<STACK_OF(X509), CertsFree>;

// Every certificate of the PEM files of a store folder; files that are not PEM certificates add nothing.
CertsPtr LoadFolder(const std::filesystem::path& folder) {
    CertsPtr certs(sk_X509_new_null());
    for (const auto& file : ZarnSDK::Win::CertificateFiles(folder)) {
        BIO* in = BIO_new_file(file.c_str(), "r");
        if (!in)
            continue;
        while (X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr)) {
            // The stack takes the certificate over only when the push succeeds.
            if (!sk_X509_push(certs.get(), cert))
                X509_free(cert);
        }
        BIO_free(in);
    }
    ERR_clear_error(); // the end of each file reads as an error
    return certs;
}

// Validity periods are reported, not fatal: the callers decide what an expired signer means.
int KeepGoingOnTime(int ok, X509_STORE_CTX* ctx) {
    if (ok)
        return ok;
    const int error = X509_STORE_CTX_get_error(ctx);
    if (error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID) {
        auto* timeInvalid = static_cast<bool*>(X509_STORE_CTX_get_app_data(ctx));
        if (timeInvalid)
            *timeInvalid = true;
        // Returning 1 lets the chain check go on, so a different error found later can still fail
        // it.
        return 1;
    }
    return ok;
}

// A certificate without usage extensions passes. Where they are present, the extended key usage
// must list code signing and the key usage must allow digital signatures; extensions that OpenSSL
// marks as invalid refuse the certificate first.
bool AllowsCodeSigning(X509* cert) {
    const uint32_t flags = X509_get_extension_flags(cert);
    if (flags & EXFLAG_INVALID)
        return false;
    if ((flags & EXFLAG_XKUSAGE) && !(X509_get_extended_key_usage(cert) & XKU_CODE_SIGN))
        return false;
    if ((flags & EXFLAG_KUSAGE) && !(X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE))
        return false;
    return true;
}

bool AnyDisallowed(STACK_OF(X509) * chain, STACK_OF(X509) * disallowed) {
    for (int i = 0; chain && i < sk_X509_num(chain); ++i) {
        for (int j = 0; j < sk_X509_num(disallowed); ++j) {
            if (X509_cmp(sk_X509_value(chain, i), sk_X509_value(disallowed, j)) == 0)
                return true;
        }
    }
    return false;
}

// Ends that are self-signed or rejected become UntrustedRoot, a missing issuer becomes Partial,
// and other errors, such as a bad signature inside the chain, become Broken.
ChainStatus StatusOf(int error) {
    switch (error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
        return ChainStatus::UntrustedRoot;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        return ChainStatus::Partial;
    default:
        return ChainStatus::Broken;
    }
}

// Builds a chain from the signer to one of the roots loaded here. The certificates carried in the
// signature only help to build it; they are not trusted for being there.
ChainStatus CheckChain(X509* signer, STACK_OF(X509) * carried) {
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
    if (!store || !ctx)
        return ChainStatus::NotChecked;
    const CertsPtr roots = LoadFolder(ZarnSDK::Win::TrustedRootsFolder());
    for (int i = 0; i < sk_X509_num(roots.get()); ++i)
        X509_STORE_add_cert(store.get(), sk_X509_value(roots.get(), i));
    ERR_clear_error(); // a root given twice
    // Set before X509_STORE_CTX_init, which takes the callback over from the store.
    X509_STORE_set_verify_cb(store.get(), &KeepGoingOnTime);
    if (!X509_STORE_CTX_init(ctx.get(), store.get(), signer, carried))
        return ChainStatus::NotChecked;
    bool timeInvalid = false;
    X509_STORE_CTX_set_app_data(ctx.get(), &timeInvalid);
    const int verified = X509_verify_cert(ctx.get());
    const int error = X509_STORE_CTX_get_error(ctx.get());
    ERR_clear_error();
    const CertsPtr disallowed = LoadFolder(ZarnSDK::Win::DisallowedCertificatesFolder());
    // Tested before the verify result, so a disallowed certificate is reported as such even when
    // the chain also fails. The carried certificates are searched too, since not all of them need
    // be part of the chain that was built.
    if (AnyDisallowed(X509_STORE_CTX_get0_chain(ctx.get()), disallowed.get()) ||
        AnyDisallowed(carried, disallowed.get()))
        return ChainStatus::Disallowed;
    if (verified != 1)
        return verified < 0 ? ChainStatus::NotChecked : StatusOf(error);
    if (!AllowsCodeSigning(signer))
        return ChainStatus::WrongUsage;
    // The callback lets time errors pass, so verified is 1 for an expired certificate as well and
    // only this flag tells the difference.
    return timeInvalid ? ChainStatus::TimeInvalid : ChainStatus::Trusted;
}

// One DER element of `in` (one-byte tags, definite lengths), which moves past it.
bool NextElement(std::string_view& in, unsigned char& tag, std::string_view& content) {
    if (in.size() < 2)
        return false;
    tag = static_cast<unsigned char>(in[0]);
    std::size_t length = static_cast<unsigned char>(in[1]);
    std::size_t header = 2;
    if (length & 0x80) {
        // In the long form the low seven bits count the length bytes: 30 82 01 0A has two, giving
        // 0x010A = 266 and a header of 4. A count of 0, the indefinite form, and counts over 4 are
        // refused.
        const std::size_t bytes = length & 0x7F;
        if (bytes == 0 || bytes > 4 || in.size() < 2 + bytes)
            return false;
        length = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            length = length << 8 | static_cast<unsigned char>(in[2 + i]);
        header += bytes;
    }
    if (in.size() - header < length)
        return false;
    content = in.substr(header, length);
    in.remove_prefix(header + length);
    return true;
}

// The version numbers of the signed data and of its first signer, which the parser accepts whatever
// they are.
bool ReadVersions(std::string_view der, int& signedData, int& signer) {
    unsigned char tag = 0;
    std::string_view body;
    std::string_view item;
    // The outer SEQUENCE (0x30) holds the content type's object identifier (0x06) and then the
    // signed data under an explicit [0] tag (0xA0).
    if (!NextElement(der, tag, body) || tag != 0x30 || !NextElement(body, tag, item) || tag != 0x06 ||
        !NextElement(body, tag, item) || tag != 0xA0)
        return false;
    std::string_view sd;
    if (!NextElement(item, tag, sd) || tag != 0x30 || !NextElement(sd, tag, item) || tag != 0x02 ||
        item.size() != 1)
        return false;
    signedData = static_cast<unsigned char>(item[0]);
    // Digest algorithms, content, then the optional certificates and revocation lists.
    do {
        // Walks to the last element, which must be a SET (0x31) that starts with a SEQUENCE: the
        // signer infos. The digest algorithms have the same shape, but more elements follow them,
        // so the sd.empty() test keeps the loop going. Running out of elements is a failure.
        if (!NextElement(sd, tag, item))
            return false;
    } while (tag != 0x31 || item.empty() || static_cast<unsigned char>(item[0]) != 0x30 || !sd.empty());
    std::string_view first;
    if (!NextElement(item, tag, first) || tag != 0x30 || !NextElement(first, tag, item) || tag != 0x02 ||
        item.size() != 1)
        return false;
    signer = static_cast<unsigned char>(item[0]);
    return true;
}

// What the signature format fixes but the parser does not hold to: plain data as the content, the
// versions that go with the signer's identifier, and a signature algorithm that fits the key and the
// digest. Anything else was changed after signing.
bool ConsistentFields(CMS_ContentInfo* cms, std::string_view der) {
    if (OBJ_obj2nid(CMS_get0_eContentType(cms)) != NID_pkcs7_data)
        return false;
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
    // ReadVersions looks at the first signer only, so there must not be a second.
    if (!signers || sk_CMS_SignerInfo_num(signers) != 1)
        return false;
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(signers, 0);
    ASN1_OCTET_STRING* keyId = nullptr;
    X509_NAME* issuer = nullptr;
    ASN1_INTEGER* serial = nullptr;
    if (CMS_SignerInfo_get0_signer_id(si, &keyId, &issuer, &serial) != 1)
        return false;
    // A signer named by key identifier goes with version 3, one named by issuer and serial number
    // with version 1. The signed data and the signer info must both say so.
    const int expected = keyId ? 3 : 1;
    int signedData = 0;
    int signer = 0;
    return ReadVersions(der, signedData, signer) && signedData == expected && signer == expected;
}

// Call it after CMS_verify, which attaches the signer's key; without a key the answer is false. An
// algorithm that names its digest must agree with both: sha256WithRSAEncryption needs an RSA key
// and SHA-256 as the digest. One that names no digest, as Ed25519, is held to the key type alone.
bool AlgorithmFitsKey(CMS_SignerInfo* si) {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    X509_ALGOR* digest = nullptr;
    X509_ALGOR* signature = nullptr;
    CMS_SignerInfo_get0_algs(si, &key, &cert, &digest, &signature);
    if (!key || !digest || !signature)
        return false;
    const int signatureNid = OBJ_obj2nid(signature->algorithm);
    const int digestNid = OBJ_obj2nid(digest->algorithm);
    const int keyType = EVP_PKEY_get_base_id(key);
    int hashOf = NID_undef;
    int keyOf = NID_undef;
    if (OBJ_find_sigid_algs(signatureNid, &hashOf, &keyOf) == 1)
        return keyOf == keyType && (hashOf == digestNid || hashOf == NID_undef);
    // A plain key algorithm such as rsaEncryption has no digest pair to look up, so it must equal
    // the key's own type.
    return signatureNid == keyType;
}

} // namespace

CmsPtr ParseDetachedSignature(std::string_view der) {
    if (der.empty() || der.size() > static_cast<std::size_t>(std::numeric_limits<long>::max()))
        return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
    ERR_clear_error();
    // The parser moves p past what it consumed, so bytes left over after the structure are
    // refused.
    if (!cms || p != reinterpret_cast<const unsigned char*>(der.data()) + der.size())
        return nullptr;
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || CMS_is_detached(cms.get()) != 1)
        return nullptr;
    // Only the encoding the signer wrote: one that re-encodes differently was altered on the way.
    unsigned char* again = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &again);
    const bool same =
        length == static_cast<int>(der.size()) && std::memcmp(again, der.data(), der.size()) == 0;
    OPENSSL_free(again);
    return same && ConsistentFields(cms.get(), der) ? std::move(cms) : nullptr;
}

SignatureCheck CheckDetachedSignature(CMS_ContentInfo* cms, BIO* content) {
    SignatureCheck check;
    if (!cms || !content)
        return check;
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
    if (!signers || sk_CMS_SignerInfo_num(signers) != 1)
        return check;
    // The get1 call returns references that CertsPtr must release. CMS_verify is given no other
    // certificates below, so a signature that carries none stops here.
    const CertsPtr carried(CMS_get1_certs(cms));
    if (!carried || sk_X509_num(carried.get()) == 0)
        return check;
    ERR_clear_error();
    // The signature first, the chain on its own after it, so that a good signature with a bad chain
    // stays apart from a bad signature.
    if (CMS_verify(cms, nullptr, nullptr, content, nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        const unsigned long error = ERR_peek_last_error();
        // Only these two reasons mean that the signature or the content digest did not match.
        // Other failures, such as a signer certificate that cannot be found, leave this false.
        check.contentMismatch =
            ERR_GET_LIB(error) == ERR_LIB_CMS && (ERR_GET_REASON(error) == CMS_R_VERIFICATION_FAILURE ||
                                                  ERR_GET_REASON(error) == CMS_R_CONTENT_VERIFY_ERROR);
        ERR_clear_error();
        return check;
    }
    if (!AlgorithmFitsKey(sk_CMS_SignerInfo_value(signers, 0)))
        return check;
    check.signatureValid = true;
    std::unique_ptr<STACK_OF(X509), SignersFree> signer(CMS_get0_signers(cms));
    if (!signer || sk_X509_num(signer.get()) < 1)
        return check;
    check.chain = CheckChain(sk_X509_value(signer.get(), 0), carried.get());
    return check;
}

} // namespace bootguard
