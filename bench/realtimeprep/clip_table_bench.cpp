// One rebuild of the clip table with 1,000 clips, against a QTableWidget given the same 7,000 cell
// widgets (delete, name, start, end, range, play, enabled) with the same icons, styles and validator.
// Each iteration also delivers the events the widgets posted and deletes what the iteration before made,
// as the event loop does after a rebuild.

#include "bench/ratio_reporter.h"
#include "export/realtimeprep/animation_clip_widget.h"
#include "export/realtimeprep/game_export_controller.h"
#include "platform/ZarnQtBridge/qthost.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/kvxexporter/kvx_exporter.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <climits>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kClips = 1000;

const fs::path& Folder() {
    // Runs once, on the first call. Besides making the folder it points the host's path root into
    // it and installs the exporter, so callers may need it for those effects alone.
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("realtimeprep_clip_bench_" + std::to_string(::getpid()));
        fs::create_directories(f);
        IPathConfigMgr::GetPathConfigMgr()->SetRoot(WStr::FromUTF8((f / "host").string()));
        kvx::InstallKvxExporter();
        return f;
    }();
    return folder;
}

void FillClips() {
    // Called for its setup, which must be in place before the controller is first asked for.
    Folder();
    GameExportController* controller = GameExportController::GetInstance();
    AnimationClipInfoStruct* clips = controller->GetCurrentPreset()->GetClips();
    // Both benchmarks fill the same preset of the one controller; without this the second would
    // work on 2,000 clips.
    clips->Clear();
    // Clip 2 covers frames 20 to 29, so neighbouring clips do not overlap. Every third clip,
    // starting with the first, is disabled.
    for (int i = 0; i < kClips; ++i)
        clips->AddClip(WStr::FromUTF8("Take" + std::to_string(i)), i * 10, i * 10 + 9, i % 3 != 0);
}

void FlushEvents() {
    QCoreApplication::sendPostedEvents();
    // No event loop is running here, and the plain call above then leaves deferred deletions
    // queued. They are delivered only when asked for by type; otherwise old widgets would pile up
    // from one iteration to the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_ClipTableRebuild(benchmark::State& state) {
    FillClips();
    AnimationClipWidget widget;
    for (auto _ : state) {
        widget.rebuildClipRows();
        FlushEvents();
    }
    // Should read the same 7,000 as the other benchmark, which shows that both built equally many
    // widgets.
    state.counters["widgets"] = static_cast<double>(widget.clipRows().size() * 7);
}
BENCHMARK(BM_ClipTableRebuild)->Unit(benchmark::kMillisecond);

void BM_QTableWidgetCells(benchmark::State& state) {
    FillClips();
    const AnimationClipInfoStruct& clips =
        *GameExportController::GetInstance()->GetCurrentPreset()->GetClips();
    // Icons and style texts are prepared once, outside the timed loop; only applying them is
    // measured.
    const QIcon deleteIcon = ZarnSDK::LoadZarnMultiResIcon(QStringLiteral("Common/Delete"));
    const QIcon rangeIcon = ZarnSDK::LoadZarnMultiResIcon(QStringLiteral("RealtimePrep/AdjustTimeline"));
    const QIcon playIcon = ZarnSDK::LoadZarnMultiResIcon(QStringLiteral("RealtimePrep/PlayClip"));
    const QString buttonStyle = QStringLiteral("QPushButton{ border:0px;}");
    const QString editStyle = QStringLiteral("QLineEdit{ border:0px; font:10pt;padding:0px;}");
    QTableWidget table(0, 7);
    const auto fill = [&] {
        table.setRowCount(kClips);
        // One validator serves the 2,000 frame fields of a fill. An edit does not take ownership
        // of its validator, so the table is made its parent.
        auto* frames = new QIntValidator(INT_MIN, INT_MAX, &table);
        for (int i = 0; i < kClips; ++i) {
            const AnimationClipEntry& clip = clips.Clips()[static_cast<size_t>(i)];
            const auto button = [&](const QIcon& icon) {
                // Made without a parent; setCellWidget hands the widget over to the table.
                auto* b = new QPushButton;
                b->setIcon(icon);
                b->setStyleSheet(buttonStyle);
                return b;
            };
            const auto edit = [&](const QString& text, bool frame) {
                auto* e = new QLineEdit(text);
                e->setStyleSheet(editStyle);
                // Only the start and end fields get the fixed width and the validator; the name
                // accepts free text.
                if (frame) {
                    e->setFixedWidth(60);
                    e->setValidator(frames);
                }
                return e;
            };
            table.setCellWidget(i, 0, button(deleteIcon));
            table.setCellWidget(i, 1, edit(QString::fromUtf16(clip.takeName.data()), false));
            table.setCellWidget(i, 2, edit(QString::number(clip.startFrame), true));
            table.setCellWidget(i, 3, edit(QString::number(clip.endFrame), true));
            table.setCellWidget(i, 4, button(rangeIcon));
            table.setCellWidget(i, 5, button(playIcon));
            auto* enabled = new QCheckBox;
            enabled->setChecked(clip.enabled);
            table.setCellWidget(i, 6, enabled);
        }
        // Part of fill, so each timed iteration pays for event delivery just as the clip table's
        // does.
        FlushEvents();
    };
    fill(); // as the clip table starts with its rows: every iteration replaces a full table
    for (auto _ : state) {
        // Drops all rows with their cell widgets; the flush at the end of fill delivers the
        // deletions still pending.
        table.setRowCount(0);
        fill();
    }
    state.counters["widgets"] = kClips * 7.0;
}
BENCHMARK(BM_QTableWidgetCells)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    StartCOREInterface();
    ZarnSDK::QtHost::PrepareApplication(false);
    // Widgets need an application object, so it is created before the benchmarks run and outlives
    // them.
    QApplication application(argc, argv);
    const int status = bench::RunWithRatios(
        argc, argv, {{"BM_ClipTableRebuild", "BM_QTableWidgetCells", bench::AtMost(1.5)}});
    // If an option ended the run early, this call itself creates the folder and then removes it.
    fs::remove_all(Folder());
    return status;
}
