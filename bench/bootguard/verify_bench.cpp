// VerifySignedScript of a 64 MiB signed script (its file in the page cache), against CMS_verify of the
// same signature over the same content held in memory, with the same roots: what the check adds to
// the cryptography is reading the file and its signature block.

#include "bench/ratio_reporter.h"
#include "platform/win/services/certstore.h"
#include "scripting/bootguard/signed_script.h"
#include "scripting/bootguard/tests/test_pki.h"

#include <openssl/cms.h>
#include <openssl/err.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using namespace bootguard::testing;

// Times two checks of one signature over a 64 MiB script. The fixture makes a root, an
// intermediate and a signing certificate, puts the root into a trust folder and points the trust
// store there. It signs the content once, keeps content and signature in memory for CMS_verify,
// and writes both into one file for VerifySignedScript. Both benchmarks therefore check the same
// bytes against the same root, and main bounds the ratio of their times.
struct Fixture {
    std::filesystem::path folder;
    Identity root, intermediate, signer;
    std::string content, der;
    WStr path;

    Fixture() {
        folder = FreshFolder("bench");
        root = MakeIdentity(folder, "Bench Root", CertKind::Ca, nullptr, -1, 3650);
        intermediate = MakeIdentity(folder, "Bench Intermediate", CertKind::Ca, &root, -1, 3650);
        signer = MakeIdentity(folder, "Bench Signer", CertKind::CodeSigning, &intermediate);
        std::filesystem::create_directories(folder / "trust" / "roots");
        std::filesystem::copy_file(root.certFile, folder / "trust" / "roots" / "root.pem");
        ZarnSDK::Win::SetTrustStoreFolder(folder / "trust");
        const std::string line = "x = x + 1 -- a line of a start-up script that goes on for a while\r\n";
        content.reserve(64u << 20);
        // Adds whole lines while another fits; the resize below fills the rest, less than one
        // line, with spaces to reach exactly 67,108,864 bytes.
        while (content.size() + line.size() <= (64u << 20))
            content += line;
        content.resize(64u << 20, ' ');
        SignOptions options;
        // The trust folder holds only the root, so the signature has to carry the intermediate
        // that links the signer to it.
        options.extraCerts = {&intermediate};
        der = SignDetached(content, signer, options);
        // The signature covers the content alone; its block is appended afterwards as lines marked
        // with "--", the marker the benchmark passes too.
        WriteFile(folder / "big.zs", content + SignatureBlock(der, "--"));
        path = WStr::FromUTF8((folder / "big.zs").string());
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_VerifySignedScript(benchmark::State& state) {
    Fixture& f = TheFixture();
    const bootguard::SignatureMarkers markers("--");
    for (auto _ : state) {
        // A refusal may return early, so any other verdict is reported as an error instead of
        // counting as a fast check.
        if (bootguard::VerifySignedScript(markers, f.path) != bootguard::kTrusted)
            state.SkipWithError("not trusted");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(f.content.size()));
}

void BM_CmsVerifyFromMemory(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        // d2i advances the pointer it is given, so each iteration starts from a fresh one.
        const auto* p = reinterpret_cast<const unsigned char*>(f.der.data());
        CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(f.der.size()));
        X509_STORE* store = X509_STORE_new();
        X509_STORE_load_file(store, (f.folder / "trust" / "roots" / "root.pem").c_str());
        // By default CMS_verify wants a chain fit for S/MIME signing, which a code-signing
        // certificate is not.
        X509_STORE_set_purpose(store, X509_PURPOSE_ANY);
        // A read-only view of the content, without a copy.
        BIO* content = BIO_new_mem_buf(f.content.data(), static_cast<int>(f.content.size()));
        // The signature is detached, so the content is passed separately. CMS_BINARY hashes it
        // byte for byte, without converting line ends.
        if (CMS_verify(cms, nullptr, store, content, nullptr, CMS_BINARY) != 1)
            state.SkipWithError("CMS_verify failed");
        BIO_free(content);
        X509_STORE_free(store);
        CMS_ContentInfo_free(cms);
        ERR_clear_error();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(f.content.size()));
}

BENCHMARK(BM_VerifySignedScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CmsVerifyFromMemory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_VerifySignedScript", "BM_CmsVerifyFromMemory", bench::AtMost(1.3)}});
}
