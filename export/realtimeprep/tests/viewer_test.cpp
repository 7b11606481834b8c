// The KVX viewer: found through the stored location, the registry's uninstall entries or the user, and
// started on the exported file with that file as its one argument, through no shell.

#include "export/realtimeprep/module_resources.h"
#include "export/realtimeprep/tests/dialog_host.h"
#include "export/realtimeprep/viewer_launch.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/win/services/shellapi.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

using namespace realtimeprep_test;
using nlohmann::json;

namespace {

constexpr char kUninstall[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class Viewer : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The started viewer inherits the environment variable set next and writes what it was
        // given to this file, which Opened reads back.
        record = root / "opened.jsonl";
        ::setenv("KVXREVIEW_RECORD", record.c_str(), 1);
        ZarnSDK::Win::ClearShellExecuteHistory();
        ZarnScript::ClearShellLaunches();
        // Blanks in both the folder and the file name would split the path if the launch did not
        // pass it as a single argument.
        exported = root / "out dir" / "hero walk.kvx";
        fs::create_directories(exported.parent_path());
        WriteText(exported, R"({"settings": {}, "takes": [], "selectedOnly": false, "nodes": ["Hero"]})");
        dialog = std::make_unique<RealtimePrepDialog>();
    }
    void TearDown() override {
        // The dialog has to go before the base TearDown, which takes away the host state it was
        // built on.
        dialog.reset();
        ::unsetenv("KVXREVIEW_RECORD");
        DialogTest::TearDown();
    }

    // The registry's HKEY_LOCAL_MACHINE with these uninstall entries, by key ("" for none).
    void Registry(const json& first, const json& wow64 = json()) {
        // The file mirrors the registry tree, each key holding "keys" and "values". Every call
        // rewrites it whole, so nothing is left from an earlier one. A null argument leaves its
        // branch out altogether, while an empty object gives an Uninstall key without entries.
        json hklm = {{"keys", {{"SOFTWARE", {{"keys", json::object()}}}}}};
        json& software = hklm["keys"]["SOFTWARE"]["keys"];
        const auto place = [](json& at, const json& entries) {
            // Indexing creates each missing level on the way down, so the branch needs no setting
            // up.
            json& key = at["keys"]["Windows"]["keys"]["CurrentVersion"]["keys"]["Uninstall"];
            key["keys"] = json::object();
            for (const auto& [name, values] : entries.items())
                key["keys"][name] = {{"values", values}};
        };
        if (!first.is_null())
            place(software["Microsoft"], first);
        if (!wow64.is_null())
            place(software["WOW6432Node"]["keys"]["Microsoft"], wow64);
        fs::create_directories(root / "machine" / "registry");
        WriteText(root / "machine" / "registry" / "HKEY_LOCAL_MACHINE.json", hklm.dump(2));
    }
    // kvxreview installed in a folder with a blank.
    fs::path Install(const std::string& folder = "Korvell/KVX Review") {
        // Returns the folder, which is what an InstallLocation holds; callers append the program's
        // name themselves.
        const fs::path at = root / folder;
        fs::create_directories(at);
        fs::copy_file(KVXREVIEW, at / "kvxreview", fs::copy_options::overwrite_existing);
        return at;
    }
    static std::string StoredPath() {
        ConfigManager& config = ConfigManager::GetInstance();
        // The section is state shared by all users of the configuration, so it is chosen anew
        // before every read or write. "(none)" tells a missing entry from one stored as empty
        // text.
        config.setSection(u"Real-Time Exporter");
        WStr value;
        return config.getString(u"KvxReviewPath", value) ? value.ToUTF8() : "(none)";
    }
    static void Store(const fs::path& path) {
        ConfigManager& config = ConfigManager::GetInstance();
        config.setSection(u"Real-Time Exporter");
        config.putString(u"KvxReviewPath", W(path));
    }
    void Launch() { dialog->LaunchKvxViewer(W(exported)); }
    // What the started viewer recorded, once it has ended.
    json Opened() {
        const auto history = ZarnSDK::Win::ShellExecuteHistory();
        // A negative pid means that no process came of the last launch, so there is nothing to
        // wait for. The caller gets a null value.
        if (history.empty() || history.back().pid < 0)
            return json();
        // The viewer runs on its own, and its record is complete only once it has ended. The wait
        // is limited to ten seconds, and the exit code has to be 0.
        EXPECT_EQ(ZarnSDK::Win::WaitForProcess(history.back().pid, 10000), 0);
        const std::string text = ReadText(record);
        if (text.size() < 2)
            return json();
        // Finds the last line, as each start adds one. The search begins at size - 2 to skip the
        // closing newline: in "a\nb\n" it starts at 2, finds the newline at 1 and leaves "b". The
        // length check above keeps the subtraction from going below zero.
        const size_t lastLine = text.rfind('\n', text.size() - 2);
        return json::parse(text.substr(lastLine == std::string::npos ? 0 : lastLine + 1), nullptr, false);
    }

