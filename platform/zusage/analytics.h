#pragma once
// Usage analytics. The stand-in records what it is sent, only while data collection is on (it starts
// off), so that tests can read the payloads back.

#include "platform/zarnutil/wstr.h"
#include "platform/zusage/zusage_export.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace ZarnSDK {

class ZUSAGE_EXPORT Analytics {
public:
    using KeyValue = std::pair<WStr, WStr>;
    struct Payload {
        std::vector<WStr> categories; // or the one payload name
        std::vector<KeyValue> pairs;
    };

    static bool IsDataCollectionActive();
    static void SetDataCollectionActive(bool active);
    // False, recording nothing, while collection is off.
    static bool SendPayload(const std::vector<WStr>& categories, const std::vector<KeyValue>& pairs);
    static bool SendPayload(const WStr& name, const std::vector<KeyValue>& pairs);

    static const std::vector<Payload>& Recorded();
    static void ClearRecorded();
};

struct FileExportRecord {
    WStr fileName;
    bool success = false;
    std::vector<Analytics::KeyValue> properties;
    std::uint64_t flags = 0;
};

// Reports one file export; recorded like a payload, only while collection is on.
ZUSAGE_EXPORT bool TrackFileExport(const WStr& fileName, bool success,
                                   const std::vector<Analytics::KeyValue>& properties, std::uint64_t flags);
ZUSAGE_EXPORT const std::vector<FileExportRecord>& RecordedFileExports();

} // namespace ZarnSDK
