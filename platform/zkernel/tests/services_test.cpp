/*
 * Covers the services the host offers to plug-ins: export by file extension, prompts answered from
 * a queue, progress and cancelling, help, units, the main-thread task queue, switches from the
 * environment, folders and ini files. Most of these are shared by the process, so the tests clear
 * histories first and put callbacks or settings back at the end. For the export, two small
 * exporters write down how they were called, and the test reads that record.
 */
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/hostutil.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/mainthread.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zkernel/prompts.h"
#include "platform/zkernel/tests/stub_export.h"
#include "platform/zkernel/units.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// What one export call was given, plus the node names it met while walking the scene.
struct ExportCall {
    std::u16string exporter;
    std::u16string name;
    BOOL suppressPrompts;
    DWORD options;
    std::vector<std::u16string> walked;
};
std::vector<ExportCall> g_calls;

class Walker : public ITreeEnumProc {
public:
    // The name is noted before the decision, so the nodes called "Skip" and "Stop" appear in the
    // list themselves. Only the children of the first and whatever follows the second are left
    // out.
    int callback(INode* node) override {
        names.emplace_back(node->GetName());
        if (std::u16string(node->GetName()) == u"Skip")
            return TREE_IGNORECHILDREN;
        return std::u16string(node->GetName()) == u"Stop" ? TREE_ABORT : TREE_CONTINUE;
    }
    std::vector<std::u16string> names;
};

// A scene exporter with two extensions; with prompts it re-enters the host's export without them, as
// an exporter that opens a dialog first does.
template <int Kind>
class TestExport : public StubSceneExport {
public:
    int ExtCount() override { return 2; }
    // Valid indexes are 0 and 1, matching ExtCount, and others give null.
    const MCHAR* Ext(int n) override {
        if (Kind == 0)
            return n == 0 ? u"glb" : n == 1 ? u"gltf" : nullptr;
        return n == 0 ? u"igs" : n == 1 ? u"iges" : nullptr;
    }
    int DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL suppressPrompts,
                 DWORD options) override {
        Walker walker;
        ei->theScene->EnumTree(&walker);
        // Recorded before the nested export below, so the outer call comes first in g_calls.
        g_calls.push_back({Kind == 0 ? u"gltf" : u"iges", name, suppressPrompts, options, walker.names});
        // The nested call suppresses prompts, so it does not come through here again and the
        // recursion ends after one level. Its result becomes the result of the outer call.
        if (!suppressPrompts && Kind == 0)
            return i->ExportToFile(name, TRUE, options);
        return 1;
    }
};

// The object is turned into a SceneExport pointer before it becomes void*, so that a caller
// casting it back to SceneExport gets the right address.
HostClassDesc g_gltf(u"GLTF Export", u"GLTF_Export", u"Test", SCENE_EXPORT_CLASS_ID, Class_ID(1, 1),
                     [] { return static_cast<void*>(static_cast<SceneExport*>(new TestExport<0>)); });
HostClassDesc g_iges(u"IGES Export", u"IGES_Export", u"Test", SCENE_EXPORT_CLASS_ID, Class_ID(2, 2),
                     [] { return static_cast<void*>(static_cast<SceneExport*>(new TestExport<1>)); });

class Blob : public GeomObject {};

} // namespace

