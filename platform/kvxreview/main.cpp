// kvxreview FILE...: opens each KVX file (the host exporter's JSON form), prints what it holds and
// appends one line to its record: a JSON object with the arguments as received and the working folder.
// The record is the file KVXREVIEW_RECORD names, else "kvxreview-opened.jsonl" beside the program.
// Exits with 0 when every file opened, 1 when one did not, 2 without files.

#include "platform/kvxreview/kvx_file.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path RecordFile() {
    if (const char* named = std::getenv("KVXREVIEW_RECORD"); named && *named)
        return named;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::path(".") : program.parent_path()) / "kvxreview-opened.jsonl";
}

void Record(const std::vector<std::string>& arguments) {
    std::error_code ec;
    const fs::path folder = fs::current_path(ec);
    const nlohmann::json line = {{"arguments", arguments}, {"workingFolder", ec ? "" : folder.string()}};
    std::ofstream out(RecordFile(), std::ios::app);
    out << line.dump() << '\n';
    if (!out)
        std::fprintf(stderr, "kvxreview: cannot write the record %s\n", RecordFile().c_str());
}

bool Open(const std::string& file) {
    kvxreview::KvxContents contents;
    std::string why;
    if (!kvxreview::OpenKvxFile(file, contents, why)) {
        std::fprintf(stderr, "kvxreview: %s %s\n", file.c_str(), why.c_str());
        return false;
    }
    std::printf("kvxreview: %s: %zu nodes, %zu takes\n", file.c_str(), contents.nodes, contents.takes);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Record(arguments);
    if (arguments.empty()) {
        std::fputs("usage: kvxreview FILE...\n", stderr);
        return 2;
    }
    bool all = true;
    for (const std::string& file : arguments)
        all = Open(file) && all;
    return all ? 0 : 1;
}
