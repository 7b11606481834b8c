#include "platform/zkernel/core.h"
#include "platform/zkernel/prompts.h"
#include "platform/zresources/resources.h"
#include "services/vorthshim/module_resources.h"
#include "services/vorthshim/tests/program_folder.h"
#include "services/vorthshim/vorth.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

using nlohmann::json;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using vorthshim::EngineInfo;
using vorthshim::Vorth;
using ZarnSDK::PromptService;

struct Box {
    std::string caption, text;
    UINT style;
};

// The folder member is constructed before SetUp runs, so the host already looks there when the
// library is copied in.
class Engines : public ::testing::Test {
protected:
    void SetUp() override {
        // These two host texts come back in the call "getenginemanager Zarn | 2025.1 | en-US",
        // which shows that the wrapper introduces itself with the host's own name and version.
        ZarnSDK::ResourceManager::RegisterStrings(nullptr, {{8700, u"Zarn"}, {8702, u"2025.1"}});
        PromptService::Get().Reset();
        GetCOREInterface()->Log()->Clear();
        GetCOREInterface()->SetQuietMode(FALSE);
        program_.Install();
    }
    // Quiet mode belongs to the host object that the tests share, so it is switched off even when
    // a test stops early at a failed assertion.
    void TearDown() override { GetCOREInterface()->SetQuietMode(FALSE); }

    static EngineInfo Ask(bool silent = false, const WStr& displayName = u"Vorth Render") {
        return Vorth::GetInteropInstall(u"vorth-render", u"Baking", silent, displayName);
    }
    static std::vector<Box> Boxes() {
        std::vector<Box> boxes;
        for (const auto& p : PromptService::Get().History())
            if (p.kind == PromptService::Kind::Message)
                boxes.push_back({p.caption.ToUTF8(), p.text.ToUTF8(), p.style});
        return boxes;
    }
    // What the wrapper logged itself (the prompt service logs every box too, under a title).
    static std::vector<std::string> Logged() {
        std::vector<std::string> lines;
        for (const auto& e : GetCOREInterface()->Log()->Entries())
            if (e.type == SYSLOG_INFO && e.title.isNull())
                lines.push_back(e.text.ToUTF8());
        return lines;
    }
    // These are the default values of EngineInfo, which the caller gets when the library could not
    // be started or the engine could not be queried.
    static void ExpectNeutral(const EngineInfo& info) {
        EXPECT_EQ(info.type, 1);
        EXPECT_EQ(info.version, -1);
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.location.str(), u"");
    }
    vorthshim_test::ProgramFolder program_;
};

TEST_F(Engines, EachStatusAsTheFeatureSeesIt) {
    struct Case {
        int status;
        bool silent;
        int resultStatus;
        const char* location;
        size_t boxes;
    };
    // Status 3 comes back as 4 because the installation was requested during the call, and that
    // first request shows no box. An engine that already reports 4 gets the information box,
    // unless the caller is silent. The state gives a location in every case, yet only status 2 may
    // hand it on. Values without a meaning here, such as 7, pass through unchanged.
    const Case cases[] = {
        {2, false, 2, "/opt/engines/vr", 0},
        {3, false, 4, "", 0},
        {4, false, 4, "", 1},
        {4, true, 4, "", 0},
        {1, false, 1, "", 0},
        {7, false, 7, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status) + (c.silent ? ", silent" : ""));
        PromptService::Get().Reset();
        program_.ClearCalls();
        program_.WriteState({{"engine",
                              {{"handle", 33},
                               {"type", 5},
                               {"version", 12},
                               {"status", c.status},
                               {"location", "/opt/engines/vr"}}}});
        const EngineInfo info = Ask(c.silent);
        EXPECT_EQ(info.type, 5);
        EXPECT_EQ(info.version, 12);
        EXPECT_EQ(info.status, c.resultStatus);
        EXPECT_EQ(info.location.ToUTF8(), c.location);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes[0].caption, "Baking: Engine Installation");
            EXPECT_EQ(boxes[0].text,
                      "The installation of Vorth Render has been requested. It goes on in the background.");
            EXPECT_EQ(boxes[0].style, MB_ICONINFORMATION | MB_OK);
        }
        // In the recorded calls 17 is the manager, 33 the engine information and 44 the engine
        // constructed for installing. Type 5 and version 12 of the queried engine must reappear in
        // the construct call.
        const auto calls = program_.Calls();
        EXPECT_THAT(calls, Contains("getenginemanager Zarn | 2025.1 | en-US"));
        EXPECT_THAT(calls, Contains("enginemanager_queryrequiredengine 17 vorth-render"));
        if (c.status == 3) {
            EXPECT_THAT(calls, Contains("enginemanager_constructrequiredengine 17 5 12"));
            EXPECT_THAT(calls, Contains("enginemanager_installengine 17 44 Vorth Render"));
        } else {
            EXPECT_THAT(calls, Not(Contains(HasSubstr("installengine"))));
        }
        // The library is loaded for this one call and does not stay loaded after it.
        EXPECT_EQ(calls.front(), "load");
        EXPECT_EQ(calls.back(), "unload");
    }
}

