// The start-up apply of a defaults file of 20,000 keys (20 classes of 1,000 float parameters) against
// one reading of the same file with the host's ini rules.

#include "bench/ratio_reporter.h"
#include "materials/presetkeeper/defaults_store.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kClasses = 20;
constexpr int kParams = 1000;

// The constructor writes the defaults file and creates the classes and parameter blocks that its
// sections and keys refer to. Members are destroyed in reverse order of declaration, so the blocks
// go before the classes they point to, and the classes before the names; keep that order when
// adding fields.
struct Fixture {
    Fixture() {
        folder = fs::temp_directory_path() / ("bench_presetkeeper_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        IPathConfigMgr::GetPathConfigMgr()->SetDir(APP_USER_SETTINGS_DIR,
                                                   WStr::FromUTF8(folder.string()).data());
        GetCOREInterface()->SetQuietMode(TRUE);
        std::ofstream ini(folder / "DefaultParameters.ini");
        // Growing the vector would move the strings, and a short string may hold its characters
        // inside the object, so an earlier c_str() could dangle.
        names.reserve(kClasses); // the classes keep pointers to their names
        for (int c = 0; c < kClasses; ++c) {
            names.push_back(u"Bench" + std::u16string(WStr::Format(u"%d", c).str()));
            classes.push_back(std::make_unique<HostClassDesc>(names.back().c_str(), names.back().c_str(),
                                                              u"Bench", GEOMOBJECT_CLASS_ID,
                                                              Class_ID(0x5000 + c, 7), nullptr));
            std::vector<ParamDef> defs;
            // Hexadecimal applies to the class number alone: class 10 gives "[10:500A:7]", the
            // same pair as its Class_ID. The switch back to decimal keeps the parameter numbers
            // below readable as written.
            ini << "[10:" << std::hex << std::uppercase << 0x5000 + c << std::dec << ":7]\n";
            for (int p = 0; p < kParams; ++p) {
                const std::string name = "param" + std::to_string(p);
                defs.push_back(
                    ParamDef(static_cast<ParamID>(p), WStr::FromUTF8(name).data(), TYPE_FLOAT).Default(0.0f));
                // Every value differs from the coded default of 0: param0 gets 0.25 and param3
                // gets 3.25.
                ini << name << "=f:" << p << ".250000\n";
            }
            blocks.push_back(std::make_unique<ParamBlockDesc2>(0, u"params", 0, classes.back().get(), 0, 0,
                                                               std::move(defs)));
        }
        path = folder / "DefaultParameters.ini";
    }
    ~Fixture() { fs::remove_all(folder); }
    fs::path folder;
    fs::path path;
    std::vector<std::u16string> names;
    std::vector<std::unique_ptr<HostClassDesc>> classes;
    std::vector<std::unique_ptr<ParamBlockDesc2>> blocks;
};

Fixture& Defaults() {
    // Built on the first call and destroyed after main returns, which is when the folder is
    // removed.
    static Fixture f;
    return f;
}

void ApplyAtStartUp(benchmark::State& state) {
    // Builds the fixture before timing starts, so writing the file is not measured.
    Defaults();
    for (auto _ : state) {
        // Each start of the host begins with an empty factory table.
        presetkeeper::DefaultsStore::Get().Reset();
        presetkeeper::DefaultsStore::Get().ApplyStoredDefaults(true, nullptr);
    }
    // Reset starts each iteration, so this is the count left by the last apply, not a sum over all
    // of them.
    state.counters["overridden"] =
        static_cast<double>(presetkeeper::DefaultsStore::Get().FactoryDefaultCount());
}

// The anchor: the file read once and every value fetched.
void ReadFileOnce(benchmark::State& state) {
    // Goes through the fixture as well, so the file exists even when a filter selects only this
    // benchmark.
    const fs::path path = Defaults().path;
    for (auto _ : state) {
        ZarnSDK::Util::IniFile ini;
        ini.Load(path);
        const ZarnSDK::Util::IniLookup values(ini);
        size_t length = 0;
        for (const auto& section : values.SectionNames()) {
            for (const auto& key : ini.KeyNames(section))
                length += values.Value(section, key)->size();
        }
        // Using the summed length keeps the compiler from dropping the lookups.
        benchmark::DoNotOptimize(length);
    }
}

BENCHMARK(ApplyAtStartUp)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFileOnce)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The fixture uses the host's path manager and core interface, so the host is started before
    // any benchmark can run.
    StartCOREInterface();
    return bench::RunWithRatios(argc, argv, {{"ApplyAtStartUp", "ReadFileOnce", bench::AtMost(3)}});
}
