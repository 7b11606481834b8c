// Binaries signed as kernel modules are: the signature appended by the kernel's sign-file tool.

#include "platform/zarnutil/ini.h"
#include "scripting/bootguard/bootguard_util.h"
#include "scripting/bootguard/signed_binary.h"
#include "scripting/bootguard/signed_script.h"
#include "scripting/bootguard/tests/trust_fixture.h"

#include <gtest/gtest.h>

namespace bootguard::testing {
namespace {

// Builds signed modules from a real ELF executable: the test makes the detached message itself and
// the kernel's tool appends it with the record and closing text. The tests therefore check
// VerifyBinaryTrust against the tool's layout, not against one written by hand.
class SignedBinaryTest : public ::testing::Test {
protected:
    // Runs once for the suite, so the tests share one set of certificates and one initialised
    // library.
    static void SetUpTestSuite() {
        TestPki();
        bootguardUtil::Initialize(u"bootguard tests");
    }
    void SetUp() override {
        // A skip here leaves folder_ empty, which TearDown has to allow for.
        if (std::string(SIGN_FILE).empty())
            GTEST_SKIP() << "the kernel's sign-file tool is not installed (scripts/setup installs it)";
        folder_ = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        elf_ = ReadFile("/usr/bin/true");
        // The content must be ELF, since VerifyBinaryTrust would otherwise answer kNotSigned
        // whatever the signature.
        ASSERT_EQ(elf_.substr(0, 4), "\x7f"
                                     "ELF");
    }
    // The module signed by `signer`, carrying `carried`, appended by sign-file -s.
    WStr SignedModule(const Identity& signer, std::vector<const Identity*> carried, const std::string& name) {
        SignOptions options;
        options.extraCerts = std::move(carried);
        const auto module = folder_ / name;
        WriteFile(module, elf_);
        WriteFile(folder_ / "raw.p7s", SignDetached(elf_, signer, options));
        // With -s the tool takes a finished signature instead of a private key, so the test
        // decides who signs and which certificates are carried. No destination is given, so the
        // module is changed in place.
        const std::string command = std::string(SIGN_FILE) + " -s '" + (folder_ / "raw.p7s").string() +
                                    "' sha256 '" + signer.certFile.string() + "' '" + module.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return WStr::FromUTF8(module.string());
    }
    // GoogleTest calls TearDown even after SetUp has skipped, hence the check for an empty path.
    void TearDown() override {
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    WStr Write(const std::string& bytes, const std::string& name) {
        WriteFile(folder_ / name, bytes);
        return WStr::FromUTF8((folder_ / name).string());
    }
    std::filesystem::path folder_;
    std::string elf_;
};

// Runs one signer of each kind through the check, then changes first the content and then the
// machine's trust, expecting a different result each time.
TEST_F(SignedBinaryTest, OutcomesOfSignedModules) {
    const Pki& pki = TestPki();
    const WStr trusted = SignedModule(pki.signer, {&pki.intermediate}, "trusted.zqu");
    EXPECT_EQ(VerifyBinaryTrust(trusted), kTrusted);
    EXPECT_TRUE(bootguardUtil::IsTrusted(trusted, bootguardUtil::Auto));
    // Signing only appends: the original bytes still open the file unchanged.
    EXPECT_EQ(ReadFile(ZarnSDK::Util::ToFsPath(trusted.str())).substr(0, elf_.size()), elf_);

    // Carrying its own root in the message does not make a chain trusted.
    EXPECT_EQ(VerifyBinaryTrust(SignedModule(pki.otherSigner, {&pki.otherRoot}, "other.zqu")), kInvalidChain);
    EXPECT_EQ(VerifyBinaryTrust(SignedModule(pki.selfSigned, {}, "self.zqu")), kInvalidChain);
    // What the table does not name ends as not signed: an expired signer, one for servers only.
    EXPECT_EQ(VerifyBinaryTrust(SignedModule(pki.expired, {&pki.intermediate}, "expired.zqu")), kNotSigned);
    EXPECT_EQ(VerifyBinaryTrust(SignedModule(pki.server, {&pki.intermediate}, "server.zqu")), kNotSigned);
    EXPECT_EQ(VerifyBinaryTrust(Write(elf_, "unsigned.zqu")), kNotSigned);

    std::string changed = ReadFile(ZarnSDK::Util::ToFsPath(trusted.str()));
    // Flips one bit in the middle of the content and leaves the message and trailer intact, so the
    // result is a mismatch rather than a malformed file.
    changed[elf_.size() / 2] ^= 1;
    EXPECT_EQ(VerifyBinaryTrust(Write(changed, "changed.zqu")), kInvalidSignature);

    const auto disallowed = pki.folder / "trust" / "disallowed" / "intermediate.pem";
    // The file itself stays the same here: distrusting the intermediate certificate is enough to
    // turn its result, and removing the copy turns it back, so the store's content must take
    // effect without a new Initialize.
    std::filesystem::copy_file(pki.intermediate.certFile, disallowed);
    EXPECT_EQ(VerifyBinaryTrust(trusted), kInvalidChain);
    const std::size_t mark = LogMark();
    EXPECT_FALSE(bootguardUtil::IsTrusted(trusted, bootguardUtil::Binary));
    EXPECT_EQ(LastLogSince(mark), "bootguard Trust Verification: The certificate trust chain on file \"" +
                                      trusted.ToUTF8() + "\" is invalid");
    // The certificates are shared by the whole suite, so a copy left behind would spoil later
    // tests.
    std::filesystem::remove(disallowed);
    EXPECT_EQ(VerifyBinaryTrust(trusted), kTrusted);
}

// Each case damages one well-signed module, or keeps only its last part, and must end as
// kNotSigned, not as an invalid signature.
TEST_F(SignedBinaryTest, MalformedTrailersAreNotSigned) {
    const Pki& pki = TestPki();
    const std::string good =
        ReadFile(ZarnSDK::Util::ToFsPath(SignedModule(pki.signer, {&pki.intermediate}, "m.zqu").str()));
    const std::string magic = "~Module signature appended~\n";
    // The record starts 12 bytes before the closing text; its key id type is at offset 2 and its
    // length at offsets 8 to 11.
    const std::size_t record = good.size() - magic.size() - 12;
    const auto withLength = [&](std::uint32_t n) {
        std::string s = good;
        // Rewrites only the length, most significant byte first as VerifyBinaryTrust reads it.
        s[record + 8] = static_cast<char>(n >> 24);
        s[record + 9] = static_cast<char>(n >> 16);
        s[record + 10] = static_cast<char>(n >> 8);
        s[record + 11] = static_cast<char>(n);
        return s;
    };
    std::string wrongKind = good;
    wrongKind[record + 2] = 1;
    std::string notElf = good;
    notElf[0] = 'X';
    // The two cases without content are 28 and 40 bytes long and fail the minimum size. "length
    // one more" passes the bounds, but the message then starts one byte early, on the last byte of
    // the ELF file, and must fail to parse.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"magic alone", magic},
        {"length 0", withLength(0)},
        {"length past the file", withLength(static_cast<std::uint32_t>(good.size()))},
        {"length one more",
         withLength(static_cast<std::uint32_t>(good.size() - elf_.size() - magic.size() - 12 + 1))},
        {"key id type not a signed-data message", wrongKind},
        {"not an ELF file", notElf},
        {"empty", ""},
        {"record and magic only", good.substr(record)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(VerifyBinaryTrust(Write(bytes, "bad.zqu")), kNotSigned);
    }
}

} // namespace
} // namespace bootguard::testing