TEST(Services, ExportToFileDispatchesByExtension) {
    Interface* core = GetCOREInterface();
    core->ResetScene();
    INode* a = core->CreateObjectNode(new Blob);
    a->SetName(u"Skip");
    INode* hidden = core->CreateObjectNode(new Blob);
    hidden->SetName(u"UnderSkip");
    // The walk should give "Skip", pass over its child "UnderSkip", give "Stop" and end there, so
    // "AfterStop" is not reached.
    a->AttachChild(hidden);
    core->CreateObjectNode(new Blob)->SetName(u"Stop");
    core->CreateObjectNode(new Blob)->SetName(u"AfterStop");

    g_calls.clear();
    // The extension matches without regard to case and may be any that the exporter lists: here
    // the second one, "gltf".
    EXPECT_EQ(core->ExportToFile(u"/out/scene.GLTF", FALSE, SCENE_EXPORT_SELECTED), 1);
    ASSERT_EQ(g_calls.size(), 2u); // with prompts, then again without
    EXPECT_EQ(g_calls[0].exporter, u"gltf");
    EXPECT_FALSE(g_calls[0].suppressPrompts);
    EXPECT_TRUE(g_calls[1].suppressPrompts);
    EXPECT_EQ(g_calls[1].options, SCENE_EXPORT_SELECTED);
    EXPECT_EQ(g_calls[1].walked, (std::vector<std::u16string>{u"Skip", u"Stop"}));

    g_calls.clear();
    // Only the dot in the file name counts, not the one in the folder "out.d".
    EXPECT_EQ(core->ExportToFile(u"/out.d/part.iges", TRUE), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].exporter, u"iges");

    // An exporter chosen by id need not match the extension.
    Class_ID iges(2, 2);
    g_calls.clear();
    EXPECT_EQ(core->ExportToFile(u"/out/any.bin", TRUE, 0, &iges), 1);
    ASSERT_EQ(g_calls.size(), 1u);

    g_calls.clear();
    // The log may hold older entries, so the test counts from here: three failed exports must add
    // three.
    const auto logged = core->Log()->Entries().size();
    EXPECT_EQ(core->ExportToFile(u"/out/scene.abc", TRUE), 0);
    EXPECT_EQ(core->ExportToFile(u"/out.glb/scene", TRUE), 0); // a dot in a folder is no extension
    EXPECT_EQ(core->ExportToFile(nullptr, TRUE), 0);
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(core->Log()->Entries().size(), logged + 3);
    EXPECT_EQ(core->Log()->Entries().back().type, SYSLOG_ERROR);
    core->ResetScene();
}

TEST(Services, PromptsTakeQueuedOrSafeAnswers) {
    auto& prompts = ZarnSDK::PromptService::Get();
    prompts.Reset();
    struct Case {
        UINT type;
        int queued; // 0: nothing queued
        int expected;
    };
    // With nothing queued, a box answers with its refusing button: Cancel where there is one,
    // otherwise No or Abort, and OK only where it is the sole choice. A queued answer wins if the
    // box has that button. In the last row Yes is queued for a box with OK and Cancel, so Cancel
    // comes back.
    const Case cases[] = {
        {MB_OK, 0, IDOK},
        {MB_OKCANCEL, 0, IDCANCEL},
        {MB_YESNO, 0, IDNO},
        {MB_YESNOCANCEL, 0, IDCANCEL},
        {MB_RETRYCANCEL, 0, IDCANCEL},
        {MB_ABORTRETRYIGNORE, 0, IDABORT},
        {MB_RETRYCANCEL, IDRETRY, IDRETRY},
        {MB_YESNO | MB_ICONWARNING, IDYES, IDYES},
        {MB_OKCANCEL, IDYES, IDCANCEL}, // an answer the box does not offer
    };
    for (const auto& c : cases) {
        if (c.queued)
            prompts.QueueAnswer(c.queued);
        // The pointer difference prints the row number on failure. It works because the loop takes
        // the rows by reference and not as copies.
        EXPECT_EQ(prompts.MessageBox(u"text", u"caption", c.type), c.expected) << (&c - cases);
    }
    ASSERT_EQ(prompts.History().size(), std::size(cases));
    EXPECT_EQ(prompts.History()[0].caption, WStr(u"caption"));

    // Without a queued path the file prompt counts as cancelled and must not touch the caller's
    // text.
    WStr path = u"unchanged";
    EXPECT_FALSE(prompts.GetSaveFileName(u"Save", u"/start", path));
    EXPECT_EQ(path, WStr(u"unchanged"));
    prompts.QueuePath(u"/chosen/file.glb");
    EXPECT_TRUE(prompts.GetOpenFileName(u"Open", nullptr, path));
    EXPECT_EQ(path, WStr(u"/chosen/file.glb"));
    prompts.QueuePath(WStr());
    EXPECT_FALSE(prompts.ChooseFolder(u"Folder", nullptr, path));
    // A prompt that answers false is still entered in the history.
    EXPECT_EQ(prompts.History().back().kind, ZarnSDK::PromptService::Kind::ChooseFolder);
    prompts.Reset();
}

