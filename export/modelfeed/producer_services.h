#pragma once
// Services every part of the producer shares: ids, errors and the library's lock.

#include "export/modelfeed/modelfeed_export.h"
#include "platform/qvx/api/enums.h"
#include "platform/qvx/api/utf_strings.h"

#include <mutex>

namespace QVX {

// The library's single process-wide lock; recursive, so model building may take it again on the
// same thread.
MODELFEED_API std::recursive_mutex& ProducerLock();

// The next id of the process-wide object id counter, in decimal: "1", "2", ...
MODELFEED_API UTF8String NewObjectId();
// The last id drawn; 0 before the first.
MODELFEED_API unsigned long LastObjectId();
// An id's text as a number; 0 for a text that does not convert.
MODELFEED_API unsigned long ObjectIdNumber(const UTF8String& id);

// Raises a GeneralException with the message, reported by the producer.
[[noreturn]] MODELFEED_API void ThrowProducerError(const UTF8String& message);

// Writes the answer of a query that always has one.
template <typename T>
IsValueSpecifiedEnum Specified(T& out, const T& value) {
    out = value;
    return kValueSpecified;
}

// The extension-data type id under which a render style carries its material document.
MODELFEED_API extern const UTF8String MaterialXDocumentExtensionId;

} // namespace QVX
