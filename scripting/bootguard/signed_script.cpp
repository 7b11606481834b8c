/*
 * Verifies a script whose signature sits in comment lines at its end. The begin marker is searched
 * for in the file's tail, the lines after it are joined and decoded to a length-prefixed message,
 * and the signer's annotation is read from that message. The content before the marker, followed
 * by the annotation in its rebuilt byte form, is then streamed through CheckDetachedSignature. The
 * parsing helpers keep no state; offsets within the file and offsets within the tail are both in
 * use and must not be mixed.
 */
#include "scripting/bootguard/signed_script.h"

#include "platform/zarnutil/ini.h"
#include "scripting/bootguard/checked_file.h"
#include "scripting/bootguard/content_stream.h"
#include "scripting/bootguard/signature_check.h"

#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace bootguard {
namespace {

constexpr std::size_t kFirstWindow = 2048;
constexpr std::size_t kLeadingLimit = 1024;
constexpr std::size_t kTrailingLimit = 8192;
// The format keeps sizes and offsets in 32 bits.
constexpr std::uint64_t kSizeLimit = std::uint64_t{1} << 32;

// Padding yields -1 like any foreign character, so callers must deal with '=' themselves.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Canonical base64 only: whole quanta, padding only at the very end, unused bits zero. A text that
// decodes to the same bytes in two ways would let a signed block be changed unnoticed.
bool DecodeBase64(std::string_view text, std::string& bytes) {
    if (text.empty() || text.size() % 4 != 0)
        return false;
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t q = 0; q < text.size(); q += 4) {
        const bool last = q + 4 == text.size();
        std::array<int, 4> v{};
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[q + static_cast<std::size_t>(k)];
            // Padding counts only in the third and fourth place of the final quantum; anywhere
            // else '=' falls through to Base64Value and is refused.
            if (c == '=' && last && k >= 2) {
                v[static_cast<std::size_t>(k)] = 0;
                ++pad;
                continue;
            }
            // Refuses a character after padding, as in "Zg=v".
            if (pad > 0)
                return false;
            v[static_cast<std::size_t>(k)] = Base64Value(c);
            if (v[static_cast<std::size_t>(k)] < 0)
                return false;
        }
        const std::uint32_t word = static_cast<std::uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        // With one pad the low 8 of the 24 bits carry no data, with two the low 16. "Zg==" gives
        // 0x660000 and decodes to "f"; "Zh==" gives 0x661000 and would decode to the same byte, so
        // it is refused.
        if ((pad == 1 && (word & 0xFF) != 0) || (pad == 2 && (word & 0xFFFF) != 0))
            return false;
        bytes.push_back(static_cast<char>(word >> 16));
        if (pad < 2)
            bytes.push_back(static_cast<char>(word >> 8));
        if (pad < 1)
            bytes.push_back(static_cast<char>(word));
    }
    return true;
}

// The data lines between the begin and the end line: each is the prefix, base64 text and CR LF.
bool JoinDataLines(std::string_view block, std::string_view prefix, std::string& base64) {
    // A block that ends in CR LF guarantees that every find in the loop succeeds, so `end` is
    // never npos.
    if (block.size() < 2 || block.substr(block.size() - 2) != "\r\n")
        return false;
    base64.clear();
    std::size_t at = 0;
    while (at < block.size()) {
        const std::size_t end = block.find("\r\n", at);
        std::string_view line = block.substr(at, end - at);
        if (line.substr(0, prefix.size()) != prefix)
            return false;
        line.remove_prefix(prefix.size());
        for (const char c : line) {
            // '=' passes here at any position. DecodeBase64 judges its place once the lines are
            // joined, so a single line need not hold whole quanta.
            if (Base64Value(c) < 0 && c != '=')
                return false;
        }
        base64.append(line);
        at = end + 2;
    }
    return true;
}

// As the C library reads a long of 32 bits in base 10: blanks, a sign, digits, saturated at the
// limits. `consumed` stays 0 when no digit follows.
long ReadCount(std::u16string_view text, std::size_t& consumed) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const std::size_t digits = i;
    std::int64_t value = 0;
    // The cap at 2^31 keeps the 64-bit value from overflowing however many digits follow, while
    // the loop still steps over all of them. "5000000000;" returns 2147483647 with 10 units
    // consumed.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - u'0'), std::int64_t{INT32_MAX} + 1);
    if (i == digits) {
        consumed = 0;
        return 0;
    }
    consumed = i;
    // The negative side reaches one further than the positive, to -2^31, which is why the cap
    // above is INT32_MAX + 1.
    if (negative)
        return static_cast<long>(-std::min<std::int64_t>(value, std::int64_t{INT32_MAX} + 1));
    return static_cast<long>(std::min<std::int64_t>(value, INT32_MAX));
}