TEST(Services, ProgressHelpAndUnits) {
    Interface* core = GetCOREInterface();
    // The history is shared, so it is emptied to make the count of three below exact.
    core->ClearProgressHistory();
    EXPECT_FALSE(core->RequestCancel()) << "no display to cancel";
    core->ProgressStart(u"glTF export", TRUE);
    core->ProgressUpdate(59);
    // A cancel request is taken once, and only between the start and the end of a progress
    // display.
    EXPECT_TRUE(core->RequestCancel());
    EXPECT_TRUE(core->GetCancel());
    EXPECT_FALSE(core->RequestCancel()) << "asked already";
    core->ProgressEnd();
    EXPECT_FALSE(core->RequestCancel());
    // Start, update and end are recorded. The cancel requests leave no event.
    ASSERT_EQ(core->ProgressHistory().size(), 3u);
    EXPECT_EQ(core->ProgressHistory()[0].title, WStr(u"glTF export"));
    EXPECT_EQ(core->ProgressHistory()[1].percent, 59);
    EXPECT_EQ(core->ProgressHistory()[2].kind, Interface::ProgressEvent::Kind::End);

    // The lookup by id answers a general interface pointer, so the help functions need the cast,
    // which gives null if the type is another one.
    auto* help = dynamic_cast<IHelpSystem*>(GetCOREInterface(HELP_SYSTEM_INTERFACE));
    ASSERT_NE(help, nullptr);
    help->ClearShownTopics();
    // The topic goes in as a number and is kept as its decimal text.
    FPParams topic{FPValue::Int(12850)};
    EXPECT_EQ(help->Invoke(help->FindFn(u"ShowProductHelp"), &topic), FPS_OK);
    EXPECT_EQ(help->ShownTopics(), std::vector<WStr>{WStr(u"12850")});

    EXPECT_TRUE(SetSystemUnitInfo(UNITS_METERS, 1.0f));
    // A scale of zero is refused and leaves the metres set above in force.
    EXPECT_FALSE(SetSystemUnitInfo(UNITS_METERS, 0.0f));
    int type = -1;
    float scale = 0;
    GetSystemUnitInfo(&type, &scale);
    EXPECT_EQ(type, UNITS_METERS);
    EXPECT_EQ(scale, 1.0f);
    // The units apply to the whole process, so metres must not stay set for later tests.
    SetSystemUnitInfo(UNITS_INCHES, 1.0f);
}

namespace {

class Counted : public MainThreadTask {
public:
    // Keeps a reference to the caller's vector, so that vector has to live until the task has run.
    explicit Counted(std::vector<int>& ran, int id) : ran_(ran), id_(id) {}
    void Execute() override { ran_.push_back(id_); }

private:
    std::vector<int>& ran_;
    int id_;
};

std::vector<int> g_folderChanges;
// Notes the folder number behind callParam, or -1 if the notice came without one.
void FolderChanged(void*, NotifyInfo* info) {
    g_folderChanges.push_back(info->callParam ? *static_cast<const int*>(info->callParam) : -1);
}

} // namespace