    fs::path record;
    fs::path exported;
    std::unique_ptr<RealtimePrepDialog> dialog;
};

TEST_F(Viewer, TheUninstallEntriesNameTheProgram) {
    const json named = {{"DisplayName", "Korvell KVX Review"}};
    const auto at = [&](const json& location) {
        json values = named;
        values["InstallLocation"] = location;
        return values;
    };
    // The test creates none of the expected paths, so the answer rests on the registry text alone.
    // Quotes go, backslashes become slashes and the program's name is added. Text after the
    // display name still matches, but another case does not. A match without a location does not
    // end the search, and the WOW6432Node entries come second.
    const struct {
        const char* what;
        json first;
        json wow64;
        std::string found;
    } cases[] = {
        {"quotes, backslashes and a trailing one",
         {{"{1}", at("\"C:\\Program Files\\Korvell\\KVX Review\\\"")}},
         json(),
         "C:/Program Files/Korvell/KVX Review/kvxreview"},
        {"a display name with trailing blanks",
         {{"a", {{"DisplayName", "Korvell KVX Review  \t"}, {"InstallLocation", "/opt/kvx"}}}},
         json(),
         "/opt/kvx/kvxreview"},
        {"a longer display name",
         {{"a", {{"DisplayName", "Korvell KVX Review 2024 (64-bit)"}, {"InstallLocation", "/opt/kvx/"}}}},
         json(),
         "/opt/kvx/kvxreview"},
        {"another case",
         {{"a", {{"DisplayName", "korvell kvx review"}, {"InstallLocation", "/opt/kvx"}}}},
         json(),
         ""},
        {"only the 32-bit entries", json::object(), {{"x", at("/opt/wow")}}, "/opt/wow/kvxreview"},
        {"a match without a location, then the second key",
         {{"a", named}},
         {{"b", at("/opt/second")}},
         "/opt/second/kvxreview"},
        {"a location that is no text", {{"a", at(7)}}, json(), ""},
        {"an empty location", {{"a", at("")}}, json(), ""},
        {"an overlong display name, then the entry",
         {{"a",
           {{"DisplayName", std::string(1100, 'x') + "Korvell KVX Review"},
            {"InstallLocation", "/opt/long"}}},
          {"b", at("/opt/kvx")}},
         json(),
         "/opt/kvx/kvxreview"},
        {"the first match ends the search",
         {{"a", at("/opt/one")}, {"b", at("/opt/two")}},
         json(),
         "/opt/one/kvxreview"},
        {"no entries", json(), json(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Registry(c.first, c.wow64);
        EXPECT_EQ(dialog->FindKvxViewer().ToUTF8(), c.found);
    }
    // A registry file that is not sound finds nothing, and nothing breaks.
    WriteText(root / "machine" / "registry" / "HKEY_LOCAL_MACHINE.json", "{\"keys\": ");
    EXPECT_EQ(dialog->FindKvxViewer().ToUTF8(), "");
}

TEST_F(Viewer, TheRegistryEntryStartsTheViewerOnTheFile) {
    const fs::path folder = Install();
    Registry({{"{KVX}", {{"DisplayName", "Korvell KVX Review"}, {"InstallLocation", folder.string()}}}});
    Launch();
    const json opened = Opened();
    EXPECT_EQ(opened["arguments"], json::array({exported.string()})) << "one argument, blanks and all";
    // The viewer starts in its own folder, not in that of the exported file.
    EXPECT_EQ(opened["workingFolder"], folder.string());
    EXPECT_EQ(StoredPath(), (folder / "kvxreview").string());
    EXPECT_TRUE(Logged("KVX Review started: " + (folder / "kvxreview").string()));

    // The stored location is used as it is, and not written again.
    Registry(json());
    // The uninstall entries are gone by now, so this second start can only come from the stored
    // location. Clearing the history makes sure that Opened waits for the new process and not for
    // the first one.
    ZarnSDK::Win::ClearShellExecuteHistory();
    Launch();
    EXPECT_EQ(Opened()["arguments"], json::array({exported.string()}));
    EXPECT_TRUE(ZarnSDK::PromptService::Get().History().empty());
}

TEST_F(Viewer, AStoredLocationThatIsNoProgramIsLookedUpAgain) {
    const fs::path folder = Install();
    Registry({{"{KVX}", {{"DisplayName", "Korvell KVX Review"}, {"InstallLocation", folder.string()}}}});
    WriteText(root / "notes.txt", "not a program");
    // Three ways for a stored location to be useless: nothing there, a file that is no program,
    // and a folder.
    for (const fs::path& stored : {root / "gone" / "kvxreview", root / "notes.txt", root}) {
        SCOPED_TRACE(stored.string());
        // Has to be stored again in each round, because a successful launch replaces it with the
        // location found in the registry.
        Store(stored);
        ZarnSDK::Win::ClearShellExecuteHistory();
        Launch();
        EXPECT_EQ(Opened()["arguments"], json::array({exported.string()}));
        EXPECT_EQ(StoredPath(), (folder / "kvxreview").string());
    }
}

TEST_F(Viewer, WithoutAViewerThePersonIsAsked) {
    Registry(json());
    WriteText(root / "notes.txt", "not a program");
    // The program exists, but no registry entry leads to it, so only the person's answer can.
    const fs::path folder = Install("elsewhere");
    // Cancel: nothing.
    Launch();
    EXPECT_TRUE(ZarnSDK::Win::ShellExecuteHistory().empty());
    // Download: the address, through the host's shell launch.
    Queue(u"QMessageBox: click Download");
    Launch();
    ASSERT_EQ(ZarnScript::ShellLaunches().size(), 1u);
    EXPECT_EQ(ZarnScript::ShellLaunches()[0].file.ToUTF8(), "https://downloads.korvell.example/kvx-review");
    EXPECT_EQ(ZarnScript::ShellLaunches()[0].parameters, WStr());
    // Set Location with a file that is no program: reported, not stored, not started.
    Queue(u"QMessageBox: click Set Location");
    Queue(u"QFileDialog: set fileNameEdit " + WStr::FromUTF8((root / "notes.txt").string()).str() +
          u"; click Open");
    // Answers are used in the order in which the dialogs appear: the question, the file dialog,
    // then the message about the wrong file.
    Queue(u"QMessageBox: click OK");
    Launch();
    EXPECT_TRUE(ZarnSDK::Win::ShellExecuteHistory().empty());
    EXPECT_EQ(StoredPath(), "(none)");
    EXPECT_TRUE(Logged("is no program"));
    // Set Location with the program: started and stored.
    Queue(u"QMessageBox: click Set Location");
    Queue(u"QFileDialog: set fileNameEdit " + WStr::FromUTF8((folder / "kvxreview").string()).str() +
          u"; click Open");
    Launch();
    EXPECT_EQ(Opened()["arguments"], json::array({exported.string()}));
    EXPECT_EQ(StoredPath(), (folder / "kvxreview").string());
    // An answer left over would mean that an expected dialog never came up.
    EXPECT_TRUE(ZarnSDK::PromptService::Get().PendingDialogAnswers().empty());
}

TEST_F(Viewer, AViewerThatDoesNotStartIsReportedAndNotStored) {
    const fs::path folder = root / "broken";
    fs::create_directories(folder);
    // The literal is in two parts because a hex escape takes in every hex digit that follows:
    // written as one, the E of ELF would become part of the character code.
    WriteText(folder / "kvxreview", "\x7f"
                                    "ELF but not really");
    // With the right to execute, the file passes as a program, so the failure happens at the start
    // itself and not in the check before it.
    fs::permissions(folder / "kvxreview", fs::perms::owner_all);
    Registry({{"{KVX}", {{"DisplayName", "Korvell KVX Review"}, {"InstallLocation", folder.string()}}}});
    Queue(u"QMessageBox: click OK");
    Launch();
    ASSERT_EQ(ZarnSDK::Win::ShellExecuteHistory().size(), 1u);
    // ShellExecute reports success with a value above 32; anything up to 32 is an error.
    EXPECT_LE(ZarnSDK::Win::ShellExecuteHistory()[0].result, 32);
    EXPECT_TRUE(Logged("KVX Review cannot be started"));
    EXPECT_FALSE(Logged("KVX Review started"));
    EXPECT_EQ(StoredPath(), "(none)");
    // Comparing the whole list shows that the person sees exactly one message.
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           WStr(GetResourceString(realtimeprep::kViewerMissingMessage)).ToUTF8()});
}

} // namespace
