// HVX_TRACE_OPTIONS is read once per process, so every case runs in a child process of its own.

#include "halvex/tests/testSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>

using namespace halvex_test;

namespace {

// The levels the link and application layers register when the library loads.
const std::vector<std::string> kLoadTimeRegistrations = {
    "register:AppDir:hub/src/app/src/appDir",
    "register:AppLink:hub/src/app/src/appLink",
    "register:AppLinkServer:hub/src/app/src/appLinkServer",
    "register:AppProcess:hub/src/app/src/appProcess",
};

struct ProbeReport {
    std::set<std::string> enabled;
    std::set<std::string> levels;
    std::string options;
    std::string err;
};

ProbeReport probe(const char* options, const std::vector<std::string>& steps = {}) {
    std::vector<std::string> argv = {HALVEX_TRACE_PROBE};
    argv.insert(argv.end(), kLoadTimeRegistrations.begin(), kLoadTimeRegistrations.end());
    argv.insert(argv.end(), steps.begin(), steps.end());
    argv.push_back("levels");
    argv.push_back("options");
    std::map<std::string, std::string> env;
    if (options)
        env["HVX_TRACE_OPTIONS"] = options;
    const ChildResult child = runChild(argv, env);
    EXPECT_EQ(child.exitCode, 0) << child.err;
    ProbeReport report;
    report.err = child.err;
    for (const std::string& line : splitLines(child.out)) {
        if (line.rfind("enabled ", 0) == 0)
            report.enabled.insert(line.substr(8));
        else if (line.rfind("level ", 0) == 0)
            report.levels.insert(line.substr(6, line.rfind(' ') - 6));
        else if (line.rfind("on=", 0) == 0)
            report.options = line;
    }
    return report;
}

std::set<std::string> namesOf(const std::string& commaList) {
    std::set<std::string> names;
    std::istringstream in(commaList);
    for (std::string name; std::getline(in, name, ',');)
        names.insert(name);
    return names;
}

const char* const kDefaultOptions =
    "on=1 line=0 pid=0 tid=0 time=0 fndirs=0 fnwidth=20 printlevels=0 writeprotect=0";
const char* const kEveryLevel = "AppDir,AppLink,AppProcess,HalvexApi,HvxXmlApi,Late,LgLog,Main,MtEventQueue";

struct OptionsCase {
    const char* options;      // null: the variable is unset
    const char* enabled;      // comma list of the levels that trace
    const char* optionValues; // a part of the option report, or "" for any
    const char* err;
};

void PrintTo(const OptionsCase& c, std::ostream* out) {
    *out << (c.options ? c.options : "unset");
}

class TraceOptionsCases : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(TraceOptionsCases, SwitchLevelsAndFields) {
    const OptionsCase& c = GetParam();
    // "Late" registers after the options were read, as a client's level does.
    const ProbeReport report = probe(c.options, {"register:Late:late"});
    EXPECT_EQ(report.enabled, namesOf(c.enabled));
    EXPECT_NE(report.options.find(c.optionValues), std::string::npos) << report.options;
    EXPECT_EQ(report.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Options, TraceOptionsCases,
    ::testing::Values(
        OptionsCase{nullptr, "Main", kDefaultOptions, ""}, OptionsCase{"", "Main", kDefaultOptions, ""},
        // Seven characters name a level: both files of the link code share the one the option made.
        OptionsCase{"show=AppLinkServer", "AppLinkServer,Main", "", ""},
        OptionsCase{"show=AppLinkX", "AppLinkX,Main", "", ""}, OptionsCase{"show=all", kEveryLevel, "", ""},
        OptionsCase{"show=all,hide=Main",
                    "AppDir,AppLink,AppProcess,HalvexApi,HvxXmlApi,Late,LgLog,MtEventQueue", "", ""},
        OptionsCase{"hide=all,show=Main", "Main", "", ""},
        OptionsCase{"show=all,reset", "Main", kDefaultOptions, ""},
        // A level named before its file registers keeps the switch.
        OptionsCase{"show=AppProcess", "AppProcess,Main", "", ""}, OptionsCase{"off", "", "on=0", ""},
        OptionsCase{"off,on", "Main", "on=1", ""}, OptionsCase{"writeprotect,off", "Main", "on=1", ""},
        OptionsCase{"off,writeprotect,reset,on", "", "on=0", ""},
        OptionsCase{"writeprotect,printlevels,letleak", "Main", "printlevels=1 writeprotect=1", ""},
        OptionsCase{"pid,tid,time,line", "Main", "line=1 pid=1 tid=1 time=1", ""},
        OptionsCase{"pid,nopid,tid,notid,time,notime,line,noline", "Main", "line=0 pid=0 tid=0 time=0", ""},
        OptionsCase{"fnwidth=-5,fndirs=-1", "Main", "fndirs=0 fnwidth=20", ""},
        OptionsCase{"fndirs=2,fndirs,fnwidth= 7x", "Main", "fndirs=2 fnwidth=7", ""},
        OptionsCase{"fndirs=abc,fnwidth=999999999999", "Main", "fndirs=0 fnwidth=4096", ""},
        OptionsCase{"printle", "Main", "printlevels=1", ""},
        OptionsCase{"printlevelsX", "Main", "printlevels=1", ""},
        OptionsCase{"foo=bar", "Main", kDefaultOptions, "Unknown token \"foo\" in trace options.\n"},
        OptionsCase{",show=Main", "Main", "", "Unknown token \"\" in trace options.\n"},
        OptionsCase{"show=Main,", "Main", "", ""}, OptionsCase{"showpath=appLink", "AppLink,Main", "", ""},
        // The second file of the link level matches both patterns; hidepath is tested last.
        OptionsCase{"showpath=appLink,hidepath=Server", "Main", "", ""},
        // An empty pattern occurs in every path.
        OptionsCase{"showpath=", kEveryLevel, "", ""}, OptionsCase{"show=", ",Main", "", ""}),
    [](const auto& info) {
        std::string name = std::to_string(info.index) + "_";
        for (const char* c = info.param.options ? info.param.options : "unset"; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(TraceOptions, ShowAndHideOfALevelRespectWriteProtection) {
    EXPECT_EQ(probe("", {"showlevel:LgLog", "hidelevel:Main"}).enabled, namesOf("LgLog"));
    EXPECT_EQ(probe("writeprotect", {"showlevel:LgLog", "hidelevel:Main"}).enabled, namesOf("Main"));
}

TEST(TraceOptions, UnsetVariableLeavesTheLibraryLevelsRegisteredAndOnlyMainOn) {
    const ProbeReport report = probe(nullptr);
    EXPECT_EQ(report.levels,
              namesOf("AppDir,AppLink,AppProcess,HalvexApi,HvxXmlApi,LgLog,Main,MtEventQueue"));
    EXPECT_EQ(report.enabled, namesOf("Main"));
}

} // namespace