// Pins the order of lifetimes: the engine information goes before the installation starts, the
// constructed engine before the manager, and the manager before the library is unloaded. A release
// after the unload would call into code that is gone. The second ask repeats the whole sequence
// with a load of its own.
TEST_F(Engines, OneLoadPerCallWithEveryObjectReleasedBeforeIt) {
    program_.WriteState({{"engine", {{"handle", 33}, {"type", 1}, {"version", 1}, {"status", 3}}}});
    Ask();
    Ask(false, u""); // the default display name: resource 108 with the feature
    std::vector<std::string> lifecycle;
    // Searching backwards from position 0 can match only at the start, so this keeps the calls
    // that begin with these names and drops the queries in between.
    for (const auto& call : program_.Calls())
        if (call == "load" || call == "unload" || call.rfind("releaseinstance", 0) == 0 ||
            call.rfind("enginemanager_installengine", 0) == 0)
            lifecycle.push_back(call);
    EXPECT_THAT(lifecycle,
                ElementsAre("load", "releaseinstance 33", "enginemanager_installengine 17 44 Vorth Render",
                            "releaseinstance 44", "releaseinstance 17", "unload", "load",
                            "releaseinstance 33", "enginemanager_installengine 17 44 Baking Engine",
                            "releaseinstance 44", "releaseinstance 17", "unload"));
}

TEST_F(Engines, VersionsOfTheLibrary) {
    // The accepted versions share major number 1 and have a minor number of at least 2: 1.5.3
    // passes, while 1.1.9 is too old and 2.0.0 has another major number.
    const std::pair<std::vector<int>, bool> cases[] = {
        {{1, 2, 0}, true}, {{1, 5, 3}, true}, {{1, 1, 9}, false}, {{2, 0, 0}, false}, {{0, 9, 0}, false},
    };
    for (const auto& [version, accepted] : cases) {
        SCOPED_TRACE(std::to_string(version[0]) + "." + std::to_string(version[1]));
        PromptService::Get().Reset();
        program_.WriteState({{"version", version}});
        const EngineInfo info = Ask();
        EXPECT_EQ(info.status, accepted ? 2 : 1);
        if (accepted) {
            EXPECT_THAT(Boxes(), IsEmpty());
        } else {
            ExpectNeutral(info);
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].text, "Vorth Render could not be installed (error 8).");
        }
    }
}

TEST_F(Engines, EachCodeHasItsText) {
    const std::pair<int, const char*> cases[] = {
        {82, "Vorth Render could not be installed: the download failed (error 82)."},
        {85, "Vorth Render could not be installed: there is not enough disk space (error 85)."},
        {89, "The engine management service is not available (error 89)."},
        {87, "Vorth Render could not be installed: the installation was refused (error 87)."},
        {92, "Vorth Render could not be installed: the installation was refused (error 92)."},
        {93, "Vorth Render could not be installed: the installation was refused (error 93)."},
        {16, "Vorth Render could not be installed: the request timed out (error 16)."},
        {41, "The engine vorth-render is not known (error 41)."},
        {123, "The engine vorth-render is not supported on this system (error 123)."},
        {124, "The engine vorth-render is already being installed (error 124)."},
        {-5, "Vorth Render could not be installed (error -5)."},
    };
    // Each pass clears the boxes and the log, because exactly one box and one log line are
    // expected, both with the same text.
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        PromptService::Get().Reset();
        GetCOREInterface()->Log()->Clear();
        program_.WriteState({{"fail", {{"enginemanager_queryrequiredengine", code}}}, {"lastError", "busy"}});
        ExpectNeutral(Ask());
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Baking: Engine Error");
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].style, MB_ICONERROR | MB_OK);
        EXPECT_THAT(Logged(), ElementsAre(text));
    }
    // The installation refused: the queried engine comes back still installable.
    PromptService::Get().Reset();
    program_.WriteState({{"engine", {{"handle", 33}, {"type", 2}, {"version", 3}, {"status", 3}}},
                         {"fail", {{"enginemanager_installengine", 85}}}});
    // Unlike a failed query, a failed installation does not wipe the result: type 2 and status 3
    // stay, so the caller can still see what is required and may ask again.
    const EngineInfo refused = Ask();
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.type, 2);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_THAT(Boxes()[0].text, HasSubstr("error 85"));
}

TEST_F(Engines, MissingTextsFallBackToTheirNamesAndCode) {
    // The module's handle is found from the address of one of its own functions, so that only its
    // texts are removed and the host's stay.
    const HINSTANCE module = ZarnSDK::ModuleHandleOf(reinterpret_cast<const void*>(&vorthshim::ModuleText));
    ZarnSDK::ResourceManager::UnregisterStrings(module);
    program_.WriteState({{"fail", {{"enginemanager_queryrequiredengine", 41}}}});
    Ask(false, u"");
    program_.WriteState({{"fail", {{"enginemanager_queryrequiredengine", 89}}}});
    Ask();
    program_.WriteState({{"engine", {{"handle", 33}, {"type", 2}, {"version", 3}, {"status", 4}}}});
    Ask();
    // The history is not reset between the three asks, so the boxes stand in the order of the
    // asks. Without formats, code 41 still names the engine, code 89 gives just the number, and
    // the information box shrinks to the display name.
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "Baking");
    EXPECT_EQ(boxes[0].text, "vorth-render: engine error 41");
    EXPECT_EQ(boxes[1].text, "Engine error 89");
    EXPECT_EQ(boxes[2].caption, "Baking");
    EXPECT_EQ(boxes[2].text, "Vorth Render");
}

