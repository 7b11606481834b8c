/*
 * Builds consumer-role events and passes them to the event manager, then lets ChangesOutput sort
 * warnings by their text alone. Rewording a notice at its source without its constant would
 * therefore make it count as a change to the output.
 */
#include "export/meshsink/consumer_events.h"

namespace QVX {

void PostConsumerWarning(const EventManager* events, const UTF16String& message, const UTF8String& objectId) {
    if (!events)
        return;
    GeneralWarningEvent event(kRoleConsumer, message);
    if (!objectId.IsEmpty())
        event.SetObjectId(objectId);
    events->NotifyEvent(event);
}

void PostConversionWarning(const EventManager* events, Event::EventSeverityEnum severity,
                           const UTF16String& message, const std::string& suffix) {
    if (!events)
        return;
    GeneralWarningEvent event(kRoleConsumer, message + UTF16String::FromUTF8(suffix));
    event.SetEventSeverity(severity);
    events->NotifyEvent(event);
}

void PostConsumerException(const EventManager* events, const Exception& exception) {
    if (!events)
        return;
    // The reporter is set on a clone because the caller's exception is const and stays as it was.
    std::unique_ptr<Exception> copy = exception.Clone();
    copy->SetReporter(kRoleConsumer);
    const ExceptionEvent event(Event::kEventError, *copy);
    events->NotifyEvent(event);
}

bool ChangesOutput(const Event& warning) {
    const std::u16string& text = warning.Message().ToStdString();
    // The first notice is matched by its beginning, since details follow it, and the second as a
    // whole text.
    return text.rfind(kMissingInputWarning, 0) != 0 && text != kNormalsCalculatedWarning;
}

} // namespace QVX
