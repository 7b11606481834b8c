/*
 * Works backwards from the file's end: the closing text and the record before it give the
 * message's length, and so the point where the signed content stops. A fault in that layout, or a
 * message that does not parse, ends in kNotSigned before any signature is checked. After that,
 * CheckDetachedSignature reads the content through a ContentStream over the same open file, and
 * its result is mapped to the four return codes.
 */
#include "scripting/bootguard/signed_binary.h"

#include "platform/zarnutil/ini.h"
#include "scripting/bootguard/checked_file.h"
#include "scripting/bootguard/content_stream.h"
#include "scripting/bootguard/signature_check.h"
#include "scripting/bootguard/signed_script.h"

#include <cstdint>
#include <string_view>

namespace bootguard {
namespace {

constexpr std::string_view kMagic = "~Module signature appended~\n";
constexpr std::size_t kRecordSize = 12;
constexpr std::uint8_t kPkcs7KeyId = 2;
constexpr std::string_view kElfMagic = "\x7f"
                                       "ELF";
// Larger messages are not signatures anyone made.
constexpr std::uint32_t kSignatureLimit = 1u << 20;

} // namespace

int VerifyBinaryTrust(const WStr& path) {
    const auto file = CheckedFile::Open(ZarnSDK::Util::ToFsPath(path.str()));
    const std::uint64_t trailer = kRecordSize + kMagic.size();
    // The trailer is 12 + 28 = 40 bytes, so files under 44 bytes stop here. The unsigned
    // subtractions below rely on this and cannot wrap.
    if (!file || file->Size() < trailer + kElfMagic.size())
        return kNotSigned;
    std::string tail;
    if (!file->ReadAt(file->Size() - trailer, trailer, tail) || tail.substr(kRecordSize) != kMagic)
        return kNotSigned;
    const auto* record = reinterpret_cast<const unsigned char*>(tail.data());
    const std::uint32_t length = std::uint32_t{record[8]} << 24 | std::uint32_t{record[9]} << 16 |
                                 std::uint32_t{record[10]} << 8 | std::uint32_t{record[11]};
    // The last comparison leaves at least the four ELF bytes as content: in a 1000-byte file a
    // length of 956 passes and 957 does not.
    if (record[0] != 0 || record[1] != 0 || record[2] != kPkcs7KeyId || record[3] != 0 || record[4] != 0 ||
        length == 0 || length > kSignatureLimit || length > file->Size() - trailer - kElfMagic.size())
        return kNotSigned;
    const std::uint64_t content = file->Size() - trailer - length;
    std::string head;
    std::string der;
    if (!file->ReadAt(0, kElfMagic.size(), head) || head != kElfMagic || !file->ReadAt(content, length, der))
        return kNotSigned;
    const CmsPtr cms = ParseDetachedSignature(der);
    if (!cms)
        return kNotSigned;
    ContentStream stream(*file, content, {}, nullptr);
    const SignatureCheck check = CheckDetachedSignature(cms.get(), stream.Bio());
    if (!check.signatureValid)
        return check.contentMismatch && stream.Complete() ? kInvalidSignature : kNotSigned;
    switch (check.chain) {
    case ChainStatus::Trusted:
        return kTrusted;
    case ChainStatus::UntrustedRoot:
    case ChainStatus::Disallowed:
        return kInvalidChain;
    // An expired signer lands here too, whereas VerifySignedScript trusts one.
    default:
        return kNotSigned;
    }
}

} // namespace bootguard
