#include "services/setupbridge/installer_api_wrapper.h"
#include "services/setupbridge/tests/quillset_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

namespace {

using Korvell::Installer::InstallerAPIWrapperImpl;
using Korvell::Installer::InstallerReactor;
using nlohmann::json;
using setupbridge_test::ProgramFiles;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Writes down every event it gets, one line each.
class Recorder : public InstallerReactor {
public:
    std::vector<std::string> events;
    void OnStateChanged(std::uint32_t state) override { events.push_back("state " + std::to_string(state)); }
    void OnProgress(const std::string& text, const WStr& message, std::int32_t current,
                    std::int32_t total) override {
        // One event becomes one line, for example text "download", current 5 and total 9 end up as
        // "progress download <message> 5/9".
        events.push_back("progress " + text + " " + message.ToUTF8() + " " + std::to_string(current) + "/" +
                         std::to_string(total));
    }
    void OnFinished(bool succeeded, const WStr& message, const std::vector<WStr>& installed,
                    const std::vector<WStr>& failed) override {
        // The leading std::string makes the additions string concatenation. Each list item stands
        // in angle brackets so that an empty list, "[]", differs from a list holding one empty
        // string, "[<>]".
        std::string line =
            std::string("finished ") + (succeeded ? "true " : "false ") + message.ToUTF8() + " [";
        for (const auto& i : installed)
            line += "<" + i.ToUTF8() + ">";
        line += "] [";
        for (const auto& f : failed)
            line += "<" + f.ToUTF8() + ">";
        events.push_back(line + "]");
    }
    void OnCancelled() override { events.push_back("cancelled"); }
    void OnClosed() override { events.push_back("closed"); }
};

// Fails on one kind of event and records the others through Recorder, so a test can see both that
// the fault stays with this reactor and that it still gets later events.
class Throwing : public Recorder {
public:
    void OnStateChanged(std::uint32_t) override { throw std::runtime_error("a listener's fault"); }
};

class Wrapper : public ::testing::Test {
protected:
    // The four arguments come back in the recorded call as "Initialize {GUID} ZARN 2025 en-US",
    // which the tests compare.
    std::int32_t Start() { return wrapper_.Initialize("{GUID}", "ZARN", "2025", "en-US"); }
    // Declared before wrapper_, so it is destroyed after it: the folder and the state file are
    // still there while the wrapper shuts the library down.
    ProgramFiles programs_;
    InstallerAPIWrapperImpl wrapper_;
};

TEST_F(Wrapper, StartsTheServiceFromItsFolderAndShutsItDownInOrder) {
    programs_.Install();
    programs_.WriteState({{"log", json::array({json::array({"setup", "ready"})})}});
    std::vector<std::string> logged;
    // The sink is set before the start because the library hands over its log lines during it; the
    // pair "setup", "ready" from the state arrives as "setup: ready".
    wrapper_.SetLogSink([&](const std::string& c, const std::string& m) { logged.push_back(c + ": " + m); });
    std::string path;
    wrapper_.ResolveLibraryPath(path);
    EXPECT_EQ(path, programs_.Library().string());
    EXPECT_EQ(Start(), 0);
    EXPECT_TRUE(wrapper_.Available());
    EXPECT_TRUE(wrapper_.ReactorTableRegistered());
    EXPECT_THAT(logged, ElementsAre("setup: ready"));
    EXPECT_NE(wrapper_.GetEntryPoint("Launch"), nullptr);
    EXPECT_EQ(wrapper_.GetEntryPoint(""), nullptr);
    EXPECT_EQ(wrapper_.GetEntryPoint("NoSuchEntry"), nullptr);
    EXPECT_TRUE(wrapper_.Uninitialize());
    EXPECT_FALSE(wrapper_.Available());
    EXPECT_EQ(wrapper_.GetEntryPoint("Launch"), nullptr); // released
    // The reactor table goes in before Initialize, so events sent during the start find it. It
    // comes out after Uninitialize, when the service has been told to stop, and before the unload,
    // while the code it points to is still mapped.
    EXPECT_THAT(programs_.Calls(), ElementsAre("SetLogger", "AddReactor", "Initialize {GUID} ZARN 2025 en-US",
                                               "events sent", "Uninitialize", "RemoveReactor", "unload"));
    EXPECT_TRUE(wrapper_.Uninitialize()); // not started: nothing to do
}

TEST_F(Wrapper, LoadsOnlyAFileNoOtherUserCouldHaveChanged) {
    struct Case {
        const char* name;
        void (*spoil)(const ProgramFiles&);
        std::int32_t status;
    };
    // Each case spoils a freshly installed library in one way and names the status expected for
    // it. The lambdas capture nothing, which lets them convert to the plain function pointer in
    // Case.
    const Case cases[] = {
        {"absent", [](const ProgramFiles& p) { std::filesystem::remove(p.Library()); },
         Korvell::Installer::kStatusMissing},
        {"not a shared object",
         [](const ProgramFiles& p) { std::ofstream(p.Library(), std::ios::trunc) << "text"; },
         Korvell::Installer::kStatusNotLoadable},
        {"writable by others", [](const ProgramFiles& p) { ::chmod(p.Library().c_str(), 0757); },
         Korvell::Installer::kStatusUntrusted},
        {"in a folder writable by others",
         [](const ProgramFiles& p) { ::chmod(p.SetupFolder().c_str(), 0777); },
         Korvell::Installer::kStatusUntrusted},
        {"a link to a library elsewhere",
         [](const ProgramFiles& p) {
             // The library file keeps its own mode and the setup folder stays at 0755; only the
             // folder the link leads to is writable by others. The case therefore passes only if
             // the check follows the link and looks at the folders of the target.
             const auto open = p.Root() / "open";
             std::filesystem::create_directory(open);
             ::chmod(open.c_str(), 0777);
             std::filesystem::rename(p.Library(), open / "Quillset.so");
             std::filesystem::create_symlink(open / "Quillset.so", p.Library());
         },
         Korvell::Installer::kStatusUntrusted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the damage done by one does not carry over to the next.
        ProgramFiles programs;
        programs.Install();
        c.spoil(programs);
        InstallerAPIWrapperImpl wrapper;
        EXPECT_EQ(wrapper.Initialize("{GUID}", "ZARN", "2025", "en-US"), c.status);
        EXPECT_FALSE(wrapper.Available());
        // SetLogger is the first call a loaded library records, so its absence shows that the
        // refusal came before any use of the library.
        EXPECT_THAT(programs.Calls(), Not(Contains("SetLogger"))); // nothing of it ran
    }
}

TEST_F(Wrapper, TheFileCheckedIsTheFileLoaded) {
    // The library's path a link to a sound build; while the check runs, the link turns to something else.
    namespace fs = std::filesystem;
    programs_.Install();
    const fs::path sound = programs_.SetupFolder() / "Quillset.sound.so";
    fs::rename(programs_.Library(), sound);
    fs::create_symlink(sound, programs_.Library());
    std::ofstream(programs_.SetupFolder() / "Quillset.text.so") << "not code";
    std::string checked;
    // Returning 0 accepts the path. The link is turned inside the check, the last moment before
    // loading, so a wrapper that followed the link again afterwards would open the text file and
    // fail to start.
    wrapper_.SetPathCheck([&](const std::string& path) {
        checked = path;
        fs::remove(programs_.Library());
        fs::create_symlink(programs_.SetupFolder() / "Quillset.text.so", programs_.Library());
        return 0;
    });
    EXPECT_EQ(Start(), 0);
    // The check must be given the resolved path of the sound build, not the link.
    EXPECT_EQ(checked, fs::canonical(sound).string());
    EXPECT_TRUE(wrapper_.Uninitialize());
}

TEST_F(Wrapper, AFailedStartTakesTheReactorTableBackAtOnce) {
    programs_.Install();
    programs_.WriteState({{"initialize", 42}});
    EXPECT_EQ(Start(), 42);
    EXPECT_FALSE(wrapper_.Available());
    EXPECT_FALSE(wrapper_.ReactorTableRegistered());
    // Neither Uninitialize nor unload appears: a service that refused to start is not shut down,
    // but its table is still withdrawn so it holds no pointers into the wrapper.
    EXPECT_THAT(programs_.Calls(), ElementsAre("SetLogger", "AddReactor", "Initialize {GUID} ZARN 2025 en-US",
                                               "events sent", "RemoveReactor"));
    EXPECT_EQ(Start(), 42) << "the library stays loaded; nothing more is asked of it";
}

TEST_F(Wrapper, MissingEntryPoints) {
    {
        ProgramFiles programs;
        programs.Install("Quillset_without_initialize");
        InstallerAPIWrapperImpl wrapper;
        EXPECT_EQ(wrapper.Initialize("{GUID}", "ZARN", "2025", "en-US"), Korvell::Installer::kStatusMissing);
        // Logger and table are already registered when the missing entry point ends the start, so
        // the table has to be taken back on this path too.
        EXPECT_THAT(programs.Calls(), ElementsAre("SetLogger", "AddReactor", "RemoveReactor"));
    }
    {
        // Without "Uninitialize" the service cannot be shut down: it stays loaded, but its table goes.
        ProgramFiles programs;
        programs.Install("Quillset_without_uninitialize");
        InstallerAPIWrapperImpl wrapper;
        EXPECT_EQ(wrapper.Initialize("{GUID}", "ZARN", "2025", "en-US"), 0);
        EXPECT_FALSE(wrapper.Uninitialize());
        EXPECT_TRUE(wrapper.Available());
        wrapper.Shutdown();
        EXPECT_FALSE(wrapper.ReactorTableRegistered());
        EXPECT_THAT(programs.Calls(),
                    ElementsAre("SetLogger", "AddReactor", "Initialize {GUID} ZARN 2025 en-US", "events sent",
                                "RemoveReactor"));
    }
    {
        // Reactors are optional: without their entry points the service still starts and shuts
        // down, only without a table.
        ProgramFiles programs;
        programs.Install("Quillset_without_reactors");
        InstallerAPIWrapperImpl wrapper;
        EXPECT_EQ(wrapper.Initialize("{GUID}", "ZARN", "2025", "en-US"), 0);
        EXPECT_FALSE(wrapper.ReactorTableRegistered());
        EXPECT_TRUE(wrapper.Uninitialize());
    }
}

TEST_F(Wrapper, EventsReachEveryReactorConverted) {
    programs_.Install();
    // Nine events go in and seven lines come out, because the two with a null record are dropped.
    // The odd values test the conversion: bytes 41 ff 42 hold an invalid one in the middle, 7
    // counts as true, and null texts become empty. In the lists "|" ends an item, so "a|b|" gives
    // two items, "|" one empty item and "x||y" three.
    const json events = json::array({
        {{"entry", 1}, {"state", 3}},
        {{"entry", 2},
         {"text", "download"},
         {"message", "\xF0\x9F\x93\xA6 caf\xC3\xA9"},
         {"current", 5},
         {"total", 9}},
        {{"entry", 2}, {"record", nullptr}},
        {{"entry", 2}, {"text", nullptr}, {"message", {{"hex", "41ff42"}}}, {"current", -1}, {"total", 0}},
        {{"entry", 3}, {"succeeded", 7}, {"message", "done"}, {"installed", "a|b|"}, {"failed", "|"}},
        {{"entry", 3}, {"succeeded", 0}, {"message", nullptr}, {"installed", nullptr}, {"failed", "x||y"}},
        {{"entry", 3}, {"record", nullptr}},
        {{"entry", 4}},
        {{"entry", 5}},
    });
    for (const bool fromThread : {false, true}) {
        SCOPED_TRACE(fromThread ? "from a thread of the service" : "on the caller's thread");
        InstallerAPIWrapperImpl wrapper;
        programs_.WriteState({{"events", events}, {"eventThread", fromThread}});
        Recorder first, second;
        Throwing faulty;
        // The faulty reactor is added first, so its exception comes before the others have had the
        // event. The null one must be passed over without disturbing the rest.
        wrapper.AddReactorObject(&faulty);
        wrapper.AddReactorObject(nullptr);
        wrapper.AddReactorObject(&first);
        wrapper.AddReactorObject(&second);
        EXPECT_EQ(wrapper.Initialize("{GUID}", "ZARN", "2025", "en-US"), 0);
        // The invalid byte shows up as U+FFFD, the bytes EF BF BD. That literal is split before
        // "B" because B is a hex digit and would otherwise be read as part of the escape.
        const std::vector<std::string> expected = {
            "state 3",
            "progress download \xF0\x9F\x93\xA6 caf\xC3\xA9 5/9",
            "progress  A\xEF\xBF\xBD"
            "B -1/0",
            "finished true done [<a><b>] [<>]",
            "finished false  [] [<x><><y>]",
            "cancelled",
            "closed",
        };
        EXPECT_EQ(first.events, expected);
        EXPECT_EQ(second.events, expected);
        // Six of the seven lines: the state event threw, while the progress, finished, cancelled
        // and closed events were recorded.
        EXPECT_EQ(faulty.events.size(), expected.size() - 1); // all but the one it threw on
        EXPECT_TRUE(wrapper.Uninitialize());
    }
}

} // namespace