TEST(Services, MainThreadTasksRunLaterInOrderAndWakeTheLoop) {
    IMainThreadTaskManager* tasks = IMainThreadTaskManager::GetInstance();
    ASSERT_NE(tasks, nullptr);
    // Tasks are posted from two threads and the wake-up may run on either, so the counter is
    // atomic.
    std::atomic<int> wakes{0};
    tasks->SetWakeUp([&] { ++wakes; });
    std::vector<int> ran;
    tasks->PostTask(new Counted(ran, 1));
    std::thread other([&] { tasks->PostTask(new Counted(ran, 2)); });
    // Joining here settles the order: task 2 is in the queue before the test goes on, so the run
    // has to give 1, 2.
    other.join();
    // A null task is ignored: it is neither counted as pending nor does it wake the loop.
    tasks->PostTask(nullptr);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(tasks->PendingTasks(), 2);
    EXPECT_EQ(wakes.load(), 2);
    EXPECT_EQ(tasks->RunPendingTasks(), 2);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(tasks->RunPendingTasks(), 0);
    // The wake-up refers to the local counter, so it must be gone before this function returns.
    tasks->SetWakeUp(nullptr);
}

TEST(Services, SwitchesFoldersAndTheHostsIniFiles) {
    const std::pair<const char*, bool> texts[] = {{"1", true},    {" Yes ", true}, {"on", true},
                                                  {"TRUE", true}, {"0", false},    {"no", false},
                                                  {"Off", false}, {"false", false}};
    for (const auto& [text, expected] : texts) {
        ::setenv("ZARN_SWITCH_TEST", text, 1);
        // The default passed in is the opposite of the expected answer, so a text that was not
        // understood fails the test.
        EXPECT_EQ(UtilityInterface::GetBoolEnvironmentVariable(u"ZARN_SWITCH_TEST", !expected), expected)
            << text;
    }
    // Texts that are neither yes nor no give the caller's default, so both defaults are tried. The
    // number 2 does not count as true.
    for (const char* undecided : {"", "maybe", "2"}) {
        ::setenv("ZARN_SWITCH_TEST", undecided, 1);
        EXPECT_TRUE(UtilityInterface::GetBoolEnvironmentVariable(u"ZARN_SWITCH_TEST", true)) << undecided;
        EXPECT_FALSE(UtilityInterface::GetBoolEnvironmentVariable(u"ZARN_SWITCH_TEST", false)) << undecided;
    }
    ::unsetenv("ZARN_SWITCH_TEST");
    EXPECT_TRUE(UtilityInterface::GetBoolEnvironmentVariable(u"ZARN_SWITCH_TEST", true));
    EXPECT_EQ(WStr(UtilityInterface::GetRegistryKeyBase()), WStr(u"SOFTWARE\\Krvl\\Zarn"));

    WStr common = u"unchanged";
    ASSERT_TRUE(UtilGetFolderPath(CSIDL_COMMON_APPDATA, common));
    EXPECT_TRUE(common.StartsWith(IPathConfigMgr::GetPathConfigMgr()->GetRoot()));
    EXPECT_TRUE(std::filesystem::is_directory(common.ToUTF8()));
    WStr other = u"unchanged";
    // A folder number the host does not serve fails and leaves the caller's text alone.
    EXPECT_FALSE(UtilGetFolderPath(0x05, other));
    EXPECT_EQ(other, WStr(u"unchanged"));
    EXPECT_EQ(GetCOREInterface()->GetZarnIniFile(),
              WStr(IPathConfigMgr::GetPathConfigMgr()->GetDir(APP_USER_SETTINGS_DIR)) + u"/zarnhost.ini");
    EXPECT_TRUE(UtilGetFullPluginIniFilePath().EndsWith(u"/plugin.ini"));

    RegisterNotification(FolderChanged, nullptr, NOTIFY_APP_FOLDER_CHANGED);
    // Setting a folder sends one notice that carries its number, here 27.
    IPathConfigMgr::GetPathConfigMgr()->SetDir(27, u"/tmp/zarn-scripts");
    UnRegisterNotification(FolderChanged, nullptr);
    EXPECT_EQ(g_folderChanges, std::vector<int>{27});
}
