#pragma once
// Start-up scripts signed at their end: comment lines of the script's own language holding a detached
// signature of everything before them.
//
//   <signed content>CR LF
//   <lead-in>-----BEGIN-SIGNATURE-----CR LF
//   <lead-in> <base64>CR LF            one or more lines, the base64 of all of them joined:
//   ...                                  4 bytes little-endian n, then n bytes of the DER message
//   <lead-in> -----END-SIGNATURE-----  the file's last line, with no line break after it
//
// The begin line must lie in the last 32 KiB. An annotation, the first unauthenticated attribute of the
// signer (an OCTET STRING of UTF-16LE "n;" + leading text of n units + trailing text + NUL), is signed
// with the content: the content is followed by "<length of A'>;" A' B' and a zero unit, A' and B' being
// the texts cut to 1024 and 8192 units, whenever either text is not empty.

#include "platform/zarnutil/wstr.h"

#include <openssl/cms.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bootguard {

// Check results: trusted, invalid signature, invalid certificate trust chain, not signed.
inline constexpr int kTrusted = 0;
inline constexpr int kInvalidSignature = 1;
inline constexpr int kInvalidChain = 2;
inline constexpr int kNotSigned = -1;

// How far from the end the begin line is looked for.
inline constexpr std::size_t kMarkerSearchLimit = 32768;

struct SignatureMarkers {
    explicit SignatureMarkers(std::string_view leadIn);
    std::string begin;  // CR LF, lead-in, "-----BEGIN-SIGNATURE-----", CR LF
    std::string prefix; // lead-in and one space
    std::string end;    // prefix, "-----END-SIGNATURE-----"
};

// The offset just past the marker in the file, or nothing. `tail` holds the file's last bytes (at most
// kMarkerSearchLimit). The search runs over windows of 2, 4, 8, 16 and 32 KiB from the end (or the whole
// tail when shorter) and takes the lowest occurrence that starts in the part a window added.
std::optional<std::uint64_t> FindMarkerNearEnd(std::string_view tail, std::uint64_t fileSize,
                                               std::string_view marker);

// The annotation texts of the signature's first signer; false when its first unauthenticated attribute
// is not an OCTET STRING.
struct Annotation {
    std::u16string leading;
    std::u16string trailing;
};
bool ReadSignerAnnotation(CMS_ContentInfo* signature, Annotation& annotation);
// The bytes signed after the content for this annotation; empty when both texts are.
std::string AnnotationChunk(const Annotation& annotation);

// Verifies the file; when trusted and `verifiedCopy` is given, it receives the file's bytes exactly as
// they were verified.
int VerifySignedScript(const SignatureMarkers& markers, const WStr& path,
                       std::string* verifiedCopy = nullptr);

} // namespace bootguard
