// The texture importer's settings file and its folder scans. The input is surfaceload.ini, then after a
// line "--- names" the files of a texture folder, one relative path a line ("name@" makes a link back to
// the folder). Any settings read write back and read again to the same settings; any folder scans with
// each file once, and no file the rules take lands in two groups.

#include "cmake/fuzz/fuzz_support.h"
#include "materials/surfaceload/folder_scan.h"
#include "materials/surfaceload/importer_settings.h"
#include "materials/surfaceload/texture_sets.h"

#include <QDir>

#include <set>

using namespace surfaceload;

namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// The rules as the importer's dialog makes them from the settings' lists.
ImporterRules RulesOf(const ImporterSettings& settings) {
    static const std::pair<const char*, MapSlot> kSlots[] = {
        {"ignore", Ignored},
        {"diffuse", Basecolor},
        {"metalness", Metalness},
        {"roughness", Roughness},
        {"glossiness", Glossiness},
        {"normal", Normal},
        {"AO", AO},
        {"opacity", Opacity},
        {"emission", Emission},
        {"displacement", Displacement},
    };
    ImporterRules rules;
    rules.extensions = SplitRuleList(QStringLiteral("exr\njpg\npng\ntga\ntif"));
    for (const auto& [key, text] : settings.lists) {
        if (key == QLatin1String("suffix"))
            rules.suffixes = SplitRuleList(text);
        else if (key == QLatin1String("resolutions"))
            rules.resolutions = SplitRuleList(text);
        for (const auto& [name, slot] : kSlots)
            if (key == QLatin1String(name))
                rules.slots[size_t(slot)] = SplitRuleList(text);
    }
    return rules;
}

bool SameSettings(const ImporterSettings& a, const ImporterSettings& b) {
    return a.lists == b.lists && a.expandAll == b.expandAll && a.populateMEdit == b.populateMEdit &&
           a.assignToSelection == b.assignToSelection && a.makeMtlLib == b.makeMtlLib &&
           a.customMtlLibPath == b.customMtlLibPath;
}

// A plain relative path of at most a few parts, or nothing.
bool PlainPath(std::string_view line) {
    if (line.empty() || line.size() > 120 || line.front() == '/' || line.find('\0') != std::string_view::npos)
        return false;
    for (const fs::path& part : fs::path(line))
        if (part == "." || part == ".." || part.empty())
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path ini = zarn_fuzz::Scratch() / "surfaceload.ini";
    const fs::path again = zarn_fuzz::Scratch() / "again.ini";
    const fs::path folder = zarn_fuzz::Scratch() / "textures";
    std::string_view names;
    for (const zarn_fuzz::Part& part :
         zarn_fuzz::SplitParts(zarn_fuzz::Text(data, size), "surfaceload.ini")) {
        if (part.name == "surfaceload.ini")
            zarn_fuzz::WriteFile(ini, part.bytes);
        else if (part.name == "names")
            names = part.bytes;
    }

    std::string error;
    std::error_code ec;
    fs::remove(again, ec); // written anew: a rewrite keeps the keys a file already held
    const ImporterSettings settings = ReadImporterSettings(Q(ini), &error);
    ZARN_FUZZ_CHECK(WriteImporterSettings(Q(again), settings.lists, settings, &error),
                    "the settings write: " + error);
    const ImporterSettings read = ReadImporterSettings(Q(again), &error);
    ZARN_FUZZ_CHECK(SameSettings(settings, read), "written settings read back as they were");

    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    int made = 0;
    for (size_t at = 0; at < names.size() && made < 24;) {
        const size_t end = std::min(names.find('\n', at), names.size());
        std::string_view line = names.substr(at, end - at);
        at = end + 1;
        const bool link = line.ends_with('@');
        if (link)
            line.remove_suffix(1);
        if (!PlainPath(line))
            continue;
        const fs::path path = folder / fs::path(line);
        fs::create_directories(path.parent_path(), ec);
        if (link)
            fs::create_directory_symlink(folder, path, ec);
        else
            zarn_fuzz::WriteFile(path, "");
        ++made;
    }

    const ImporterRules rules = RulesOf(settings);
    TextureSetStore store;
    std::set<QString> seen;
    FolderScan scan;
    scan.addFile = [&](const QString& path) {
        ZARN_FUZZ_CHECK(seen.insert(path).second, "each file once: " + path.toStdString());
        store.AddTextureFile(path, rules);
    };
    scan.log = [](const QString&) {};
    scan.Scan(Q(folder));
    store.Rebuild(rules);
    size_t grouped = 0;
    for (const auto& [key, entry] : store.Materials())
        grouped += entry.textures.size();
    for (const auto& [slot, records] : store.Exceptions())
        grouped += records.size();
    ZARN_FUZZ_CHECK(grouped <= store.Records().size(), "no record grouped twice");
    return 0;
}
