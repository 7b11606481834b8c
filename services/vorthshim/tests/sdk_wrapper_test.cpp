#include "services/vorthshim/krvl_vorth_sdk_wrapper.h"
#include "services/vorthshim/tests/program_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using KrvlVorthSDK::CEngineInformation;
using KrvlVorthSDK::CWrapper;
using KrvlVorthSDK::EKrvlVorthSDKException;
using nlohmann::json;
using ::testing::Contains;
using ::testing::Not;

TEST(SdkWrapper, TextsOfHostileSizesAreCutNeverOverrun) {
    vorthshim_test::ProgramFolder program;
    program.Install();
    struct Case {
        const char* name;
        json sizes;
        bool terminated;
        const char* read;
    };
    // The two sizes are what the library reports to the size query and then to the call that fills
    // the buffer. The location has 15 characters, so {4, 100000} without a terminator must stop at
    // "/opt": the larger second size may not stretch the read past the buffer.
    const Case cases[] = {
        {"as reported", json::array(), true, "/opt/engines/vr"},
        {"no terminator, the size without it", {15, 15}, false, "/opt/engines/vr"},
        {"no terminator, a smaller size", {4, 4}, false, "/opt"},
        {"a size that grows between the calls", {4, 100000}, false, "/opt"},
        {"a size that shrinks between the calls", {100, 2}, true, "/opt/engines/vr"},
        {"four gigabytes", {0xFFFFFFFFu, 0xFFFFFFFFu}, false, "/opt/engines/vr"},
        {"nothing", {0, 0}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program.ClearCalls();
        program.WriteState({{"engine", {{"handle", 33}, {"location", "/opt/engines/vr"}}},
                            {"locationSizes", c.sizes},
                            {"terminated", c.terminated}});
        CWrapper wrapper(program.Library());
        const CEngineInformation info(&wrapper, 33);
        EXPECT_EQ(info.QueryLocation(), c.read);
        // A reported size of 0xFFFFFFFF must not become an allocation of that size; the request is
        // held to 65536.
        if (c.sizes == json{0xFFFFFFFFu, 0xFFFFFFFFu}) {
            EXPECT_THAT(program.Calls(), Contains("engineinformation_querylocation 33 65536 buffer"));
        }
        // A size of zero ends the query early, so no fill call with an empty buffer may be
        // recorded.
        if (std::string(c.read).empty()) {
            EXPECT_THAT(program.Calls(), Not(Contains("engineinformation_querylocation 33 0 buffer")));
        }
    }
}

TEST(SdkWrapper, ErrorsCarryTheLastErrorOfTheirObject) {
    vorthshim_test::ProgramFolder program;
    program.Install();
    const auto thrown = [&](const json& state) {
        program.WriteState(state);
        CWrapper wrapper(program.Library());
        const CEngineInformation info(&wrapper, 33);
        try {
            info.QueryType();
        } catch (const EKrvlVorthSDKException& e) {
            return std::to_string(e.code) + ": " + e.what();
        }
        return std::string("nothing thrown");
    };
    const json failing = {{"fail", {{"engineinformation_querytype", -41}}}, {"lastError", "engine busy"}};
    EXPECT_EQ(thrown(failing), "-41: KrvlVorthSDK Error -41 (engine busy)");
    json cut = failing;
    // Six characters of "engine busy" without a terminator leave "engine".
    cut["lastErrorSizes"] = {6, 6};
    cut["terminated"] = false;
    EXPECT_EQ(thrown(cut), "-41: KrvlVorthSDK Error -41 (engine)");
    json huge = failing;
    huge["lastErrorSizes"] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_EQ(thrown(huge), "-41: KrvlVorthSDK Error -41 (engine busy)");
    // When fetching the last error fails as well, the original code -41 survives and only the text
    // in brackets is empty.
    json unavailable = failing;
    unavailable["fail"]["getlasterror"] = 3;
    EXPECT_EQ(thrown(unavailable), "-41: KrvlVorthSDK Error -41 ()");
    EXPECT_EQ(thrown(json::object()), "nothing thrown");
}

} // namespace
