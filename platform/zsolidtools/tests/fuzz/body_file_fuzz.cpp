// Body files as scenes name them: STEP (an input that starts as STEP files do) or the kernel's own
// form. Any file becomes a body the kernel finds valid or is refused with the reason; a damaged STEP
// file that makes the kernel's reader fail takes only the reader's child process with it.

#include "cmake/fuzz/fuzz_support.h"
#include "platform/zsolidtools/body_makers.h"
#include "platform/zsolidtools/brep_object.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = zarn_fuzz::Text(data, size);
    const auto file = zarn_fuzz::Scratch() / (bytes.starts_with("ISO-10303") ? "part.step" : "part.brep");
    zarn_fuzz::WriteFile(file, bytes);
    try {
        const std::unique_ptr<IwBrep> body = zsolid::ReadBodyFile(HostSolidContext(), file, 0.001);
        ZARN_FUZZ_CHECK(body != nullptr, "a body or a reason");
    } catch (const std::invalid_argument& refused) {
        ZARN_FUZZ_CHECK(*refused.what() != '\0', "a refusal says why");
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return 0;
}
