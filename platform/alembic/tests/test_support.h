#pragma once
// Helpers shared by the archive tests: scratch files and hex fixtures.

#include "platform/alembic/reader/archive_reader.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace abctest {

// A fresh file path in a directory of its own, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir =
            std::filesystem::temp_directory_path() / ("abc_" + std::string(info->test_suite_name()) + "_" +
                                                      info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~ScratchDir() { std::filesystem::remove_all(m_dir); }
    std::string file(const std::string& iName) const { return (m_dir / iName).string(); }
    const std::filesystem::path& dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
};

inline std::vector<uint8_t> ReadBytes(const std::string& iFile) {
    std::ifstream in(iFile, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& iFile, const std::vector<uint8_t>& iBytes) {
    std::ofstream out(iFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(iBytes.data()), static_cast<std::streamsize>(iBytes.size()));
}

// Hex bytes separated by blanks, "quoted text" as its bytes, '#' comments to the end of the line.
inline std::vector<uint8_t> ReadHexFixture(const std::string& iFile) {
    std::ifstream in(iFile);
    std::vector<uint8_t> out;
    std::string line;
    while (std::getline(in, line)) {
        for (size_t i = 0; i < line.size();) {
            const char c = line[i];
            if (c == '#')
                break;
            if (c == '"') {
                const size_t end = line.find('"', i + 1);
                out.insert(out.end(), line.begin() + static_cast<long>(i) + 1,
                           line.begin() + static_cast<long>(end));
                i = end + 1;
            } else if (std::isxdigit(static_cast<unsigned char>(c))) {
                out.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
                i += 2;
            } else {
                ++i;
            }
        }
    }
    return out;
}

// Reads the archive and checks its keys and hashes.
inline abcread::Archive ReadChecked(const std::string& iFile) {
    abcread::Archive archive(iFile);
    const std::vector<std::string> problems = archive.verify();
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
    return archive;
}

// The property at iPath below object iObject; throws when there is none.
inline const abcread::Property& Prop(const abcread::Archive& iArchive, const std::string& iObject,
                                     const std::string& iPath) {
    const abcread::Object* o = iArchive.object(iObject);
    const abcread::Property* p = o ? o->property(iPath) : nullptr;
    if (!p)
        throw std::runtime_error("no property " + iPath + " on " + iObject);
    return *p;
}

} // namespace abctest
