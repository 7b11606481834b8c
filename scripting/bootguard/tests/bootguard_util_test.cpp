// The library's entry points: which check a path gets, and what each refusal logs.

#include "scripting/bootguard/bootguard_util.h"
#include "scripting/bootguard/tests/trust_fixture.h"

#include <gtest/gtest.h>

namespace bootguard::testing {
namespace {

// Pins down how a path picks its check. Matching is case-sensitive, so "startup.ZS" is Binary
// while "startup.zs" is Script. A resource counts as ScriptResource only when a script extension
// stands before ".res". Dots in folder names do not count, and neither does a name that is nothing
// but an extension, such as ".zs". Whatever matches no rule is Binary.
TEST(TrustedFileTypeTest, ExtensionChoosesTheCheck) {
    using namespace bootguardUtil;
    const std::vector<std::pair<const char16_t*, TrustedFileType>> cases = {
        {u"/s/startup.zs", Script},
        {u"/s/startup.zrs", Script},
        {u"/s/startup.zcr", Script},
        {u"/s/startup.ZS", Binary},
        {u"/s/menu.zcr.res", ScriptResource},
        {u"/s/menu.zs.res", ScriptResource},
        {u"/s/menu.zrs.res", ScriptResource},
        {u"/s/menu.res", Binary},
        {u"/s/menu.txt.res", Binary},
        {u"/s/dir.v2/startup", Binary},
        {u"/s/dir.zs/startup", Binary},
        {u"startup", Binary},
        {u".zs", Binary},
        {u"res/.res", Binary},
        {u"/s/a.zs.RES", Binary},
        {u"/s/module.zqu", Binary},
    };
    for (const auto& [path, type] : cases) {
        SCOPED_TRACE(WStr(path).ToUTF8());
        EXPECT_EQ(IsTrustedByExtension(WStr(path)), type);
    }
}

// Between them the four names lead Auto to the binary, script and script resource checks, and each
// must refuse the unsigned text with the same message.
TEST(IsTrustedTest, EachKindLogsItsRefusal) {
    TestPki();
    ASSERT_TRUE(bootguardUtil::Initialize(u"tests"));
    const auto folder = FreshFolder("kinds");
    const std::string text = "print 1";
    for (const char* name : {"startup.ZS", "dir.v2", "startup.zs", "menu.zcr.res"}) {
        std::filesystem::path file = folder / name;
        // This entry becomes a folder with a file "startup" in it, so the path has a dot but the
        // file has no extension.
        if (std::string(name) == "dir.v2") {
            std::filesystem::create_directories(file);
            file /= "startup";
        }
        WriteFile(file, text);
        const WStr path = WStr::FromUTF8(file.string());
        for (const auto type : {bootguardUtil::Auto, static_cast<bootguardUtil::TrustedFileType>(4)}) {
            SCOPED_TRACE(file.string() + " type " + std::to_string(type));
            // The mark is taken before the call, so messages from earlier rounds cannot satisfy
            // the expectations.
            const std::size_t mark = LogMark();
            EXPECT_FALSE(bootguardUtil::IsTrusted(path, type));
            EXPECT_EQ(LastLogSince(mark),
                      "bootguard Trust Verification: The file \"" + file.string() + "\" is not signed");
            EXPECT_FALSE(bootguardUtil::IsTrustedOrLocalBuild(path, type));
            EXPECT_EQ(LastLogSince(mark),
                      "bootguard Trust Verification: The file \"" + file.string() + "\" is not signed");
        }
    }
    const std::size_t mark = LogMark();
    // A path that names a folder is reported as not existing, although the folder was created
    // above.
    EXPECT_FALSE(bootguardUtil::IsTrusted(WStr::FromUTF8((folder / "dir.v2").string()), bootguardUtil::Auto));
    EXPECT_EQ(LastLogSince(mark), "bootguard Trust Verification: The file \"" + (folder / "dir.v2").string() +
                                      "\" does not exist");
}

} // namespace
} // namespace bootguard::testing
