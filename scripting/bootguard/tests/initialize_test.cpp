// Before and after the library is initialised, in one process of its own.

#include "scripting/bootguard/bootguard_util.h"
#include "scripting/bootguard/tests/trust_fixture.h"

#include <gtest/gtest.h>

namespace bootguard::testing {
namespace {

// The order of the steps is the test: the first checks must run before any successful Initialize
// in this process, because that state outlasts a single call.
TEST(InitializeTest, ChecksWaitForInitializeWhichSucceedsOnce) {
    const auto folder = FreshFolder("initialize");
    WriteFile(folder / "startup.zs", "print 1");
    const WStr present = WStr::FromUTF8((folder / "startup.zs").string());
    const WStr missing = WStr::FromUTF8((folder / "missing.zs").string());
    const std::string title = "bootguard Trust Verification: ";

    std::size_t mark = LogMark();
    // A missing file is reported as such even before initialisation; only a file that exists gets
    // as far as the initialisation message.
    EXPECT_FALSE(bootguardUtil::IsTrusted(missing, bootguardUtil::Auto));
    EXPECT_EQ(LastLogSince(mark), title + "The file \"" + missing.ToUTF8() + "\" does not exist");
    mark = LogMark();
    EXPECT_FALSE(bootguardUtil::IsTrusted(present, bootguardUtil::Auto));
    EXPECT_EQ(LastLogSince(mark), title + "!KvSecLib::isInitialized()");

    mark = LogMark();
    // A null name fails while the library is uninitialised, yet the same call succeeds silently
    // once an earlier one has worked.
    EXPECT_FALSE(bootguardUtil::Initialize(nullptr));
    EXPECT_EQ(LastLogSince(mark), title + "Unable to initialize the security library");
    EXPECT_TRUE(bootguardUtil::Initialize(u"host start-up"));
    mark = LogMark();
    EXPECT_TRUE(bootguardUtil::Initialize(nullptr));
    EXPECT_EQ(LastLogSince(mark), "");
    // The same file that was refused for lack of initialisation now reaches the signature check.
    EXPECT_FALSE(bootguardUtil::IsTrusted(present, bootguardUtil::Auto));
    EXPECT_EQ(LastLogSince(mark), title + "The file \"" + present.ToUTF8() + "\" is not signed");
}

} // namespace
} // namespace bootguard::testing
