// Saving and loading a preset with 1,000 clips, against QSettings (IniFormat) writing and reading the
// same sections and keys. Each run uses a file of its own, so that neither side reads a cached copy.

#include "bench/ratio_reporter.h"
#include "export/realtimeprep/game_export_preset.h"
#include "platform/kvxexporter/kvx_exporter.h"
#include "platform/zkernel/pathconfig.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kClips = 1000;

const fs::path& Folder() {
    // Runs once: makes the folder, points the host's path root into it and installs the exporter,
    // all before the first preset is made.
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("realtimeprep_bench_" + std::to_string(::getpid()));
        fs::create_directories(f);
        IPathConfigMgr::GetPathConfigMgr()->SetRoot(WStr::FromUTF8((f / "host").string()));
        kvx::InstallKvxExporter();
        return f;
    }();
    return folder;
}

fs::path NextFile() {
    // The counter is shared by both benchmarks and never reset, so no name is used twice in one
    // process: preset0.ini, preset1.ini and so on.
    static int run = 0;
    return Folder() / ("preset" + std::to_string(run++) + ".ini");
}

// Gives both benchmarks the same content: a few single settings and 1,000 clips, where clip 2 is
// "Take_2" with frames 20 to 29.
std::unique_ptr<GameExportPreset> MakePreset() {
    auto preset = std::unique_ptr<GameExportPreset>(new GameExportPreset(u"Bench"));
    preset->SetString(GameExportKey::Filename, u"hero");
    preset->SetString(GameExportKey::SelectionSet, u"Characters");
    preset->SetFloat(GameExportKey::ScaleFactor, 0.01f);
    for (int i = 0; i < kClips; ++i)
        preset->GetClips()->AddClip(WStr::Format(u"Take_%d", i), i * 10, i * 10 + 9, i % 3 != 0);
    return preset;
}

// The same sections, keys and value texts as the preset file.
struct Section {
    QString name;
    QStringList keys;
    QStringList values;
};

std::vector<Section> SectionsOf(const fs::path& presetFile) {
    std::vector<Section> sections;
    QSettings ini(QString::fromStdString(presetFile.string()), QSettings::IniFormat);
    for (const QString& group : ini.childGroups()) {
        Section s{group, {}, {}};
        // childKeys lists the keys of the current group, so each beginGroup needs its endGroup;
        // otherwise the next group would be looked up inside this one.
        ini.beginGroup(group);
        for (const QString& key : ini.childKeys()) {
            s.keys << key;
            s.values << ini.value(key).toString();
        }
        ini.endGroup();
        sections.push_back(std::move(s));
    }
    return sections;
}

void BM_PresetSaveAndLoad(benchmark::State& state) {
    Folder();
    const auto preset = MakePreset();
    // One object receives every load, so a load that added clips instead of replacing them would
    // show in the count after the loop.
    GameExportPreset loaded(u"Loaded");
    for (auto _ : state) {
        const fs::path file = NextFile();
        const WStr path = WStr::FromUTF8(file.string());
        // Loading is tried only if saving succeeded. A run marked with an error is left out of the
        // figures, so no ratio is formed from it.
        if (!preset->SaveToIni(path) || !loaded.LoadFromIni(path))
            state.SkipWithError("the preset file was not written and read");
        benchmark::DoNotOptimize(loaded.GetClips()->Count());
        fs::remove(file);
    }
    if (loaded.GetClips()->Count() != kClips)
        state.SkipWithError("clips lost");
}

void BM_QSettingsSaveAndLoad(benchmark::State& state) {
    Folder();
    const auto preset = MakePreset();
    const fs::path model = NextFile();
    // A real preset file supplies the sections and keys, so QSettings writes what the preset
    // writes. It is read and removed before timing starts.
    preset->SaveToIni(WStr::FromUTF8(model.string()));
    const std::vector<Section> sections = SectionsOf(model);
    fs::remove(model);
    for (auto _ : state) {
        const QString file = QString::fromStdString(NextFile().string());
        {
            // The block ends the writer before the reader below is opened.
            QSettings ini(file, QSettings::IniFormat);
            for (const Section& s : sections) {
                ini.beginGroup(s.name);
                for (qsizetype k = 0; k < s.keys.size(); ++k)
                    ini.setValue(s.keys[k], s.values[k]);
                ini.endGroup();
            }
            // Writes the pending values to the file at this point, inside the timed part.
            ini.sync();
        }
        // Summing the lengths makes every value be fetched and converted to text, so the read
        // cannot be skipped.
        qsizetype read = 0;
        {
            QSettings ini(file, QSettings::IniFormat);
            for (const QString& group : ini.childGroups()) {
                ini.beginGroup(group);
                for (const QString& key : ini.childKeys())
                    read += ini.value(key).toString().size();
                ini.endGroup();
            }
        }
        benchmark::DoNotOptimize(read);
        fs::remove(file.toStdString());
    }
}

BENCHMARK(BM_PresetSaveAndLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QSettingsSaveAndLoad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const int status = bench::RunWithRatios(
        argc, argv, {{"BM_PresetSaveAndLoad", "BM_QSettingsSaveAndLoad", bench::AtMost(2)}});
    // Runs after the benchmarks, with the status already taken, so clearing the folder does not
    // affect what is returned.
    fs::remove_all(Folder());
    return status;
}
