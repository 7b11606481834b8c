#include "export/records/block_sender.h"
#include "export/records/shipped_scene.h"
#include "export/sceneship/converter_launch.h"
#include "export/sceneship/service_locator.h"
#include "export/sceneship/tests/export_host.h"
#include "platform/ZARNScrpt/primitive.h"

#include <QTimer>

#include <chrono>
#include <cstring>
#include <fstream>

using namespace sceneship;
using namespace sceneship_test;
using namespace std::chrono_literals;

namespace {

// A final newline adds no empty line: "a\nb\n" gives "a" and "b", and empty text gives none.
// Without a newline, find returns npos and substr cuts the oversized count at the end of the text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

class ConverterLaunch : public ExportHostTest {
protected:
    // One export's run with a one-node scene; whether it succeeded.
    bool Run(QVXCommuChannel& channel, const fs::path& output,
             std::unique_ptr<ExportUsageRecord> usage = nullptr) {
        FRW::ZarnNodeList nodes{FRW::MakeZarnNodeData()};
        nodes[0]->name = u"Box";
        nodes[0]->visibility = 1;
        const FRW::ShippedExportSettings settings{5, 12, 1};
        const bool launched = LaunchConverter(channel, kConverterRelativePath,
                                              WStr::FromUTF8(output.string()), std::move(usage));
        if (launched)
            folderDuringRun = fs::path(channel.ChannelFolder().ToUTF8()).parent_path(); // without its '/'
        // Stays at its default when the launch failed, so FinishShipping is still called and can
        // end the progress and clean up.
        FRW::SendResult shipped;
        if (launched)
            shipped = FRW::ShipScene(channel.Handle(), nullptr, nodes, {}, {}, {}, settings);
        shippingError = shipped.error;
        FinishShipping(channel, shipped.posted);
        return channel.Succeeded();
    }
    fs::path Output() const { return root / "out" / "scene.glb"; }

    // Set only by a launch that succeeded; it lets a test name the export folder after the run has
    // ended.
    fs::path folderDuringRun;
    std::string shippingError;
};

TEST_F(ConverterLaunch, ShipsToTheConverterItStartsAndCleansUpAfterIt) {
    ZarnSDK::Analytics::SetDataCollectionActive(true);
    QVXCommuChannel channel;
    ASSERT_TRUE(Run(channel, Output(), std::make_unique<ExportUsageRecord>()));

    // The converter's output is read back as a scene, which shows that the settings and the node
    // survived the whole way through the channel.
    const FRW::ShippedScene received = ReadBack(Output());
    EXPECT_EQ(received.settings, (FRW::ShippedExportSettings{5, 12, 1}));
    ASSERT_EQ(received.nodes.size(), 1u);
    EXPECT_EQ(received.nodes[0]->name, u"Box");

    const auto args = Lines(ReadText(Output().string() + ".args"));
    ASSERT_EQ(args.size(), 4u);
    // The first argument begins with this process's id and a dash; the next check wants more than
    // 16 characters beyond the id's own length.
    EXPECT_EQ(args[0].rfind(std::to_string(::getpid()) + "-", 0), 0u) << args[0];
    EXPECT_GT(args[0].size(), std::to_string(::getpid()).size() + 16); // not to be guessed from the id
    EXPECT_EQ(args[1], Output().string());
    // The folder is passed with its closing slash, which Run removed from folderDuringRun.
    EXPECT_EQ(args[2], folderDuringRun.string() + "/");
    EXPECT_EQ(folderDuringRun.parent_path(), root / "temp");
    EXPECT_EQ(folderDuringRun.filename().string().rfind("QVX_export-", 0), 0u);
    EXPECT_EQ(args[3], QCoreApplication::applicationDirPath().toStdString());

    const auto& progress = GetCOREInterface()->ProgressHistory();
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front().kind, Interface::ProgressEvent::Kind::Start);
    EXPECT_EQ(progress.front().title, WStr(u"glTF export"));
    // The event just before the end must show 100 percent, so the bar is full when it closes.
    EXPECT_EQ(progress[progress.size() - 2].percent, 100);
    EXPECT_EQ(progress.back().kind, Interface::ProgressEvent::Kind::End);
    ASSERT_FALSE(ZarnSDK::Analytics::Recorded().empty());
    EXPECT_EQ(ZarnSDK::Analytics::Recorded().front().categories, (std::vector<WStr>{u"GLTF", u"EXPORT"}));
    EXPECT_TRUE(TemporaryLeftovers().empty());
}

