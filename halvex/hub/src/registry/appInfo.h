#pragma once
// One application description, as read from a description file. Immutable once made; the directory
// keeps every record until the process ends, so plain pointers to it stay valid.

#include "halvex/hub/src/api/hubLayers.h"

#include <array>
#include <cstdint>
#include <string>

namespace Corvane {

using HalvexArchitecture = int32_t;

class AppInfo final : public AppInfoView {
public:
    using NumericVersion = std::array<uint32_t, 4>;

    AppInfo(std::string name, NumericVersion numericVersion, std::string stringVersion,
            std::string startWrapperPath, std::string executablePath, HalvexArchitecture architecture,
            std::string iconPath);

    const std::string& name() const { return m_name; }
    const std::string& startWrapperPath() const { return m_startWrapperPath; }
    const std::string& executablePath() const { return m_executablePath; }

    const char* getName() const override { return m_name.c_str(); }
    const char* getStringVersion() const override { return m_stringVersion.c_str(); }
    const char* getStartWrapperPath() const override { return m_startWrapperPath.c_str(); }
    const char* getExecutablePath() const override { return m_executablePath.c_str(); }
    const char* getIconPath() const override { return m_iconPath.c_str(); }
    NumericVersion getNumericVersion() const override { return m_numericVersion; }
    int32_t getArchitecture() const override { return m_architecture; }
    // An existing regular file at the executable path; errors other than "not there" throw.
    bool isInstalled() const override;

private:
    std::string m_name;
    NumericVersion m_numericVersion;
    std::string m_stringVersion;
    std::string m_startWrapperPath;
    std::string m_executablePath;
    HalvexArchitecture m_architecture;
    std::string m_iconPath;
};

} // namespace Corvane
