// The importer's folder scan and material tree over 20,000 texture files (20 folders of 100 materials
// with 10 maps each) against Qt's recursive directory listing of the same files plus a two-column
// tree widget of the same materials and files.

#include "bench/ratio_reporter.h"
#include "materials/surfaceload/surfaceload_dlg.h"
#include "platform/ZarnQtBridge/tests/qt_test_app.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace {

constexpr int kFolders = 20;
constexpr int kMaterials = 100; // per folder
// The middle part of a file name, as in material7_rough_2k.png. What stands before the first
// underscore is shared by the ten files of a material, and the anchor groups by it.
const char* const kMaps[] = {"col",  "rough",   "metal", "nrm",   "ao",
                             "disp", "opacity", "emit",  "gloss", "preview"};

struct Fixture {
    Fixture() {
        zarnqt_test::EnsureHost();
        IPathConfigMgr::GetPathConfigMgr()->SetDir(
            APP_PLUGCFG_DIR, reinterpret_cast<const MCHAR*>(dir.filePath(QStringLiteral("cfg")).utf16()));
        root = dir.filePath(QStringLiteral("textures"));
        for (int f = 0; f < kFolders; ++f) {
            const QString folder = root + QStringLiteral("/set%1").arg(f, 2, 10, QLatin1Char('0'));
            QDir().mkpath(folder);
            for (int m = 0; m < kMaterials; ++m) {
                for (const char* map : kMaps) {
                    // Opening for writing creates an empty file, and the QFile closes it on
                    // leaving scope, so the benchmarks work on names and not on image data.
                    QFile file(folder +
                               QStringLiteral("/material%1_%2_2k.png").arg(m).arg(QLatin1String(map)));
                    file.open(QIODevice::WriteOnly);
                }
            }
        }
        dialog = std::make_unique<surfaceload::surfaceloadDlg>();
        clear = dialog->findChild<QPushButton*>(QStringLiteral("clearList"));
    }
    // Declared first and so destroyed last: the dialog is gone before the temporary folder is
    // removed.
    QTemporaryDir dir;
    QString root;
    std::unique_ptr<surfaceload::surfaceloadDlg> dialog;
    QPushButton* clear = nullptr;
};

// Built on the first call, which a benchmark makes before its loop, so creating the files is not
// timed. That call also comes after main has run StartCOREInterface, which a plain global would
// not wait for.
Fixture& Files() {
    static Fixture f;
    return f;
}

void ScanAndTree(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) {
        f.clear->click();
        f.dialog->ScanTextureFolder(f.root, true);
        f.dialog->PopulateMaterialTree();
    }
    state.counters["files"] = static_cast<double>(f.dialog->Store().Records().size());
}

// The anchor: the same files listed, and a tree of one item per material with one child per file,
// expanded.
void ListingAndTreeWidget(benchmark::State& state) {
    Fixture& f = Files();
    QTreeWidget tree;
    tree.setColumnCount(2);
    for (auto _ : state) {
        tree.clear();
        QStringList files;
        QDirIterator it(f.root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // The loop below starts a new item when the name differs from that of the previous path,
        // so a material's files must be adjacent. QDirIterator promises no order.
        files.sort();
        QTreeWidgetItem* material = nullptr;
        QString current;
        for (const QString& path : files) {
            const qsizetype slash = path.lastIndexOf(u'/');
            // A path ending in /set00/material7_rough_2k.png gives material7. The search for the
            // underscore starts at the slash, so underscores in the folders above do not matter.
            const QString name = path.mid(slash + 1, path.indexOf(u'_', slash) - slash - 1);
            // Names recur in each folder, but a sorted folder ends with material9 and the next
            // begins with material0, so the change is still seen and 20 x 100 = 2000 items result.
            if (!material || name != current) {
                material = new QTreeWidgetItem(&tree, {name, QString()});
                material->setCheckState(0, Qt::Checked);
                current = name;
            }
            new QTreeWidgetItem(material, {path, QStringLiteral("  Basecolor")});
        }
        tree.expandAll(); // as the importer shows its materials by default
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
}

BENCHMARK(ScanAndTree)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ListingAndTreeWidget)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    StartCOREInterface();
    return bench::RunWithRatios(argc, argv, {{"ScanAndTree", "ListingAndTreeWidget", bench::AtMost(2)}});
}
