#pragma once
// Warnings and error events of the consumer, handed to the translation's event manager. Without
// an event manager nothing is posted.

#include "export/meshsink/meshsink_export.h"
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

// Warnings that are notices only: a document input left at its default, and normals the writer made.
inline constexpr const char16_t* kMissingInputWarning = u"Warning: Invalid shader node:";
inline constexpr const char16_t* kNormalsCalculatedWarning =
    u"Warning: Vertex normals are calculated in glTFConsumer!";

// Whether a warning says that the file lacks something of the scene or holds something in its place
// (a texture or value dropped or replaced, geometry left out): every warning but the notices above.
MESHSINK_API bool ChangesOutput(const Event& warning);

} // namespace QVX
