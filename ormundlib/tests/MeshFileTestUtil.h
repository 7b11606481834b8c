#pragma once
// Small helpers of the mesh file tests: files in a folder of the test's own, and their text.

#include "ormundlib/meshio/CMeshIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace NOMD::test {

// A fresh folder below the test temporary folder, removed with its contents at the end.
class CTempFolder {
public:
    explicit CTempFolder(const std::string& name)
        : path(std::filesystem::path(::testing::TempDir()) /
               ("uvsolve_" + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~CTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    std::string operator/(const std::string& leaf) const { return (path / leaf).string(); }

    std::filesystem::path path;
};

inline std::vector<unsigned> IDsOf(const CMeshIO::IDs& ids) {
    std::vector<unsigned> out;
    for (unsigned i = 0; i < ids.size(); ++i)
        out.push_back(ids[i]);
    return out;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace NOMD::test
