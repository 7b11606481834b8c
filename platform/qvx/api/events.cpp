/*
 * Implements the events of a translation and the manager that stores and distributes them. A
 * sender passes an event to NotifyEvent, which keeps a clone and hands that clone to the listeners
 * in the order they were added. Clone and Describe are virtual, so copies and log texts keep the
 * details of the concrete event class.
 */
#include "platform/qvx/api/events.h"

namespace QVX {

namespace {
const char* TypeName(Event::EventTypeEnum type) {
    switch (type) {
    case Event::kEventError:
        return "error";
    case Event::kEventWarning:
        return "warning";
    default:
        return "information";
    }
}
} // namespace

// Severity follows from the type, though the numbers differ: kEventError is 0 and gives
// kSeverityError, 1. SetEventSeverity can change it later.
Event::Event(EventTypeEnum type, ComponentRoleEnum reporter, UTF16String message)
    : m_type(type), m_reporter(reporter), m_severity(type == kEventError     ? kSeverityError
                                                     : type == kEventWarning ? kSeverityWarning
                                                                             : kSeverityInformation),
      m_message(std::move(message)) {}

Event::~Event() = default;

// Copies exactly an Event; a subclass without its own override would be cut down to this base.
std::unique_ptr<Event> Event::Clone() const {
    return std::make_unique<Event>(*this);
}

UTF8String Event::Describe() const {
    // Role and severity appear as numbers, for example "warning (role 2, severity 2): text".
    return UTF8String(TypeName(m_type)) + " (role " + std::to_string(m_reporter) + ", severity " +
           std::to_string(m_severity) + "): " + m_message.ToUTF8();
}

std::unique_ptr<Event> ObjectProcessEvent::Clone() const {
    return std::make_unique<ObjectProcessEvent>(*this);
}

UTF8String ObjectProcessEvent::Describe() const {
    auto text = Event::Describe();
    if (!m_objectId.IsEmpty())
        text += UTF8String(" [object ") + m_objectId + "]";
    return text;
}

GeneralWarningEvent::GeneralWarningEvent(ComponentRoleEnum reporter, const UTF16String& message)
    : ObjectProcessEvent(kEventWarning, reporter, message) {}

std::unique_ptr<Event> GeneralWarningEvent::Clone() const {
    return std::make_unique<GeneralWarningEvent>(*this);
}

GeneralInformationEvent::GeneralInformationEvent(ComponentRoleEnum reporter, const UTF16String& message)
    : ObjectProcessEvent(kEventInformation, reporter, message) {}

std::unique_ptr<Event> GeneralInformationEvent::Clone() const {
    return std::make_unique<GeneralInformationEvent>(*this);
}

// Clones the exception, so the event does not depend on the lifetime of the caller's object.
ExceptionEvent::ExceptionEvent(EventTypeEnum type, const Exception& exception)
    : Event(type, exception.Reporter(), UTF16String(exception.Message())), m_exception(exception.Clone()) {}

// Written out because the unique_ptr member rules out an implicit copy; Clone relies on it.
ExceptionEvent::ExceptionEvent(const ExceptionEvent& other)
    : Event(other), m_exception(other.m_exception->Clone()) {}

std::unique_ptr<Event> ExceptionEvent::Clone() const {
    return std::make_unique<ExceptionEvent>(*this);
}

UTF8String ExceptionEvent::Describe() const {
    return UTF8String(TypeName(EventType())) + " (severity " + std::to_string(EventSeverity()) +
           "): " + m_exception->Describe();
}

TranslationEventListener::~TranslationEventListener() = default;

EventManager::EventManager() = default;
EventManager::~EventManager() = default;

void EventManager::NotifyEvent(const Event& event) const {
    // The lock is held while listeners run, so a slow listener delays senders on other threads.
    std::lock_guard lock(m_mutex);
    m_events.push_back(event.Clone());
    for (auto* listener : m_listeners)
        listener->OnEvent(*m_events.back());
}

// Listeners are not owned and must outlive their use here. Null is ignored, and earlier events are
// not replayed.
void EventManager::AddListener(TranslationEventListener* listener) {
    std::lock_guard lock(m_mutex);
    if (listener)
        m_listeners.push_back(listener);
}

std::size_t EventManager::EventCount() const {
    std::lock_guard lock(m_mutex);
    return m_events.size();
}

std::unique_ptr<Event> EventManager::EventAt(std::size_t index) const {
    std::lock_guard lock(m_mutex);
    // Returns a clone that stays valid after the lock is released, or null past the end.
    return index < m_events.size() ? m_events[index]->Clone() : nullptr;
}

} // namespace QVX