TEST_F(Engines, SilentAndQuietShowNoBoxes) {
    std::filesystem::remove(program_.Library());
    // Silence suppresses the box but not the log line: with the library removed, error 6 must
    // still be logged.
    ExpectNeutral(Ask(true));
    EXPECT_THAT(Boxes(), IsEmpty());
    EXPECT_THAT(Logged(), ElementsAre("Vorth Render could not be installed (error 6)."));

    GetCOREInterface()->Log()->Clear();
    ExpectNeutral(Ask(false));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Vorth Render could not be installed (error 6).");

    // A quiet host: the log only, and no installation asked for (code -1).
    PromptService::Get().Reset();
    GetCOREInterface()->Log()->Clear();
    program_.Install();
    program_.ClearCalls();
    program_.WriteState({{"engine", {{"handle", 33}, {"type", 2}, {"version", 3}, {"status", 3}}}});
    GetCOREInterface()->SetQuietMode(TRUE);
    // In a quiet host an installable engine keeps status 3, since the request is turned down with
    // -1 before an engine is constructed.
    EXPECT_EQ(Ask().status, 3);
    program_.WriteState({{"engine", {{"handle", 33}, {"type", 2}, {"version", 3}, {"status", 4}}}});
    // Here the information text goes to the log in place of the box, which gives the second of the
    // two lines expected below.
    EXPECT_EQ(Ask().status, 4);
    EXPECT_THAT(Boxes(), IsEmpty());
    EXPECT_THAT(
        Logged(),
        ElementsAre("Vorth Render could not be installed (error -1).",
                    "The installation of Vorth Render has been requested. It goes on in the background."));
    EXPECT_THAT(program_.Calls(), Not(Contains(HasSubstr("constructrequiredengine"))));
}

TEST_F(Engines, LibrariesThatAreNotFitToLoad) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each one damages
        // the freshly installed library or its folder in one way.
        void (*spoil)(const vorthshim_test::ProgramFolder&);
        int code;
    };
    const Case cases[] = {
        {"absent", [](const vorthshim_test::ProgramFolder& p) { std::filesystem::remove(p.Library()); }, 6},
        {"not a shared object",
         [](const vorthshim_test::ProgramFolder& p) {
             std::ofstream(p.Library(), std::ios::trunc) << "MZ\x90";
         },
         6},
        {"empty", [](const vorthshim_test::ProgramFolder& p) { std::ofstream(p.Library(), std::ios::trunc); },
         6},
        {"writable by others",
         [](const vorthshim_test::ProgramFolder& p) { ::chmod(p.Library().c_str(), 0777); }, 6},
        {"in a folder writable by others",
         [](const vorthshim_test::ProgramFolder& p) { ::chmod(p.Folder().c_str(), 0777); }, 6},
        {"short of an entry point",
         [](const vorthshim_test::ProgramFolder& p) {
             // Install changes the folder's files and is not const. The cast is well defined
             // because the object handed in by the loop is not const itself.
             const_cast<vorthshim_test::ProgramFolder&>(p).Install("krvl_vorth_sdk_short");
         },
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Making this folder points the host at it in place of the fixture's, so the damage of one
        // case cannot reach the next.
        vorthshim_test::ProgramFolder program;
        program.Install();
        c.spoil(program);
        PromptService::Get().Reset();
        ExpectNeutral(Ask());
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text,
                  "Vorth Render could not be installed (error " + std::to_string(c.code) + ").");
        // A missing entry point shows only once the library is loaded, so this failure has to
        // unload it again.
        if (c.code == 7) {
            EXPECT_THAT(program.Calls(), ElementsAre("load", "unload")); // released again
        }
    }
}

TEST_F(Engines, ObjectsThatDoNotCome) {
    // A handle of 0 counts as a failure even though no call returned an error code; each of the
    // three objects is withheld in turn and must lead to error 2.
    const std::pair<json, const char*> cases[] = {
        {{{"manager", 0}}, "no manager"},
        {{{"engine", {{"handle", 0}}}}, "no engine information"},
        {{{"engine", {{"handle", 33}, {"status", 3}}}, {"constructed", 0}}, "no engine to install"},
    };
    for (const auto& [state, name] : cases) {
        SCOPED_TRACE(name);
        PromptService::Get().Reset();
        program_.WriteState(state);
        // The result is left unchecked because it differs: the first two cases give the neutral
        // values, the third keeps the queried engine.
        Ask();
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_THAT(Boxes()[0].text, HasSubstr("(error 2)"));
    }
}

} // namespace
