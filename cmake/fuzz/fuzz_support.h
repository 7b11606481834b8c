#pragma once
// What the fuzz targets share. Each target defines LLVMFuzzerTestOneInput (and may define
// LLVMFuzzerInitialize); under the fuzz preset libFuzzer drives it, elsewhere the replay main runs it
// once over every file of its corpus and crash folders.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// An oracle that does not hold: says what and aborts, so that the fuzzer keeps the input as a crash.
#define ZARN_FUZZ_CHECK(condition, what)                                                              \
    ((condition) ? (void)0 : ::zarn_fuzz::Fail(#condition, (what), __FILE__, __LINE__))

namespace zarn_fuzz {

[[noreturn]] void Fail(const char* condition, const std::string& what, const char* file, int line);

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process's own under the temporary folder, made on first use and removed at exit.
const std::filesystem::path& Scratch();
// Writes the bytes to the file, replacing it.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& file);

// An input that stands for several files: the first part is named by the caller, and every line
// "--- NAME" (a plain file name, no folders) starts the part named NAME.
struct Part {
    std::string name;
    std::string_view bytes;
};
std::vector<Part> SplitParts(std::string_view input, std::string_view firstName);

} // namespace zarn_fuzz
