// Signed start-up scripts: a table of files made by the test signer, each verified here and by openssl
// over the same signed bytes, then every byte of one signed file changed in turn, and the inputs that
// must be refused without a crash or a hang.

#include "scripting/bootguard/bootguard_util.h"
#include "scripting/bootguard/signed_script.h"
#include "scripting/bootguard/tests/trust_fixture.h"

#include <gtest/gtest.h>

#include <openssl/asn1.h>

#include <cctype>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace bootguard::testing {
namespace {

// The last line has no line end of its own; the CR LF that opens the signature block closes it.
// The third line starts with "-- ", like a data line of the block, so a search for data lines has
// to start inside the block.
const std::string kContent = "print \"starting\"\r\nx = 42\r\n-- a comment\r\nprint x";

// Cases that damage a file edit `file` after signing and leave `der` and `signedBytes` alone, so
// openssl still judges what was signed while the verifier judges what is on disk.
struct Signed {
    std::string der;
    std::string signedBytes; // what the signature covers: the content and the annotation chunk
    std::string file;
};

enum class Who { Signer, Expired, Server, NoExtensions, OtherCa, SelfSigned, NoIntermediate };

// Signs `content` followed by `chunk`, but puts only `content` and the block into the file. The
// verifier therefore has to rebuild the chunk from the annotation attribute, and a case gets a
// mismatch by passing a chunk that differs from the rebuilt one.
Signed Sign(Who who, const std::string& content = kContent, std::optional<UnsignedAttribute> attribute = {},
            const std::string& chunk = {}, bool noCerts = false) {
    const Pki& pki = TestPki();
    const Identity* signer = &pki.signer;
    SignOptions options;
    options.extraCerts = {&pki.intermediate};
    switch (who) {
    case Who::Signer:
        break;
    case Who::Expired:
        signer = &pki.expired;
        break;
    case Who::Server:
        signer = &pki.server;
        break;
    case Who::NoExtensions:
        signer = &pki.noExtensions;
        break;
    case Who::OtherCa:
        signer = &pki.otherSigner;
        // otherSigner is issued directly by otherRoot, so the message carries the complete chain
        // and the refusal rests on the root not being a trusted one.
        options.extraCerts = {&pki.otherRoot};
        break;
    case Who::SelfSigned:
        signer = &pki.selfSigned;
        options.extraCerts = {};
        break;
    case Who::NoIntermediate:
        // The trust store holds the root but not the intermediate, so without the carried copy the
        // chain stops one step above the signer.
        options.extraCerts = {};
        break;
    }
    options.noCerts = noCerts;
    options.attribute = std::move(attribute);
    Signed s;
    s.signedBytes = content + chunk;
    s.der = SignDetached(s.signedBytes, *signer, options);
    s.file = content + SignatureBlock(s.der, "--");
    return s;
}

// The terminating zero unit belongs to the attribute's value: u"0;" becomes the six bytes 30 00 3B
// 00 00 00.
UnsignedAttribute Annotation(const std::u16string& text) {
    return {V_ASN1_OCTET_STRING, Utf16Le(text, true)};
}

// The chunk signed after the content: "<count>;" leading trailing, and a zero unit.
std::string Chunk(const std::u16string& text) {
    return Utf16Le(text, true);
}

// Searches from the end, so a text that occurs in both the script and the block is changed in the
// block. When `from` is missing the test is marked failed, but the text comes back unchanged and
// the case goes on.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.rfind(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

// A signed file with one text of it replaced (the last occurrence).
std::function<Signed()> Edited(std::string from, std::string to) {
    // Captured by copy because the function runs later, from the case table, when the parameters
    // of Edited are gone.
    return [from, to] {
        Signed s = Sign(Who::Signer);
        s.file = Replace(s.file, from, to);
        return s;
    };
}

// The %s stays in the text; the table test fills it with the path of the case's file.
const char* LogFor(int result) {
    switch (result) {
    case kTrusted:
        return "";
    case kInvalidSignature:
        return "The signature on file \"%s\" is invalid";
    case kInvalidChain:
        return "The certificate trust chain on file \"%s\" is invalid";
    default:
        return "The file \"%s\" is not signed";
    }
}

// `make` is called inside the loop, under the trace of its case, so a failed expectation in
// Replace is reported with the case's name.
struct Case {
    const char* name;
    std::function<Signed()> make;
    int expected;
    bool opensslVerifies; // over the signed bytes, as the signer meant them
    // Goes to openssl alone, which would otherwise reject the expired signer; the verifier is
    // given no such option.
    bool noCheckTime = false;
};

class SignedScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Making the certificates also points the trust store at them, and that happens before the
        // library is initialized.
        TestPki();
        bootguardUtil::Initialize(u"bootguard tests");
    }
    void SetUp() override {
        folder_ = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    // Calls with the default name overwrite the same file, so a path kept from an earlier call
    // then leads to the new bytes.
    WStr Write(const std::string& bytes, const std::string& name = "startup.zs") {
        WriteFile(folder_ / name, bytes);
        return WStr::FromUTF8((folder_ / name).string());
    }
    int Verify(const WStr& path) { return VerifySignedScript(SignatureMarkers("--"), path); }
    std::filesystem::path folder_;
};

