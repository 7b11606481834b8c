/*
 * Holds usage reports in one process-wide recorder: while its flag is on, payloads and file
 * exports are appended to two separate lists that callers read back by reference, and while it is
 * off both are refused.
 */
#include "platform/zusage/analytics.h"

namespace ZarnSDK {

namespace {

struct Recorder {
    bool active = false;
    std::vector<Analytics::Payload> payloads;
    std::vector<FileExportRecord> exports;
};

Recorder& TheRecorder() {
    static Recorder recorder;
    return recorder;
}

} // namespace

bool Analytics::IsDataCollectionActive() {
    return TheRecorder().active;
}
void Analytics::SetDataCollectionActive(bool active) {
    TheRecorder().active = active;
}

bool Analytics::SendPayload(const std::vector<WStr>& categories, const std::vector<KeyValue>& pairs) {
    if (!IsDataCollectionActive())
        return false;
    TheRecorder().payloads.push_back({categories, pairs});
    return true;
}

bool Analytics::SendPayload(const WStr& name, const std::vector<KeyValue>& pairs) {
    // The explicit vector picks the overload above, which checks the flag; the name becomes the
    // sole category.
    return SendPayload(std::vector<WStr>{name}, pairs);
}

const std::vector<Analytics::Payload>& Analytics::Recorded() {
    return TheRecorder().payloads;
}

// Empties both lists but leaves the collection flag alone; a reference taken from Recorded earlier
// then shows an empty list.
void Analytics::ClearRecorded() {
    TheRecorder().payloads.clear();
    TheRecorder().exports.clear();
}

bool TrackFileExport(const WStr& fileName, bool success, const std::vector<Analytics::KeyValue>& properties,
                     std::uint64_t flags) {
    if (!Analytics::IsDataCollectionActive())
        return false;
    TheRecorder().exports.push_back({fileName, success, properties, flags});
    return true;
}

const std::vector<FileExportRecord>& RecordedFileExports() {
    return TheRecorder().exports;
}

} // namespace ZarnSDK
