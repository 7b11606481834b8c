/*
 * Builds certificates, detached CMS signatures and signed-script text with OpenSSL, and runs the
 * openssl program as a second opinion on the same bytes. An issuer's identity has to exist before
 * the ones it signs, since its name, key and extensions go into them. A signed message is then
 * wrapped in a length field, Base64 and marker lines to form the block that ends a script.
 * Failures checked while making certificates or messages are thrown as exceptions, whereas the
 * openssl helpers hand back a result or the printed text.
 */
#include "scripting/bootguard/tests/test_pki.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace bootguard::testing {
namespace {

void Check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test PKI: ") + what);
}

// The context needs both certificates: "hash" is computed from the subject's public key, while
// "keyid:always" reads the key identifier of the issuer. X509_add_ext stores a copy, so the
// extension is freed here.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Takes three bytes at a time; bytes past the end count as zero and their characters become '='.
// The single byte 4D gives "TQ==". The result has no line breaks, because SignatureBlock cuts the
// lines itself.
std::string Base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended into the
        // other bits of the word.
        const auto b = [&](std::size_t k) {
            return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
        };
        const unsigned word = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
        out.push_back(alphabet[word >> 18 & 63]);
        out.push_back(alphabet[word >> 12 & 63]);
        out.push_back(i + 1 < bytes.size() ? alphabet[word >> 6 & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? alphabet[word & 63] : '=');
    }
    return out;
}

// Gives -1 when the shell did not exit normally, so a killed command is not mistaken for success.
int Run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

