#pragma once
// Warnings of the consumer, handed to the translation's event manager.

#include "platform/qvx/api/events.h"

namespace QVX {

// Posts a warning with the consumer as reporter; the event manager keeps its own copy. Without an
// event manager nothing is posted.
void PostConsumerWarning(const EventManager* events, const UTF16String& message,
                         const UTF8String& objectId = {});

} // namespace QVX