TEST_F(ConverterLaunch, OnlyANormalExitWithZeroIsSuccess) {
    // A null `logged` means that the message is not checked. The exit code -1 is reported as 255
    // because the system keeps only the low eight bits; "silent" fails although nothing is said of
    // an exit code, since no output was written.
    const struct {
        const char* mode;
        bool succeeds;
        const char* logged;
    } cases[] = {
        {"exit=0", true, nullptr},
        {"exit=5", false, "exit code 5; its log is "},
        {"exit=-1", false, "exit code 255; its log is "},
        {"crash=1", false, nullptr}, // an abnormal end, or a channel whose reader went away
        {"silent", false, "the converter ended without writing "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Cleared for each case, so that an error from the case before cannot satisfy the check.
        GetCOREInterface()->Log()->Clear();
        ConverterMode(c.mode);
        QVXCommuChannel channel;
        EXPECT_EQ(Run(channel, Output()), c.succeeds);
        if (c.logged) {
            EXPECT_TRUE(LoggedError(c.logged));
        }
        EXPECT_TRUE(ProgressEnded());
        EXPECT_TRUE(TemporaryLeftovers().empty());
    }
}

// A converter that exits 0 without a new file has not written it; a log is named only when it was
// written, and what the converter says reaches the host log.
TEST_F(ConverterLaunch, TheHostLogSaysWhatTheConverterDid) {
    ConverterMode("silent");
    std::ofstream(Output().string() + ".log") << "an earlier export's log";
    // Dating the log an hour back makes it clearly older than the run, so it must not be named as
    // this converter's log.
    std::filesystem::last_write_time(Output().string() + ".log",
                                     std::filesystem::file_time_type::clock::now() - 1h);
    {
        QVXCommuChannel channel;
        EXPECT_FALSE(Run(channel, Output()));
    }
    EXPECT_TRUE(LoggedError("the converter ended without writing " + Output().string()));
    EXPECT_FALSE(LoggedError("its log is"));

    ConverterMode("warn");
    GetCOREInterface()->Log()->Clear();
    QVXCommuChannel channel;
    EXPECT_TRUE(Run(channel, Output()));
    bool warned = false;
    // Both the type and the text must match: the converter's warning has to arrive as a warning,
    // not as an error.
    for (const auto& entry : GetCOREInterface()->Log()->Entries())
        warned |= entry.type == SYSLOG_WARN && entry.text == WStr(u"a texture was left out");
    EXPECT_TRUE(warned);
}

// A converter that stops (a hung disk, SIGSTOP) is ended after the limit, or when the user cancels,
// and what it staged of the output is removed.
TEST_F(ConverterLaunch, AStoppedConverterIsEndedAndItsTemporariesRemoved) {
    ConverterMode("stop");
    // An output from before the run must survive a failed export unchanged.
    std::ofstream(Output()) << "the old file";
    // The two passes separate the two ways to end a stopped converter. The first sets a limit of
    // 0.5 s and does not cancel; the second sets 60 s, so only the cancel after 500 ms can finish
    // it within the 20 s allowed below.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        GetCOREInterface()->Log()->Clear();
        ::setenv("SCENESHIP_CONVERTER_STALL_LIMIT", cancel ? "60" : "0.5", 1);
        // The timer fires from the Qt event loop, so the cancel arrives only if the run handles
        // events while it waits.
        if (cancel)
            QTimer::singleShot(500ms, [] { GetCOREInterface()->RequestCancel(); });
        QVXCommuChannel channel;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Run(channel, Output()));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
        ::unsetenv("SCENESHIP_CONVERTER_STALL_LIMIT");
        EXPECT_TRUE(LoggedError(cancel ? "was cancelled; the converter was ended"
                                       : "the converter did nothing for 0.5 s and was ended"));
        EXPECT_EQ(ReadText(Output()), "the old file");
        // A staged file would lie beside the output, not in the temporary folder, so
        // TemporaryLeftovers alone would not show it.
        for (const auto& entry : fs::directory_iterator(root / "out"))
            EXPECT_NE(entry.path().extension(), ".partial") << entry.path();
        EXPECT_TRUE(ProgressEnded());
        EXPECT_TRUE(TemporaryLeftovers().empty());
    }
}

TEST_F(ConverterLaunch, AConverterThatDoesNotTakeTheSceneIsGivenUpOn) {
    // One converter leaves a block untaken, the other never connects; here the reason is looked
    // for in the shipping error, not in the host log.
    const struct {
        const char* mode;
        const char* logged;
    } cases[] = {
        {"stall", "did not take the block in time"},
        {"absent", "never came"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ConverterMode(c.mode);
        QVXCommuChannel channel;
        // Shortens the wait for the converter and has to be set before Run, so that each case ends
        // well within 10 s.
        channel.peerWait = 300ms;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Run(channel, Output()));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_NE(shippingError.find(c.logged), std::string::npos) << shippingError;
        EXPECT_TRUE(ProgressEnded());
        EXPECT_TRUE(TemporaryLeftovers().empty());
    }
}

