// uvsolve-run: unwraps a mesh file through the UV engine's entry object, as a host would drive it.
//
//   uvsolve-run IN.obj|IN.stl [-o OUT.obj] [--layout L.obj] [--props] [--unfold] [--optimize] [--pack]
//               [--task NAME[=PARAMS]]... [--cut] [--seams KIND]
//
// --seams KIND (OBJ input) unwraps a mesh in one go: a Select task with that seam finder (organic,
// baking, manufactured, network, handles, pipes, segmentation, sharpest, tree or hardsurf) runs
// first, its seams are cut as --cut does, then Unfold, Optimize and Pack.
//
// --cut (OBJ input): after each Select task, its returned edges ("ReturnEdgesSel") are cut as seams
// in the program's own texture corners, the cut mesh is imported again as arrays, and --unfold,
// --optimize and --pack run after the tasks instead of before them.
//
// --unfold and --optimize run Unfold and Optimize with the flip and border guards on, then --pack
// packs the islands into the unit box and prints the utilisation, all before the --task tasks; with
// -o, the written layout's flipped triangles and distortion are printed.
// Runs Init, imports the file, runs each task with its parameter tree (the value tree's text form,
// "table {...}", or "{...}" for short), then exports the UVs to OUT.obj (with the engine's property
// line under --props) and the texture layout to L.obj. Progress goes to standard error, Ctrl-C asks
// the engine to stop, a summary line follows each task; an error is reported as "FILE: message" and
// ends the run with exit code 1.

#include "ormundlib/api/COrmundAPI.h"
#include "ormundlib/quality/LayoutMeasures.h"
#include "ormundlib/util/CEx.h"
#include "ormundlib/value/CVal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace NOMD;

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnInterrupt(int) {
    stopRequested = 1;
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

bool ShouldStop() {
    return stopRequested != 0;
}

const char* currentTask = "";
int shownPercent = -1;

void ShowProgress(double progress) {
    const int percent = int(progress * 100 + 0.5);
    if (percent == shownPercent || percent < 0 || percent > 100)
        return;
    shownPercent = percent;
    std::fprintf(stderr, "\r%s %3d%%", currentTask, percent);
    std::fflush(stderr);
}

struct STask {
    std::string name;
    std::string params; // value text, empty for none
};

struct SOptions {
    std::string input, output, layout;
    bool props = false, unfold = false, optimize = false, pack = false, cut = false;
    std::vector<STask> tasks;
};

// A failure to report: the file it concerns and the message.
struct SFailure {
    std::string file, message;
};

[[noreturn]] void Fail(const std::string& file, const std::string& message) {
    throw SFailure{file, message};
}

constexpr const char* kUsage = "usage: uvsolve-run IN.obj|IN.stl [-o OUT.obj] [--layout L.obj] [--props] "
                               "[--unfold] [--optimize] [--pack] "
                               "[--task NAME[=PARAMS]]... [--cut] [--seams KIND]";

// The finder table of each --seams kind.
const std::map<std::string, std::string> kSeamFinders = {
    {"organic", "Organic"},           {"baking", "Baking"},          {"manufactured", "Manufactured"},
    {"network", "Network"},           {"handles", "HandlesCutter"},  {"pipes", "PipesCutter"},
    {"segmentation", "Segmentation"}, {"sharpest", "SharpestEdges"}, {"tree", "TreeSegmentation"},
    {"hardsurf", "HardSurfCutter"}};

SOptions ParseArguments(int argc, char** argv) {
    SOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail("uvsolve-run", a + " needs a value; " + kUsage);
            return argv[++i];
        };
        if (a == "-o")
            o.output = value();
        else if (a == "--layout")
            o.layout = value();
        else if (a == "--props")
            o.props = true;
        else if (a == "--unfold")
            o.unfold = true;
        else if (a == "--cut")
            o.cut = true;
        else if (a == "--seams") {
            const std::string kind = value();
            const auto finder = kSeamFinders.find(kind);
            if (finder == kSeamFinders.end())
                Fail("uvsolve-run", "unknown seam finder " + kind + "; " + kUsage);
            o.cut = o.unfold = o.optimize = o.pack = true;
            o.tasks.insert(o.tasks.begin(),
                           {"Select", "{PrimType string \"Edge\" " + finder->second +
                                          " table {} Select bool true ReturnEdgesSel bool true }"});
        } else if (a == "--optimize")
            o.optimize = true;
        else if (a == "--pack")
            o.pack = true;
        else if (a == "--task") {
            const std::string t = value();
            const std::size_t eq = t.find('=');
            o.tasks.push_back({t.substr(0, eq), eq == std::string::npos ? std::string() : t.substr(eq + 1)});
            if (o.tasks.back().name.empty())
                Fail("uvsolve-run", "--task needs a task name; " + std::string(kUsage));
        } else if (!a.empty() && a[0] == '-')
            Fail("uvsolve-run", "unknown option " + a + "; " + kUsage);
        else if (o.input.empty())
            o.input = a;
        else
            Fail("uvsolve-run", "more than one input file; " + std::string(kUsage));
    }
    if (o.input.empty())
        Fail("uvsolve-run", kUsage);
    return o;
}

