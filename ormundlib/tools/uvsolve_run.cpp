// uvsolve-run: unwraps a mesh file through the UV engine's entry object, as a host would drive it.
//
//   uvsolve-run IN.obj|IN.stl [-o OUT.obj] [--layout L.obj] [--props] [--task NAME[=PARAMS]]...
//
// Runs Init, imports the file, runs each task with its parameter tree (the value tree's text form,
// "table {...}", or "{...}" for short), then exports the UVs to OUT.obj (with the engine's property
// line under --props) and the texture layout to L.obj. Progress goes to standard error, Ctrl-C asks
// the engine to stop, a summary line follows each task; an error is reported as "FILE: message" and
// ends the run with exit code 1.

#include "ormundlib/api/COrmundAPI.h"
#include "ormundlib/util/CEx.h"
#include "ormundlib/value/CVal.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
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
    bool props = false;
    std::vector<STask> tasks;
};

// A failure to report: the file it concerns and the message.
struct SFailure {
    std::string file, message;
};

[[noreturn]] void Fail(const std::string& file, const std::string& message) {
    throw SFailure{file, message};
}

constexpr const char* kUsage =
    "usage: uvsolve-run IN.obj|IN.stl [-o OUT.obj] [--layout L.obj] [--props] [--task NAME[=PARAMS]]...";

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

int Main(int argc, char** argv) {
    const SOptions o = ParseArguments(argc, argv);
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
    for (const STask& task : o.tasks)
        Run(api, o.input, task.name, ParseParams(o.input, task));
    if (!o.output.empty()) {
        CRef p(VT_TABLE, none);
        p->Add("File.Path", CRef(o.output, none));
        if (o.props)
            p->Add("File.UVWProps", CRef(true, none));
        Run(api, o.output, "Export", p);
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