TEST_F(ConverterLaunch, AMissingConverterIsReportedAndLeavesNothing) {
    UseConverter({});
    ZarnSDK::Analytics::SetDataCollectionActive(true);
    QVXCommuChannel channel;
    EXPECT_FALSE(Run(channel, Output(), std::make_unique<ExportUsageRecord>()));
    EXPECT_TRUE(LoggedError("could not be started"));
    EXPECT_TRUE(ProgressEnded());
    EXPECT_TRUE(TemporaryLeftovers().empty());
    // The launch took ownership of the record, so it has to be sent even though no converter ran,
    // and not a second time when shipping finishes.
    EXPECT_EQ(ZarnSDK::Analytics::Recorded().size(), 1u); // the usage record still goes, once
}

TEST_F(ConverterLaunch, TheConverterRunsInTheExportFolderWhenTheOutputLiesInTheApplicationFolder) {
    // The process id in the name keeps test processes that run at the same time from sharing an
    // output.
    const fs::path output = fs::path(QCoreApplication::applicationDirPath().toStdString()) /
                            ("sceneship_launch_test_" + std::to_string(::getpid()) + ".glb");
    QVXCommuChannel channel;
    EXPECT_TRUE(Run(channel, output));
    const auto args = Lines(ReadText(output.string() + ".args"));
    ASSERT_EQ(args.size(), 4u);
    // In the first test this argument is the application folder; with the output in that folder,
    // it is the export folder instead.
    EXPECT_EQ(args[3], (root / "export").string());
    // The output lies outside the test's root, so the test removes it and the files beside it; the
    // empty suffix is the output itself.
    for (const char* besides : {"", ".args", ".bodies", ".log"})
        fs::remove(output.string() + besides);
}

TEST_F(ConverterLaunch, KeepingTemporaryFilesLeavesTheExportFolder) {
    Primitive* keep = &KeepTempFilesPrimitive();
    ASSERT_EQ(FindPrimitive(u"setkeeptempgltfexportfiles"), keep);
    Value* on[] = {&true_value};
    Value* off[] = {&false_value};
    EXPECT_EQ(keep->apply(on, 1), &true_value);
    EXPECT_EQ(keep->apply(nullptr, 0), &true_value); // no argument: the flag stays set
    EXPECT_TRUE(KeepTemporaryExportFiles());
    Value* wrong[] = {new String(u"yes")}; // the script heap owns it
    // A value that is not a boolean throws and leaves the flag set, as the kept folder shows
    // below.
    EXPECT_THROW(keep->apply(wrong, 1), ZarnScriptException);

    QVXCommuChannel channel;
    EXPECT_TRUE(Run(channel, Output()));
    // Other tests find nothing left at this same point, with the channel still alive, so it is the
    // flag that keeps the folder.
    EXPECT_TRUE(fs::is_directory(folderDuringRun));
    // The flag outlives the channel, so it is switched off again for the tests that run later in
    // this process.
    keep->apply(off, 1);
    EXPECT_FALSE(KeepTemporaryExportFiles());
}

TEST(ProgressCurve, CreepsTowardsAHundredWithoutReachingIt) {
    const struct {
        int ticks;
        float percent;
        int shown;
    } cases[] = {{1, 0.0f, 0}, {2, 3.125f, 3}, {3, 13.1687f, 13}, {10, 59.049f, 59}};
    for (const auto& c : cases) {
        float elapsed = 0;
        float percent = 0;
        // Each call adds one interval to `elapsed` through the reference, so the caller holds the
        // curve's state and starts it again by setting it to 0.
        for (int k = 0; k < c.ticks; ++k)
            percent = ProgressAfterTick(elapsed, kProgressInterval);
        EXPECT_NEAR(percent, c.percent, 1e-3) << c.ticks;
        EXPECT_EQ(static_cast<int>(percent), c.shown) << c.ticks;
        EXPECT_EQ(elapsed, c.ticks * kProgressInterval);
    }
    // Even after 100000 ticks the curve gives only about 99.995, so a long export never looks
    // finished before it is.
    float elapsed = 0;
    for (int k = 0; k < 100000; ++k)
        ASSERT_LT(ProgressAfterTick(elapsed, kProgressInterval), 100.0f) << k;
}

} // namespace
