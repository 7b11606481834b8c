// Python files the host runs: any file is read whole and compiled by the host's Python, or refused with
// a traceback; a file holding a NUL is refused as Python refuses one. Compiled, not run: running is
// Python's own business, and fuzzed code could do anything a script may.

#include "cmake/fuzz/fuzz_support.h"
#include "platform/zarnhost/python_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zarnhost::PythonHost python(zarn_fuzz::Scratch() / "python");
    const auto file = zarn_fuzz::Scratch() / "script.py";
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    std::string source;
    WStr traceback;
    ZARN_FUZZ_CHECK(zarnhost::ReadPythonFile(file, source, traceback), "the file is read");
    ZARN_FUZZ_CHECK(source == zarn_fuzz::Text(data, size), "the file is read whole");
    if (!python.Started())
        return 0;
    const bool compiled = python.Compile(source, file.string(), traceback);
    if (source.find('\0') != std::string::npos)
        ZARN_FUZZ_CHECK(!compiled && traceback.ToUTF8().find("null bytes") != std::string::npos,
                        "a NUL is refused: " + traceback.ToUTF8());
    else if (!compiled)
        ZARN_FUZZ_CHECK(!traceback.isNull(), "a refusal has its traceback");
    return 0;
}
