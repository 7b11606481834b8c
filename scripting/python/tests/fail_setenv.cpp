// Preloaded into the launcher: setenv fails for the variable that FAIL_SETENV names, as it would when
// the process runs out of memory.

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int setenv(const char* name, const char* value,
                                                             int overwrite) {
    const char* failing = std::getenv("FAIL_SETENV");
    if (failing && name && std::strcmp(failing, name) == 0) {
        errno = ENOMEM;
        return -1;
    }
    using Setenv = int (*)(const char*, const char*, int);
    static const auto real = reinterpret_cast<Setenv>(dlsym(RTLD_NEXT, "setenv"));
    return real(name, value, overwrite);
}