TEST_F(SignedScriptTest, TableOfSignedFilesAgreesWithOpenssl) {
    const std::u16string leading(1500, u'L');
    // The chunk states the number of characters really taken as leading text: "-3;abc" gives
    // "0;abc" and "99999999999;xy" gives "2;xy". "abc" has no count, loses one character in the
    // separator's place and gives "0;bc". With "0;" both texts are empty and no chunk is signed.
    const std::vector<Case> cases = {
        {"signed, no attributes", [] { return Sign(Who::Signer); }, kTrusted, true},
        {"annotation signed with its chunk",
         [] {
             // The count 5 makes "Hello" the leading text and "the rest" the trailing one. It
             // matches the characters present, so the chunk equals the annotation.
             return Sign(Who::Signer, kContent, Annotation(u"5;Hellothe rest"), Chunk(u"5;Hellothe rest"));
         },
         kTrusted, true},
        {"annotation of the count 0 and the separator covers the content alone",
         [] { return Sign(Who::Signer, kContent, Annotation(u"0;")); }, kTrusted, true},
        {"negative count: all of it trailing",
         [] { return Sign(Who::Signer, kContent, Annotation(u"-3;abc"), Chunk(u"0;abc")); }, kTrusted, true},
        {"huge count: leading up to the end",
         [] { return Sign(Who::Signer, kContent, Annotation(u"99999999999;xy"), Chunk(u"2;xy")); }, kTrusted,
         true},
        {"missing count: one character skipped",
         [] { return Sign(Who::Signer, kContent, Annotation(u"abc"), Chunk(u"0;bc")); }, kTrusted, true},
        {"leading text cut to 1024",
         [&] {
             // Of the 1500 characters the first 1024 are kept; the other 476 do not move to the
             // trailing text but drop out of the chunk.
             return Sign(Who::Signer, kContent, Annotation(u"1500;" + leading),
                         Chunk(u"1024;" + leading.substr(0, 1024)));
         },
         kTrusted, true},
        {"leading text signed whole is not what is verified",
         [&] {
             // openssl is handed these very bytes and accepts them; the verifier works with the
             // chunk cut to 1024 characters, so its bytes differ.
             return Sign(Who::Signer, kContent, Annotation(u"1500;" + leading), Chunk(u"1500;" + leading));
         },
         kInvalidSignature, true},
        {"annotation left out of the signed bytes",
         [] { return Sign(Who::Signer, kContent, Annotation(u"2;abcd")); }, kInvalidSignature, true},
        {"attribute not an octet string",
         [] {
             // The signature covers the content alone, so skipping the attribute would end in
             // kTrusted. The expected refusal pins that a wrong type counts against the file.
             return Sign(Who::Signer, kContent, UnsignedAttribute{V_ASN1_UTF8STRING, "2;ab"});
         },
         kInvalidSignature, true},
        {"expired signer", [] { return Sign(Who::Expired); }, kTrusted, true, true},
        {"signer of another CA", [] { return Sign(Who::OtherCa); }, kInvalidChain, false},
        {"self-signed signer", [] { return Sign(Who::SelfSigned); }, kInvalidChain, false},
        {"intermediate not carried", [] { return Sign(Who::NoIntermediate); }, kInvalidChain, false},
        {"certificate for servers only", [] { return Sign(Who::Server); }, kInvalidChain, true},
        {"certificate without extensions", [] { return Sign(Who::NoExtensions); }, kTrusted, true},
        {"no certificate carried", [] { return Sign(Who::Signer, kContent, {}, {}, true); },
         kInvalidSignature, false},
        {"content changed after signing",
         [] {
             Signed s = Sign(Who::Signer);
             s.file[3] ^= 1;
             return s;
         },
         kInvalidSignature, true},
        {"length field one more",
         [] {
             Signed s = Sign(Who::Signer);
             // The DER bytes stay complete and just the count in front of them is wrong, so this
             // case and the next demand an exact match of the two.
             s.file = kContent + SignatureBlock(s.der, "--", 1);
             return s;
         },
         kInvalidSignature, true},
        {"length field one less",
         [] {
             Signed s = Sign(Who::Signer);
             s.file = kContent + SignatureBlock(s.der, "--", -1);
             return s;
         },
         kInvalidSignature, true},
        {"CR LF after the end line",
         [] {
             Signed s = Sign(Who::Signer);
             // The end line must be the last bytes of the file; even a line end after it is
             // refused.
             s.file += "\r\n";
             return s;
         },
         kInvalidSignature, true},
        {"LF-only lines",
         [] {
             Signed s = Sign(Who::Signer);
             // The begin marker includes a CR LF on both sides. Without the CRs it is not found,
             // so the file counts as unsigned rather than as badly signed.
             std::string lf;
             for (char c : s.file)
                 if (c != '\r')
                     lf += c;
             s.file = lf;
             return s;
         },
         kNotSigned, true},
        {"file begins with the begin line",
         [] {
             Signed s = Sign(Who::Signer);
             // The 2 also cuts the CR LF in front of the begin line, which is part of the marker,
             // so no marker is found.
             s.file = s.file.substr(kContent.size() + 2);
             return s;
         },
         kNotSigned, true},
        {"nothing before the block",
         [] {
             Signed s = Sign(Who::Signer);
             // The CR LF stays, so the marker is found at offset 0. The result is an invalid
             // signature and not an unsigned file, because the empty content is not what was
             // signed.
             s.file = s.file.substr(kContent.size());
             return s;
         },
         kInvalidSignature, true},
        {"two begin lines",
         Edited("--BEGIN-SIGNATURE-----\r\n", "--BEGIN-SIGNATURE-----\r\n--"
                                              "-----BEGIN-SIGNATURE-----\r\n"),
         kInvalidSignature, true},
        {"not base64", Edited("\r\n-- -----END", "*\r\n-- -----END"), kInvalidSignature, true},
        {"end line directly after the begin line",
         [] {
             Signed s = Sign(Who::Signer);
             // Written out by hand because SignatureBlock emits at least one data line, even for
             // an empty message: the length field alone fills one.
             s.file = kContent + "\r\n-------BEGIN-SIGNATURE-----\r\n-- -----END-SIGNATURE-----";
             return s;
         },
         kInvalidSignature, true},
        {"block beyond 32 KiB",
         [] {
             Signed s = Sign(Who::Signer);
             std::string empty;
             // 7000 lines of 5 bytes make 35000 bytes, more than 32768, which pushes the begin
             // line out of the range searched from the end of the file.
             for (int i = 0; i < 7000; ++i)
                 empty += "-- \r\n";
             s.file = Replace(s.file, "-- -----END", empty + "-- -----END");
             return s;
         },
         kNotSigned, true},
        // What a literal reading of the format accepts, and the script language would still run.
        {"code before the end marker on the last line",
         Edited("-- -----END-SIGNATURE-----", "print 666 -- -----END-SIGNATURE-----"), kInvalidSignature,
         true},
        {"a line of code and a NUL before the end line",
         Edited("-- -----END", std::string("print 666\0\r\n", 12) + "-- -----END"), kInvalidSignature, true},
        {"first data line with another prefix", Edited("-----\r\n-- ", "-----\r\nx=1"), kInvalidSignature,
         true},
        {"a data line without the prefix",
         [] {
             Signed s = Sign(Who::Signer);
             // Starting at BEGIN passes over the script's own "-- a comment" line. The match is
             // the end of the begin line, and the 2 steps to the start of the first data line.
             const auto second = s.file.find("\r\n-- ", s.file.find("BEGIN")) + 2;
             // From the first data line the next match is that line's end, so the three characters
             // erased are the "-- " of the second data line.
             s.file.erase(s.file.find("\r\n-- ", second) + 2, 3);
             return s;
         },
         kInvalidSignature, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Signed s = c.make();
        const WStr path = Write(s.file, "case" + std::to_string(n++) + ".zs");
        EXPECT_EQ(Verify(path), c.expected);
        // openssl gets the message and the signed bytes, not the edited file. That is why cases
        // with a damaged file expect true here while the verifier refuses them.
        EXPECT_EQ(OpensslVerifies(folder_, s.der, s.signedBytes, TestPki().root, c.noCheckTime),
                  c.opensslVerifies);
        // Taken after the direct call to the verifier, so that an entry found later comes from
        // IsTrusted.
        const std::size_t mark = LogMark();
        EXPECT_EQ(bootguardUtil::IsTrusted(path, bootguardUtil::Script), c.expected == kTrusted);
        const std::string logged = LastLogSince(mark);
        if (c.expected == kTrusted) {
            EXPECT_EQ(logged, "");
        } else {
            EXPECT_EQ(logged,
                      "bootguard Trust Verification: " +
                          WStr::Format(WStr::FromUTF8(LogFor(c.expected)).data(), path.data()).ToUTF8());
        }
    }
}

TEST_F(SignedScriptTest, OpensslPrintsTheAnnotationAsTheFirstUnauthenticatedAttribute) {
    const Signed s = Sign(Who::Signer, kContent, Annotation(u"2;ab"), Chunk(u"2;ab"));
    const std::string printed = OpensslPrint(folder_, s.der);
    EXPECT_NE(printed.find("unsignedAttrs"), std::string::npos) << printed;
    EXPECT_NE(printed.find("1.3.6.1.4.1.55555.1.1"), std::string::npos) << printed;
    EXPECT_NE(printed.find("OCTET STRING"), std::string::npos) << printed;
    EXPECT_EQ(Verify(Write(s.file)), kTrusted);
}

// The file positions of the base64 characters that carry the DER bytes [from, to).
std::set<std::size_t> Base64Positions(std::size_t dataStart, std::size_t from, std::size_t to) {
    std::set<std::size_t> positions;
    for (std::size_t d = from + 4; d < to + 4; ++d) { // after the length field
        // Character q holds the bits [6q, 6q + 6) of the payload.
        for (std::size_t q = d * 8 / 6 > 0 ? d * 8 / 6 - 1 : 0; q <= (d * 8 + 7) / 6; ++q) {
            // A full line takes 69 bytes: the 3 of "-- ", 64 characters and CR LF. Character 64 is
            // thus the first of the second line, at dataStart + 69 + 3.
            if (q * 6 / 8 == d || (q * 6 + 5) / 8 == d)
                positions.insert(dataStart + q / 64 * 69 + 3 + q % 64);
        }
    }
    return positions;
}

TEST_F(SignedScriptTest, EveryByteChangedInTurnIsRefused) {
    const Signed s = Sign(Who::Signer, kContent, Annotation(u"2;abtrail"), Chunk(u"2;abtrail"));
    const std::size_t beginLine = kContent.size(); // the CR LF before the begin line
    // The dashes that open the begin line are not followed by CR LF, so the first match is the end
    // of that line; 7 steps over the five dashes and the CR LF.
    const std::size_t dataStart = s.file.find("-----\r\n", beginLine) + 7;
    // Outside every signature by the format's design: the object identifier of the annotation's
    // attribute, which is not examined, and the annotation's separator, which is skipped whatever it is.
    const std::string oid = "\x2B\x06\x01\x04\x01\x83\xB2\x03\x01\x01"; // 1.3.6.1.4.1.55555.1.1
    const std::size_t oidAt = s.der.find(oid);
    // The signature is detached, so the chunk is not in the message and the match is the
    // attribute's value. The digit 2 takes one UTF-16 unit, which puts the separator 2 bytes
    // further on.
    const std::size_t separatorAt = s.der.find(Utf16Le(u"2;abtrail", true)) + 2;
    ASSERT_NE(oidAt, std::string::npos);
    std::set<std::size_t> unsignedBytes = Base64Positions(dataStart, oidAt, oidAt + oid.size());
    unsignedBytes.merge(Base64Positions(dataStart, separatorAt, separatorAt + 2));
    for (std::size_t i = 0; i < s.file.size(); ++i) {
        // Letters and digits move to the next one, wrapping from z to a, Z to A and 9 to 0. Other
        // bytes get bit 0x20 flipped, which turns '-' into CR and CR into '-'.
        std::string changed = s.file;
        const char c = changed[i];
        // Base64 stays base64, so that the decoded message changes rather than the text's form.
        changed[i] = std::isalnum(static_cast<unsigned char>(c)) ? (c == 'z'   ? 'a'
                                                                    : c == 'Z' ? 'A'
                                                                    : c == '9' ? '0'
                                                                               : c + 1)
                                                                 : static_cast<char>(c ^ 0x20);
        const int result = Verify(Write(changed));
        // The expected result depends on the place: changed content breaks the signature, a
        // changed begin line hides the marker, and a changed block may hit either the signature or
        // a carried certificate. Positions in `unsignedBytes` are written and verified, but no
        // result is demanded.
        if (i < beginLine) {
            EXPECT_EQ(result, kInvalidSignature) << "content byte " << i;
        } else if (i < dataStart) {
            EXPECT_EQ(result, kNotSigned) << "begin line byte " << i;
        } else if (!unsignedBytes.count(i)) {
            EXPECT_TRUE(result == kInvalidSignature || result == kInvalidChain)
                << "block byte " << i << ": " << result;
        }
    }
}

TEST_F(SignedScriptTest, MalformedFilesAreRefusedWithoutHanging) {
    EXPECT_EQ(Verify(Write("")), kNotSigned);
    EXPECT_EQ(Verify(Write("x")), kNotSigned);
    EXPECT_EQ(Verify(Write("\r\n-------BEGIN-SIGNATURE-")), kNotSigned); // shorter than the marker
    EXPECT_EQ(Verify(WStr::FromUTF8((folder_ / "missing.zs").string())), kNotSigned);
    EXPECT_EQ(Verify(WStr::FromUTF8(folder_.string())), kNotSigned);
    const auto fifo = folder_ / "fifo.zs";
    // Must not fail unnoticed: a missing file gives kNotSigned as well, and the next check would
    // then pass without a FIFO.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A blocking open of a FIFO without a writer would wait forever, so the call coming back is
    // part of what is tested.
    EXPECT_EQ(Verify(WStr::FromUTF8(fifo.string())), kNotSigned);
    const auto loop = folder_ / "loop.zs";
    // The link points to itself, so resolving the path fails instead of reaching a file.
    std::filesystem::create_symlink(loop, loop);
    EXPECT_EQ(Verify(WStr::FromUTF8(loop.string())), kNotSigned);
}

TEST_F(SignedScriptTest, FilesOfFourGibibytesAreRefusedNotReadByTheirLowBits) {
    // A sparse file whose size is 4 GiB plus a signed file: read as 32 bits it would be that file.
    const Signed s = Sign(Who::Signer);
    const auto file = folder_ / "huge.zs";
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // The shift is done in off_t because shifting an int by 32 bits is undefined.
    const off_t base = off_t{1} << 32;
    // Writing at this offset leaves a hole before it. The size becomes 4294967296 plus the size of
    // the signed file, so its low 32 bits are exactly that size.
    ASSERT_EQ(::pwrite(fd, s.file.data(), s.file.size(), base), static_cast<ssize_t>(s.file.size()));
    ::close(fd);
    EXPECT_EQ(Verify(WStr::FromUTF8(file.string())), kNotSigned);
}

TEST_F(SignedScriptTest, ScriptResourcesUseTheSemicolonLeadIn) {
    const Pki& pki = TestPki();
    SignOptions options;
    options.extraCerts = {&pki.intermediate};
    const std::string content = "menu resource";
    const std::string file = content + SignatureBlock(SignDetached(content, pki.signer, options), ";");
    const WStr path = Write(file, "menu.zcr.res");
    EXPECT_EQ(VerifySignedScript(SignatureMarkers(";"), path), kTrusted);
    // The lead-in is part of the begin marker, so a block written with ";" does not exist for the
    // "--" markers.
    EXPECT_EQ(Verify(path), kNotSigned);
    EXPECT_TRUE(bootguardUtil::IsTrusted(path, bootguardUtil::Auto));
}

TEST_F(SignedScriptTest, TheCopyHoldsTheVerifiedBytes) {
    const Signed s = Sign(Who::Signer);
    const WStr path = Write(s.file);
    // Starts non-empty so that a call that leaves the copy alone is noticed.
    std::string copy = "stale";
    EXPECT_TRUE(bootguardUtil::IsTrustedOrLocalBuild(path, bootguardUtil::Auto, &copy));
    EXPECT_EQ(copy, s.file);
    Signed tampered = s;
    tampered.file[0] ^= 1;
    // `copy` still holds the good file from the call before; a refusal has to empty it, or a
    // caller could go on to use old bytes.
    EXPECT_FALSE(bootguardUtil::IsTrustedOrLocalBuild(Write(tampered.file), bootguardUtil::Auto, &copy));
    EXPECT_EQ(copy, "");
}

TEST(SignatureMarkersTest, MarkersForBothLeadIns) {
    const SignatureMarkers script("--");
    // Seven dashes: the two of the lead-in and the five of the marker. The CR LF at both ends
    // belongs to the begin marker, while the end marker has none.
    EXPECT_EQ(script.begin, "\r\n-------BEGIN-SIGNATURE-----\r\n");
    EXPECT_EQ(script.prefix, "-- ");
    EXPECT_EQ(script.end, "-- -----END-SIGNATURE-----");
    const SignatureMarkers resource(";");
    EXPECT_EQ(resource.begin, "\r\n;-----BEGIN-SIGNATURE-----\r\n");
    EXPECT_EQ(resource.end, "; -----END-SIGNATURE-----");
}

TEST(FindMarkerNearEndTest, LowestOccurrenceInTheSmallestWindowThatHoldsOne) {
    const std::string marker = "MARK";
    std::string tail(10000, '.');
    tail.replace(100, 4, marker);  // only in the 16 KiB window
    tail.replace(9000, 4, marker); // in the 2 KiB window
    tail.replace(9500, 4, marker);
    // The tail is the last 10000 bytes of a 20000-byte file, so tail offset 0 is file offset
    // 10000. The 2 KiB window starts at tail offset 7952 and holds the markers at 9000 and 9500.
    // The lower one wins, and the result is the position just after it, 19004.
    EXPECT_EQ(FindMarkerNearEnd(tail, 20000, marker), std::optional<std::uint64_t>(20000 - 10000 + 9004));
    tail.replace(9000, 4, "....");
    tail.replace(9500, 4, "....");
    // With the two late markers gone the search widens until it reaches the one at 100, which ends
    // at file offset 10104.
    EXPECT_EQ(FindMarkerNearEnd(tail, 20000, marker), std::optional<std::uint64_t>(20000 - 10000 + 104));
    EXPECT_EQ(FindMarkerNearEnd("MAR", 3, marker), std::nullopt);
    EXPECT_EQ(FindMarkerNearEnd("", 0, marker), std::nullopt);
    // One that straddles two windows is found.
    std::string straddle(4096, '.');
    // The marker occupies offsets 2046 to 2049 and the 2 KiB window starts at 2048, so that window
    // sees just "RK". A larger one holds the whole marker, which ends at 2050.
    straddle.replace(4096 - 2048 - 2, 4, marker);
    EXPECT_EQ(FindMarkerNearEnd(straddle, 4096, marker), std::optional<std::uint64_t>(4096 - 2048 + 2));
}

} // namespace
} // namespace bootguard::testing
