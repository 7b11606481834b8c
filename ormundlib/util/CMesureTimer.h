#pragma once
// Timing probe placed around the solvers' heavy steps. Nothing switches a probe on, so it records
// nothing and writes no file.

#include <string>

namespace NOMD {

class CMesureTimer {
public:
    CMesureTimer(std::string sourceFile, int line, std::string outputFile, int openMode)
        : sourceFile(std::move(sourceFile)), line(line), outputFile(std::move(outputFile)),
          openMode(openMode) {}

    void Write(const std::string& label, int atLine) const {
        (void)label;
        (void)atLine;
    }

private:
    std::string sourceFile;
    int line;
    std::string outputFile;
    int openMode;
    bool switchedOn = false;
};

} // namespace NOMD
