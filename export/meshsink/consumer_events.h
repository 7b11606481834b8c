#pragma once
// Warnings and error events of the consumer, handed to the translation's event manager. Without
// an event manager nothing is posted.

#include "platform/qvx/api/events.h"

#include <string>

namespace QVX {

// Posts a warning with the consumer as reporter; the event manager keeps its own copy.
void PostConsumerWarning(const EventManager* events, const UTF16String& message,
                         const UTF8String& objectId = {});

// A warning of the material and texture conversion: the message directly followed by the suffix.
void PostConversionWarning(const EventManager* events, Event::EventSeverityEnum severity,
                           const UTF16String& message, const std::string& suffix = {});

// An error event carrying the exception, with the consumer as reporter.
void PostConsumerException(const EventManager* events, const Exception& exception);

} // namespace QVX
