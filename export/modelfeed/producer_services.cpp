/*
 * Holds the state shared across the process, one lock and one id counter, and raises the
 * producer's errors.
 */
#include "export/modelfeed/producer_services.h"

#include "platform/qvx/api/exceptions.h"
#include "platform/qvx/api/string_util.h"

#include <atomic>
#include <cstdint>

namespace QVX {

const UTF8String MaterialXDocumentExtensionId("5FD42F44-59AB-44E4-8958-897DA776F255");

namespace {
std::atomic<uint32_t> g_objectIdCounter{0};
} // namespace

std::recursive_mutex& ProducerLock() {
    // Made on the first call, so it is ready even for callers that run during static
    // initialization.
    static std::recursive_mutex lock;
    return lock;
}

UTF8String NewObjectId() {
    // The atomic increment gives threads drawing at once different numbers.
    return StringUtil::FromUnsignedlong(++g_objectIdCounter, "%lu");
}

unsigned long LastObjectId() {
    return g_objectIdCounter;
}

unsigned long ObjectIdNumber(const UTF8String& id) {
    unsigned long value = 0;
    StringUtil::ToUnsignedlong(id, value, 10);
    return value;
}

void ThrowProducerError(const UTF8String& message) {
    GeneralException error(message);
    error.SetReporter(kRoleProducer);
    throw error;
}

} // namespace QVX