// Splits each unit by value, low byte first, so the signed bytes do not depend on the machine's
// byte order.
void AppendUtf16Le(std::string& out, std::u16string_view text) {
    for (const char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
}

} // namespace

// The CR LF opening `begin` ties the marker to the start of a line and belongs to the marker, not
// to the signed content. `end` is built from `prefix`, and members are initialised in the order
// the struct declares them, so `prefix` must stay declared before `end`.
SignatureMarkers::SignatureMarkers(std::string_view leadIn)
    : begin("\r\n" + std::string(leadIn) + "-----BEGIN-SIGNATURE-----\r\n"),
      prefix(std::string(leadIn) + " "), end(prefix + "-----END-SIGNATURE-----") {}

std::optional<std::uint64_t> FindMarkerNearEnd(std::string_view tail, std::uint64_t fileSize,
                                               std::string_view marker) {
    // A tail longer than the file would make the offset computed below wrap.
    if (tail.empty() || marker.empty() || tail.size() > fileSize)
        return std::nullopt;
    std::size_t window = std::min(tail.size(), kFirstWindow);
    std::size_t scanned = 0;
    for (;;) {
        // The window's bytes are the tail's last `window` ones; a marker longer than what is left
        // cannot start there.
        const std::string_view bytes = tail.substr(tail.size() - window);
        if (bytes.size() >= marker.size()) {
            // Later rounds test only starts up to where the previous window began. With a window
            // of 4096 and 2048 scanned, `i` runs from 0 to 2048; a marker that straddles the old
            // boundary is still found, because `bytes` reaches to the end of the tail.
            const std::size_t last = std::min(window - marker.size(), window - scanned);
            for (std::size_t i = 0; i <= last; ++i) {
                // Turns the window index into a file offset: for a file of 10000 bytes, a window
                // of 2048, a hit at 100 and a marker of 30 bytes, the result is 8082.
                if (bytes.compare(i, marker.size(), marker) == 0)
                    return fileSize - window + i + marker.size();
            }
        }
        if (window == tail.size())
            return std::nullopt;
        scanned = window;
        // Clipping to the tail's size makes the last window equal the whole tail, which is what
        // ends the loop.
        window = std::min(tail.size(), 2 * window);
    }
}

bool ReadSignerAnnotation(CMS_ContentInfo* signature, Annotation& annotation) {
    annotation = {};
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(signature);
    if (!signers || sk_CMS_SignerInfo_num(signers) < 1)
        return false;
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, 0);
    // A signer without unsigned attributes is valid and leaves both texts empty, so
    // AnnotationChunk adds nothing to the content.
    if (CMS_unsigned_get_attr_count(signer) <= 0)
        return true;
    X509_ATTRIBUTE* attribute = CMS_unsigned_get_attr(signer, 0);
    if (!attribute || X509_ATTRIBUTE_count(attribute) < 1)
        return false;
    ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
    // The type must be checked before the union's octet_string member is read.
    if (!value || value->type != V_ASN1_OCTET_STRING)
        return false;
    const ASN1_OCTET_STRING* octets = value->value.octet_string;
    const unsigned char* data = ASN1_STRING_get0_data(octets);
    const auto length = static_cast<std::size_t>(ASN1_STRING_length(octets));
    std::u16string text;
    // Stops at the first zero unit; an odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    std::size_t consumed = 0;
    const long count = ReadCount(text, consumed);
    // Steps over one unit after the number whatever it is. "3;abcdef" has consumed 1, so `at` is
    // 2, leading is "abc" and trailing "def". The min keeps substr from throwing when the text
    // ends with the number. Without any digit the first unit is dropped and the rest becomes
    // trailing.
    std::size_t at = std::min(text.size(), consumed + 1); // the separator
    if (count > 0) {
        const auto n = static_cast<std::size_t>(count);
        // The leading text is cut to 1024 units, but `at` moves on by the full count: with a count
        // of 2000, units 1024 to 1999 go into neither text.
        annotation.leading = text.substr(at, std::min(n, kLeadingLimit));
        at = std::min(text.size(), at + n);
    }
    annotation.trailing = text.substr(at);
    return true;
}