// The parameter tree of a task from its text; "{...}" is a table.
CRef ParseParams(const std::string& file, const STask& task) {
    if (task.params.empty())
        return CRef(VT_TABLE, none);
    std::string text = task.params;
    const std::size_t first = text.find_first_not_of(" \t");
    if (first != std::string::npos && text[first] == '{')
        text = "table " + text;
    std::istringstream is(text);
    try {
        CRef params(is);
        return params;
    } catch (const CEx& e) {
        Fail(file, task.name + ": the parameters do not read as a value: " + e.what());
    }
}

// "Error" entries, with the topology errors' own messages and their vertices in the file's numbering.
std::string ErrorText(const CRef& result) {
    std::string text = COrmundAPI::GetErrorString(result);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (const char* list : {"Error.Topo3D.Errors", "Error.TopoUV.Errors"}) {
        if (!result->Exists(list))
            continue;
        const CTable& errors = result->GetTable(list);
        for (std::size_t i = 0; i < errors.Size(); ++i) {
            const CVal& e = *errors.GetAt(i);
            if (i == 5) {
                text += "\n  ... " + std::to_string(errors.Size() - 5) + " more";
                break;
            }
            text += "\n  " + e.GetString("Msg");
            const std::vector<int> ids =
                e.Exists("ImportedVertIDs") ? e.GetInts("ImportedVertIDs") : std::vector<int>();
            if (!ids.empty()) {
                text += " (vertices";
                for (const int id : ids)
                    text += " " + std::to_string(id + 1);
                text += ")";
            }
        }
    }
    return text;
}

// Runs the task, ending the run on an error; returns its result.
CRef Run(COrmundAPI& api, const std::string& file, const std::string& name, const CRef& params) {
    currentTask = name.c_str();
    shownPercent = -1;
    const auto start = std::chrono::steady_clock::now();
    CRef result;
    try {
        result = api.Do(name, params);
    } catch (const CEx& e) {
        if (shownPercent >= 0)
            std::fputc('\n', stderr);
        Fail(file, name + ": " + e.what());
    }
    if (shownPercent >= 0)
        std::fputc('\n', stderr);
    if (stopRequested)
        Fail(file, name + ": stopped");
    if (COrmundAPI::HasError(result))
        Fail(file, ErrorText(result));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string summary = name + ": done in " + std::to_string(seconds).substr(0, 5) + " s";
    if (name != "Export" && name != "Init") {
        // The islands of the mesh, from the engine's index table.
        CRef query(VT_TABLE, none);
        query->Add("IndexTable.PolygonIDsToIslandIDs", CRef(true, none));
        const CRef table = api.Do("Export", query);
        const std::vector<int> ids = table->GetInts("IndexTable.PolygonIDsToIslandIDs");
        const std::set<int> islands(ids.begin(), ids.end());
        summary += ", " + std::to_string(ids.size()) + " polygons in " + std::to_string(islands.size()) +
                   (islands.size() == 1 ? " island" : " islands");
    }
    std::fprintf(stderr, "%s\n", summary.c_str());
    if (COrmundAPI::HasWarning(result)) {
        std::string warning = COrmundAPI::GetWarningString(result);
        while (!warning.empty() && (warning.back() == '\n' || warning.back() == ' '))
            warning.pop_back();
        std::fprintf(stderr, "%s: warning: %s\n", file.c_str(), warning.c_str());
    }
    return result;
}