Identity MakeIdentity(const std::filesystem::path& folder, const std::string& name, CertKind kind,
                      const Identity* issuer, long fromDays, long toDays) {
    Identity id;
    id.key.reset(EVP_EC_gen("P-256"));
    Check(id.key != nullptr, "key");
    id.cert.reset(X509_new());
    X509* cert = id.cert.get();
    // Counts through the whole program, so no two certificates share a serial number; a CMS
    // message by default names its signer by issuer and serial number.
    static long serial = 1000;
    // The value 2 stands for X.509 version 3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), fromDays * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), toDays * 86400);
    X509_NAME* subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    // Without an issuer the certificate names itself. The name is copied, so the subject has to be
    // filled in before this.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer->cert.get()) : subject);
    X509_set_pubkey(cert, id.key.get());
    X509* issuerCert = issuer ? issuer->cert.get() : cert;
    // Needs the public key set above. An issuer gets its own identifier here too, which the
    // authority identifier of the certificates below it refers to.
    AddExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    if (issuer)
        AddExtension(cert, issuerCert, NID_authority_key_identifier, "keyid:always");
    switch (kind) {
    case CertKind::Ca:
        AddExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
        break;
    case CertKind::CodeSigning:
        AddExtension(cert, issuerCert, NID_basic_constraints, "CA:FALSE");
        AddExtension(cert, issuerCert, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert, issuerCert, NID_ext_key_usage, "codeSigning");
        break;
    case CertKind::ServerOnly:
        AddExtension(cert, issuerCert, NID_basic_constraints, "CA:FALSE");
        AddExtension(cert, issuerCert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        AddExtension(cert, issuerCert, NID_ext_key_usage, "serverAuth");
        break;
    case CertKind::NoExtensions:
        break;
    }
    // Comes last because the signature covers the names, dates, key and extensions; a change after
    // it would invalidate the certificate.
    Check(X509_sign(cert, issuer ? issuer->key.get() : id.key.get(), EVP_sha256()) > 0, "sign certificate");
    std::filesystem::create_directories(folder);
    id.certFile = folder / (name + ".pem");
    id.keyFile = folder / (name + ".key");
    BIO* out = BIO_new_file(id.certFile.c_str(), "w");
    PEM_write_bio_X509(out, cert);
    BIO_free(out);
    out = BIO_new_file(id.keyFile.c_str(), "w");
    PEM_write_bio_PrivateKey(out, id.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    BIO_free(out);
    return id;
}

std::string SignDetached(const std::string& data, const Identity& signer, const SignOptions& options) {
    STACK_OF(X509)* certs = sk_X509_new_null();
    // The stack borrows the certificates. sk_X509_free below releases the stack alone, and the
    // identities keep ownership.
    for (const Identity* extra : options.extraCerts)
        sk_X509_push(certs, extra->cert.get());
    BIO* in = BIO_new_mem_buf(data.data(), static_cast<int>(data.size()));
    // CMS_BINARY signs the bytes as they are, without converting line ends; CMS_DETACHED leaves
    // the content out of the message.
    unsigned flags = CMS_BINARY | CMS_DETACHED;
    if (options.noCerts)
        flags |= CMS_NOCERTS;
    CMS_ContentInfo* cms = CMS_sign(signer.cert.get(), signer.key.get(), certs, in, flags);
    BIO_free(in);
    sk_X509_free(certs);
    Check(cms != nullptr, "sign");
    // An unsigned attribute is not covered by the signature, so it can be added once the message
    // is signed.
    if (options.attribute) {
        CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
        Check(CMS_unsigned_add1_attr_by_txt(si, "1.3.6.1.4.1.55555.1.1", options.attribute->asn1Type,
                                            options.attribute->bytes.data(),
                                            static_cast<int>(options.attribute->bytes.size())) == 1,
              "attribute");
    }
    // A null pointer makes i2d_CMS_ContentInfo allocate the buffer, which has to be released with
    // OPENSSL_free.
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms, &der);
    CMS_ContentInfo_free(cms);
    Check(length > 0, "encode");
    std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

std::string Utf16Le(const std::u16string& text, bool terminate) {
    std::string out;
    for (const char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    if (terminate)
        out.append(2, '\0');
    return out;
}

// The length field is four bytes, low byte first: 1500 bytes with a delta of 1 give 1501, stored
// as DD 05 00 00. The DER bytes are not touched by the delta. No line end follows the end line.
std::string SignatureBlock(const std::string& der, const std::string& leadIn, int lengthDelta,
                           std::size_t lineLength) {
    const auto n = static_cast<std::uint32_t>(static_cast<long>(der.size()) + lengthDelta);
    std::string payload{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF),
                        static_cast<char>(n >> 16 & 0xFF), static_cast<char>(n >> 24 & 0xFF)};
    payload += der;
    const std::string text = Base64(payload);
    std::string block = "\r\n" + leadIn + "-----BEGIN-SIGNATURE-----\r\n";
    for (std::size_t i = 0; i < text.size(); i += lineLength)
        block += leadIn + " " + text.substr(i, lineLength) + "\r\n";
    block += leadIn + " -----END-SIGNATURE-----";
    return block;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Just exit code 0 counts as verified, so an openssl that cannot be started reads as false.
// "-purpose any" lifts the check of the certificate's purpose, which is why the signer meant for
// servers passes here.
bool OpensslVerifies(const std::filesystem::path& folder, const std::string& der, const std::string& content,
                     const Identity& root, bool noCheckTime) {
    WriteFile(folder / "oracle.der", der);
    WriteFile(folder / "oracle.content", content);
    const std::string command =
        "openssl cms -verify -binary -inform DER -purpose any -in '" + (folder / "oracle.der").string() +
        "' -content '" + (folder / "oracle.content").string() + "' -CAfile '" + root.certFile.string() +
        "' -out /dev/null" + (noCheckTime ? " -no_check_time" : "") + " 2>/dev/null";
    return Run(command) == 0;
}

std::string OpensslPrint(const std::filesystem::path& folder, const std::string& der) {
    WriteFile(folder / "print.der", der);
    // Error output goes into the same file, so it shows up in the text a failed test prints.
    const std::string command = "openssl cms -cmsout -print -inform DER -in '" +
                                (folder / "print.der").string() + "' > '" + (folder / "print.txt").string() +
                                "' 2>&1";
    Run(command);
    return ReadFile(folder / "print.txt");
}

// The process id keeps test programs running side by side apart. Two calls with the same name in
// one program share a path, and the second empties it.
std::filesystem::path FreshFolder(const std::string& name) {
    // Whatever the tests leave goes when the program ends.
    static struct Made {
        std::vector<std::filesystem::path> folders;
        ~Made() {
            for (const auto& folder : folders) {
                std::error_code ec;
                // The error_code overload is used because an exception leaving a destructor would
                // end the program.
                std::filesystem::remove_all(folder, ec);
            }
        }
    } made;
    const auto folder =
        std::filesystem::temp_directory_path() / ("bootguard_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    made.folders.push_back(folder);
    return folder;
}

} // namespace bootguard::testing