std::string AnnotationChunk(const Annotation& annotation) {
    if (annotation.leading.empty() && annotation.trailing.empty())
        return {};
    const std::u16string_view leading = std::u16string_view(annotation.leading).substr(0, kLeadingLimit);
    const std::u16string_view trailing = std::u16string_view(annotation.trailing).substr(0, kTrailingLimit);
    // The number written is the length after the cut, not the one the attribute stated. Leading
    // "ab" and trailing "c" give "2;abc" and the zero unit, 12 bytes in all.
    const std::string count = std::to_string(leading.size());
    std::string chunk;
    AppendUtf16Le(chunk, std::u16string(count.begin(), count.end()) + u";");
    AppendUtf16Le(chunk, leading);
    AppendUtf16Le(chunk, trailing);
    chunk.append(2, '\0');
    return chunk;
}

int VerifySignedScript(const SignatureMarkers& markers, const WStr& path, std::string* verifiedCopy) {
    const auto file = CheckedFile::Open(ZarnSDK::Util::ToFsPath(path.str()));
    if (!file || file->Size() == 0 || file->Size() >= kSizeLimit)
        return kNotSigned;
    const std::uint64_t size = file->Size();
    const auto tailLength = static_cast<std::size_t>(std::min<std::uint64_t>(size, kMarkerSearchLimit));
    std::string tail;
    if (!file->ReadAt(size - tailLength, tailLength, tail))
        return kNotSigned;
    // Without a begin line the file counts as unsigned. Once one is found, a fault in the block is
    // kInvalidSignature, so a damaged signature is not taken for a missing one.
    const auto pastBegin = FindMarkerNearEnd(tail, size, markers.begin);
    if (!pastBegin)
        return kNotSigned;

    // Everything from here on lies in the tail: the begin line does.
    const std::uint64_t content = *pastBegin - markers.begin.size();
    const std::uint64_t tailStart = size - tailLength;
    const std::string_view tailView(tail);
    // The end line is the whole last line: a line break, then the end marker as the file's last bytes.
    if (content == 0 || tailView.size() < markers.end.size() ||
        tailView.substr(tailView.size() - markers.end.size()) != markers.end)
        return kInvalidSignature;
    const std::uint64_t endLine = size - markers.end.size();
    // Also keeps the block's length below from wrapping. The line break before the end marker is
    // part of the block, and JoinDataLines insists on it.
    if (endLine <= *pastBegin)
        return kInvalidSignature;
    // Subtracting tailStart turns file offsets into tail offsets: in a file of 40000 bytes the
    // tail starts at 7232, so offset 39000 is tail index 31768.
    const std::string_view block = tailView.substr(static_cast<std::size_t>(*pastBegin - tailStart),
                                                   static_cast<std::size_t>(endLine - *pastBegin));
    std::string base64;
    std::string payload;
    if (!JoinDataLines(block, markers.prefix, base64) || !DecodeBase64(base64, payload) || payload.size() < 4)
        return kInvalidSignature;
    const auto* lengthField = reinterpret_cast<const unsigned char*>(payload.data());
    const std::uint64_t length = std::uint64_t{lengthField[0]} | std::uint64_t{lengthField[1]} << 8 |
                                 std::uint64_t{lengthField[2]} << 16 | std::uint64_t{lengthField[3]} << 24;
    // The stated length must fill the payload exactly, so no extra bytes can follow the message.
    // The sum is done in 64 bits and cannot wrap.
    if (length + 4 != payload.size())
        return kInvalidSignature;
    const CmsPtr cms = ParseDetachedSignature(std::string_view(payload).substr(4));
    Annotation annotation;
    if (!cms || !ReadSignerAnnotation(cms.get(), annotation))
        return kInvalidSignature;

    std::string copy;
    // The stream fills a local copy, so the caller's string stays untouched unless the file ends
    // up trusted.
    ContentStream stream(*file, content, AnnotationChunk(annotation), verifiedCopy ? &copy : nullptr);
    const SignatureCheck check = CheckDetachedSignature(cms.get(), stream.Bio());
    // A sound signature whose chain could not be built is reported as an invalid signature, not as
    // an invalid chain.
    if (!check.signatureValid || !stream.Complete() || check.chain == ChainStatus::NotChecked)
        return kInvalidSignature;
    // A signer whose certificate has only expired is still trusted: the script was signed while it held.
    if (check.chain != ChainStatus::Trusted && check.chain != ChainStatus::TimeInvalid)
        return kInvalidChain;
    if (verifiedCopy) {
        // The signature block comes from the tail already in memory, the same bytes that were
        // parsed above, rather than from a second read of the file.
        copy.append(tailView.substr(static_cast<std::size_t>(content - tailStart)));
        *verifiedCopy = std::move(copy);
    }
    return kTrusted;
}

} // namespace bootguard