// The written layout's defects and distortion, read back from the file.
void PrintLayoutMeasures(const std::string& path) {
    SLayoutMesh layout;
    std::string error;
    if (!ReadObjLayout(path, layout, error))
        Fail(path, "the written layout does not read back: " + error);
    const SLayoutMeasures m = MeasureLayout(layout);
    constexpr double kDegrees = 180 / 3.14159265358979323846;
    std::fprintf(
        stderr,
        "layout: %zu triangles, %zu flipped, %zu degenerate, %zu crossing border pairs, %zu overlapping "
        "island pairs, %zu %s; angle distortion %.3f deg (largest %.3f deg), area distortion %.4f\n",
        m.triangles, m.flips, m.degenerate, m.crossings, m.overlaps, m.islands,
        m.islands == 1 ? "island" : "islands", m.angleMean * kDegrees, m.angleMax * kDegrees, m.areaMean);
}

// The polygons of an OBJ file by position ids (from 0) and its positions.
struct SPolyMesh {
    std::vector<double> xyz;
    std::vector<std::vector<int>> polys;
};

SPolyMesh ReadObjPolygons(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        Fail(path, "cannot be read");
    SPolyMesh m;
    for (std::string line; std::getline(in, line);) {
        std::istringstream is(line);
        std::string tag;
        is >> tag;
        if (tag == "v") {
            double x = 0, y = 0, z = 0;
            if (!(is >> x >> y >> z) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                Fail(path, "a position does not read as three finite numbers: " + line);
            m.xyz.insert(m.xyz.end(), {x, y, z});
        } else if (tag == "f") {
            std::vector<int> poly;
            for (std::string c; is >> c;) {
                long id = 0;
                try {
                    id = std::stol(c.substr(0, c.find('/')));
                } catch (const std::exception&) {
                    Fail(path, "a face corner does not read as a position: " + line);
                }
                const long count = long(m.xyz.size() / 3);
                const long zeroBased = id < 0 ? count + id : id - 1;
                if (zeroBased < 0 || zeroBased >= count)
                    Fail(path, "a face names a position the file does not hold: " + line);
                poly.push_back(int(zeroBased));
            }
            if (poly.size() < 3)
                Fail(path, "a face has fewer than three corners: " + line);
            m.polys.push_back(std::move(poly));
        }
    }
    return m;
}

// Texture ids for the polygons' corners, shared round each position except across the cut sides
// (polygon, place in its side cycle) and across sides of more or fewer than two polygons.
std::vector<int> CutTextureIDs(const SPolyMesh& m, const std::set<std::pair<int, int>>& cutSides,
                               int& count) {
    std::vector<std::size_t> first(m.polys.size() + 1, 0);
    for (std::size_t p = 0; p < m.polys.size(); ++p)
        first[p + 1] = first[p] + m.polys[p].size();
    std::vector<std::size_t> parent(first.back());
    for (std::size_t i = 0; i < parent.size(); ++i)
        parent[i] = i;
    const auto find = [&](std::size_t x) {
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    };
    std::map<std::pair<int, int>, std::vector<std::pair<std::size_t, std::size_t>>> sides;
    std::set<std::pair<int, int>> cut;
    for (std::size_t p = 0; p < m.polys.size(); ++p)
        for (std::size_t k = 0; k < m.polys[p].size(); ++k) {
            const int a = m.polys[p][k], b = m.polys[p][(k + 1) % m.polys[p].size()];
            const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
            sides[key].push_back({p, k});
            if (cutSides.count({int(p), int(k)}))
                cut.insert(key);
        }
    for (const auto& [key, list] : sides) {
        if (list.size() != 2 || cut.count(key))
            continue;
        for (const int v : {key.first, key.second}) {
            std::size_t corners[2];
            for (int s = 0; s < 2; ++s) {
                const auto [p, k] = list[std::size_t(s)];
                const std::size_t n = m.polys[p].size();
                corners[s] = first[p] + (m.polys[p][k] == v ? k : (k + 1) % n);
            }
            parent[find(corners[0])] = find(corners[1]);
        }
    }
    std::map<std::size_t, int> ids;
    std::vector<int> out(parent.size());
    for (std::size_t i = 0; i < parent.size(); ++i)
        out[i] = ids.emplace(find(i), int(ids.size())).first->second;
    count = int(ids.size());
    return out;
}

// Imports the file's polygons again with texture corners cut along the sides.
void ImportCut(COrmundAPI& api, const std::string& file, const SPolyMesh& m,
               const std::set<std::pair<int, int>>& cutSides) {
    int count = 0;
    const std::vector<int> uvwIDs = CutTextureIDs(m, cutSides, count);
    std::vector<int> sizes, xyzIDs;
    for (const auto& poly : m.polys) {
        sizes.push_back(int(poly.size()));
        xyzIDs.insert(xyzIDs.end(), poly.begin(), poly.end());
    }
    // Each texture corner starts at its position; the unfold flattens it.
    std::vector<double> uvw(3 * std::size_t(count));
    for (std::size_t i = 0; i < uvwIDs.size(); ++i)
        for (int c = 0; c < 3; ++c)
            uvw[3 * std::size_t(uvwIDs[i]) + std::size_t(c)] =
                m.xyz[3 * std::size_t(xyzIDs[i]) + std::size_t(c)];
    CRef p(VT_TABLE, none);
    p->Add("Data.PolySizes", CRef(sizes, none));
    p->Add("Data.PolyXYZIDs", CRef(xyzIDs, none));
    p->Add("Data.CoordsXYZ", CRef(m.xyz, none));
    p->Add("Data.PolyUVWIDs", CRef(uvwIDs, none));
    p->Add("Data.CoordsUVW", CRef(uvw, none));
    Run(api, file, "Import", p);
}

constexpr double kPackSpacing = 0.01;

// The islands' UV area over the area of the box round all of them.
void PrintUtilisation(COrmundAPI& api) {
    CRef query(VT_TABLE, none);
    query->Add("Data", CRef(VT_TABLE, none));
    const CRef data = api.Do("Export", query);
    const std::vector<int> sizes = data->GetInts("Data.PolySizes");
    const std::vector<int> ids = data->GetInts("Data.PolyUVWIDs");
    const std::vector<double> uvw = data->GetDoubles("Data.CoordsUVW");
    double area = 0, xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
    std::size_t at = 0;
    for (const int n : sizes) {
        double twice = 0;
        for (int k = 0; k < n && at + std::size_t(n) <= ids.size(); ++k) {
            const std::size_t a = 3 * std::size_t(ids[at + std::size_t(k)]);
            const std::size_t b = 3 * std::size_t(ids[at + std::size_t((k + 1) % n)]);
            if (b + 1 >= uvw.size() || a + 1 >= uvw.size())
                continue;
            twice += uvw[a] * uvw[b + 1] - uvw[b] * uvw[a + 1];
            xmin = std::min(xmin, uvw[a]), xmax = std::max(xmax, uvw[a]);
            ymin = std::min(ymin, uvw[a + 1]), ymax = std::max(ymax, uvw[a + 1]);
        }
        area += std::fabs(twice) / 2;
        at += std::size_t(std::max(n, 0));
    }
    const double box = xmax > xmin && ymax > ymin ? (xmax - xmin) * (ymax - ymin) : 0;
    std::fprintf(stderr, "pack: utilisation %.4f (island area %.4g in a used box of %.4g)\n",
                 box > 0 ? area / box : 0.0, area, box);
}

int Main(int argc, char** argv) {
    const SOptions o = ParseArguments(argc, argv);
    if (o.cut && (o.input.size() < 4 || o.input.compare(o.input.size() - 4, 4, ".obj") != 0))
        Fail(o.input, "--cut reads the polygons of an OBJ file only");
    COrmundAPI api;
    api.RegisterStopCallback(ShouldStop);
    api.RegisterUpdateProgressCallback(ShowProgress);
    std::signal(SIGINT, OnInterrupt);

    Run(api, o.input, "Init", CRef(VT_TABLE, none));
    CRef import(VT_TABLE, none);
    import->Add("File.Path", CRef(o.input, none));
    import->Add("File.XYZUVW", CRef(true, none));
    import->Add("File.UVWProps", CRef(true, none));
    import->Add("File.ImportGroups", CRef(true, none));
    Run(api, o.input, "Import", import);
    const auto solve = [&] {
        if (o.unfold) {
            CRef p(VT_TABLE, none);
            for (const char* key :
                 {"ProcessNonFlats", "ProcessJustCut", "TriangleFlips", "BorderIntersections"})
                p->Add(key, CRef(true, none));
            p->Add("Iterations", CRef(o.optimize ? -1 : 1, none));
            Run(api, o.input, "Unfold", p);
        }
        if (o.optimize) {
            CRef p(VT_TABLE, none);
            p->Add("TriangleFlips", CRef(true, none));
            p->Add("BorderIntersection", CRef(true, none));
            Run(api, o.input, "Optimize", p);
        }
        if (o.pack) {
            // Scaled whole into the unit box, the islands a little apart so that texels do not bleed.
            CRef p(VT_TABLE, none);
            p->Add("LayoutScalingMode", CRef(2, none));
            p->Add("SpacingSize", CRef(kPackSpacing, none));
            Run(api, o.input, "Pack", p);
            PrintUtilisation(api);
        }
    };
    SPolyMesh polygons;
    std::set<std::pair<int, int>> cutSides;
    if (o.cut)
        polygons = ReadObjPolygons(o.input);
    else
        solve();
    for (const STask& task : o.tasks) {
        const CRef result = Run(api, o.input, task.name, ParseParams(o.input, task));
        if (o.cut && task.name == "Select" && result.IsValid() && result->Exists("EdgeSelection")) {
            const std::vector<int> pairs = result->GetInts("EdgeSelection");
            for (std::size_t k = 0; k + 1 < pairs.size(); k += 2)
                if (pairs[k + 1] >= 0)
                    cutSides.insert({pairs[k], pairs[k + 1]});
        }
    }
    if (o.cut) {
        ImportCut(api, o.input, polygons, cutSides);
        solve();
    }
    if (!o.output.empty()) {
        CRef p(VT_TABLE, none);
        p->Add("File.Path", CRef(o.output, none));
        if (o.props)
            p->Add("File.UVWProps", CRef(true, none));
        Run(api, o.output, "Export", p);
        if (o.unfold || o.optimize)
            PrintLayoutMeasures(o.output);
    }
    if (!o.layout.empty()) {
        CRef p(VT_TABLE, none);
        p->Add("File.Path", CRef(o.layout, none));
        p->Add("File.UVWInXYZ", CRef(VT_TABLE, none));
        Run(api, o.layout, "Export", p);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const SFailure& f) {
        std::fprintf(stderr, "%s: %s\n", f.file.c_str(), f.message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "uvsolve-run: %s\n", e.what());
    }
    return 1;
}
