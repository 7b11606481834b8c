// The host's start-up trust, through zarnhost: a start-up folder holding a signed and a tampered
// script, and plug-in folders under --signed-plugins.

#include "scripting/bootguard/tests/test_pki.h"
#include "scripting/bootguard/tests/trust_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace {

using namespace bootguard::testing;

// A status of -1 means the shell could not be started or the command did not exit normally, so
// expecting 0 or 1 also catches a crash.
struct HostRun {
    int status = -1;
    std::string output;
};

// Runs the host through the shell and gathers its standard output and error as one text. The roots
// are quoted here, but the arguments are pasted in as they stand, so a caller quotes its own
// paths.
HostRun RunHost(const std::filesystem::path& root, const std::string& arguments) {
    // The machine's trust store lies apart from the host root, as on a real machine.
    const std::string command = "ZARN_HOST_ROOT='" + root.string() + "' ZARN_MACHINE_ROOT='" +
                                (root / "machine").string() + "' QT_QPA_PLATFORM=offscreen '" ZARNHOST "' " +
                                arguments + " 2>&1";
    HostRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    // Reading to the end before pclose lets the host finish writing; closing earlier could break
    // its pipe and change its exit status.
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        run.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Whatever a test is about, a sanitizer report in the output fails it, even when the exit
    // status is the expected one.
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
    return run;
}

class StartupTrustTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Pki& pki = TestPki();
        root_ = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root_ / "machine" / "trust" / "roots");
        // Just the root certificate goes into the machine's store, so a signature has to bring the
        // intermediate along for its chain to reach the root.
        std::filesystem::copy_file(pki.root.certFile, root_ / "machine" / "trust" / "roots" / "root.pem");
        std::filesystem::create_directories(root_ / "noplugins");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    // Signs exactly the bytes of content and appends the signature as lines behind the script
    // comment mark "--", so the result still runs as a script.
    std::string SignedScript(const std::string& content) {
        const Pki& pki = TestPki();
        SignOptions options;
        options.extraCerts = {&pki.intermediate};
        return content + SignatureBlock(SignDetached(content, pki.signer, options), "--");
    }
    std::filesystem::path root_;
};

TEST_F(StartupTrustTest, OnlyTheSignedStartupScriptRuns) {
    const auto startup = root_ / "startup";
    std::filesystem::create_directories(startup);
    WriteFile(startup / "a_signed.zs", SignedScript("print \"signed start-up script ran\""));
    std::string tampered = SignedScript("print \"second start-up script ran\"");
    // The change comes after signing and keeps the length, six characters for six, so the
    // signature block is intact but no longer matches the text. The first "second" lies in the
    // script, which precedes the block.
    tampered.replace(tampered.find("second"), 6, "evil!!");
    WriteFile(startup / "b_tampered.zs", tampered);
    WriteFile(startup / "c_unsigned.zs", "print \"unsigned start-up script ran\"");

    const HostRun run = RunHost(root_, "--plugins '" + (root_ / "noplugins").string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    // "signed start-up script ran" is also the tail of the unsigned script's message, so the match
    // must start a line. The newline put in front lets the first line of the output count too.
    EXPECT_NE(("\n" + run.output).find("\nsigned start-up script ran\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("evil!! start-up script ran"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("unsigned start-up script ran"), std::string::npos) << run.output;
    EXPECT_NE(
        run.output.find("The signature on file \"" + (startup / "b_tampered.zs").string() + "\" is invalid"),
        std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("The file \"" + (startup / "c_unsigned.zs").string() + "\" is not signed"),
              std::string::npos)
        << run.output;
}

TEST_F(StartupTrustTest, SignedPluginsLoadsOnlyTrustedModules) {
    if (std::string(SIGN_FILE).empty())
        GTEST_SKIP() << "the kernel's sign-file tool is not installed (scripts/setup installs it)";
    const Pki& pki = TestPki();
    const auto plugins = root_ / "plugins";
    std::filesystem::create_directories(plugins);
    // Both files are copies of one module, so whatever differs between them in the runs below
    // comes from the signature.
    std::filesystem::copy_file(GOOD_MODULE, plugins / "signed.zqu");
    std::filesystem::copy_file(GOOD_MODULE, plugins / "unsigned.zqu");
    SignOptions options;
    options.extraCerts = {&pki.intermediate};
    WriteFile(root_ / "module.p7s", SignDetached(ReadFile(plugins / "signed.zqu"), pki.signer, options));
    // With -s, sign-file attaches the ready-made signature instead of signing with a key, and with
    // no destination named it rewrites signed.zqu in place.
    const std::string sign = std::string(SIGN_FILE) + " -s '" + (root_ / "module.p7s").string() +
                             "' sha256 '" + pki.signer.certFile.string() + "' '" +
                             (plugins / "signed.zqu").string() + "'";
    ASSERT_EQ(std::system(sign.c_str()), 0);

    const HostRun run = RunHost(root_, "--signed-plugins --plugins '" + plugins.string() + "'");
    EXPECT_EQ(run.status, 1) << run.output; // a module was not loaded
    EXPECT_NE(run.output.find("1 plug-in modules loaded, 1 not loaded"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("unsigned.zqu not loaded: not signed by a publisher this machine trusts"),
              std::string::npos)
        << run.output;
    // The same folder without the option loads both modules, which shows that the refusal above
    // came from the option and not from a broken file.
    const HostRun unchecked = RunHost(root_, "--plugins '" + plugins.string() + "'");
    EXPECT_NE(unchecked.output.find("2 plug-in modules loaded, 0 not loaded"), std::string::npos)
        << unchecked.output;
}

} // namespace
