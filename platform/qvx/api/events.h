#pragma once
// Translation events, the event manager that collects them and the listener interface.

#include "platform/qvx/api/enums.h"
#include "platform/qvx/api/exceptions.h"
#include "platform/qvx/api/export.h"
#include "platform/qvx/api/utf_strings.h"

#include <memory>
#include <mutex>
#include <vector>

namespace QVX {

class QVX_API Event {
public:
    enum EventTypeEnum : int32_t { kEventError = 0, kEventWarning = 1, kEventInformation = 2 };
    enum EventSeverityEnum : int32_t {
        kSeverityUnknown = 0,
        kSeverityError = 1,
        kSeverityWarning = 2,
        kSeverityInformation = 3,
    };

    Event(EventTypeEnum type, ComponentRoleEnum reporter, UTF16String message);
    virtual ~Event();

    EventTypeEnum EventType() const { return m_type; }
    ComponentRoleEnum Reporter() const { return m_reporter; }
    const UTF16String& Message() const { return m_message; }
    void SetEventSeverity(EventSeverityEnum severity) { m_severity = severity; }
    EventSeverityEnum EventSeverity() const { return m_severity; }

    virtual std::unique_ptr<Event> Clone() const;
    // One line of text for logs.
    virtual UTF8String Describe() const;

private:
    EventTypeEnum m_type;
    ComponentRoleEnum m_reporter;
    EventSeverityEnum m_severity;
    UTF16String m_message;
};

// An event about one object of the model.
class QVX_API ObjectProcessEvent : public Event {
public:
    using Event::Event;
    void SetObjectId(const UTF8String& id) { m_objectId = id; }
    const UTF8String& ObjectId() const { return m_objectId; }
    std::unique_ptr<Event> Clone() const override;
    UTF8String Describe() const override;

private:
    UTF8String m_objectId;
};

class QVX_API GeneralWarningEvent : public ObjectProcessEvent {
public:
    GeneralWarningEvent(ComponentRoleEnum reporter, const UTF16String& message);
    std::unique_ptr<Event> Clone() const override;
};

class QVX_API GeneralInformationEvent : public ObjectProcessEvent {
public:
    GeneralInformationEvent(ComponentRoleEnum reporter, const UTF16String& message);
    std::unique_ptr<Event> Clone() const override;
};

// Carries a copy of an exception; the reporter is the exception's.
class QVX_API ExceptionEvent : public Event {
public:
    ExceptionEvent(EventTypeEnum type, const Exception& exception);
    ExceptionEvent(const ExceptionEvent& other);
    const Exception& GetException() const { return *m_exception; }
    std::unique_ptr<Event> Clone() const override;
    UTF8String Describe() const override;

private:
    std::unique_ptr<Exception> m_exception;
};

class QVX_API TranslationEventListener {
public:
    virtual ~TranslationEventListener();
    virtual void OnEvent(const Event& event) = 0;
};

// Receives the events of one translation, keeps a copy of each and tells the listeners.
// Senders keep ownership of what they hand over and may delete it right after.
class QVX_API EventManager {
public:
    EventManager();
    ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    void NotifyEvent(const Event& event) const;
    void NotifyEvent(const Event* event) const {
        if (event)
            NotifyEvent(*event);
    }

    void AddListener(TranslationEventListener* listener);
    std::size_t EventCount() const;
    // A copy of the event at that position, in arrival order.
    std::unique_ptr<Event> EventAt(std::size_t index) const;

private:
    mutable std::recursive_mutex m_mutex;
    mutable std::vector<std::unique_ptr<Event>> m_events;
    std::vector<TranslationEventListener*> m_listeners;
};

} // namespace QVX
