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

} // namespace QVX
