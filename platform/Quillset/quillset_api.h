#pragma once
// The installer service library's interface: its entry points, looked up by name, the table of event
// callbacks (reactors) a client hands it, and the event records it passes to them.

#include <cstdint>

extern "C" {

// What the service logs: two 8-bit texts (a category and a message).
using QuillsetLogCallback = void (*)(const char* category, const char* message);

// The service's progress: 32 bytes.
struct QuillsetProgressRecord {
    const char* text; // 8-bit text
    std::uint64_t unused;
    const char* message; // UTF-8
    std::int32_t current;
    std::int32_t total;
};
static_assert(sizeof(QuillsetProgressRecord) == 32);

// The end of an installation: 32 bytes. The lists are texts whose items are separated by '|'.
struct QuillsetResultRecord {
    std::uint64_t succeeded; // non-zero: true
    const char* message;     // UTF-8
    const char* installed;
    const char* failed;
};
static_assert(sizeof(QuillsetResultRecord) == 32);

// Five callbacks, in this order. The service keeps the table's address from AddReactor to RemoveReactor.
struct QuillsetReactorTable {
    void (*stateChanged)(std::uint32_t state);
    void (*progress)(const QuillsetProgressRecord* record);
    void (*finished)(const QuillsetResultRecord* record);
    void (*cancelled)();
    void (*closed)();
};

using QuillsetSetLogger = void (*)(QuillsetLogCallback log);
using QuillsetAddReactor = void (*)(const QuillsetReactorTable* table);
// Installer GUID, product key, product year, language; 0: the service is available.
using QuillsetInitialize = std::int32_t (*)(const char* guid, const char* product, const char* year,
                                            const char* language);
using QuillsetLaunch = void (*)();
using QuillsetUninitialize = bool (*)();
using QuillsetRemoveReactor = void (*)(const QuillsetReactorTable* table);

} // extern "C"
