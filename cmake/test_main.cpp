// The main of every test program: starts the host's core first when the program links the kernel, so
// that code running at load time (plug-in statics) finds a host, as it does in the host program.

#include <gtest/gtest.h>

extern "C" __attribute__((weak)) void ZarnStartCOREInterface();

namespace {

__attribute__((constructor(101))) void StartHost() {
    if (ZarnStartCOREInterface)
        ZarnStartCOREInterface();
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
