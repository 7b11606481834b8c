#pragma once
// The client callbacks of one link. Received items reach them through the client queue: the I/O
// thread queues a call that holds these lists, and the client runs it when it dispatches, even
// after the link itself is gone.

#include "halvex/hub/src/link/appLink.h"
#include "halvex/hub/src/link/callbackList.h"

namespace Corvane {

class AppLink::Dispatchers : public std::enable_shared_from_this<Dispatchers> {
public:
    virtual ~Dispatchers() = default;

    void queueEvent(HalvexLinkId linkId, AppLinkEvent_t event);
    void queueMessage(HalvexLinkId linkId, std::shared_ptr<const wire::ByteBlock> message);
    void queueFeedback(HalvexLinkId linkId, std::shared_ptr<const wire::ByteBlock> message);

    void dispatchEvent(HalvexLinkId linkId, AppLinkEvent_t event);
    void dispatchMessage(HalvexLinkId linkId, const wire::ByteBlock& message);
    void dispatchFeedback(HalvexLinkId linkId, const std::string& text);

    CallbackList<HalvexLinkId, Halvex_AppLink_Event> _eventCallbacks;
    CallbackList<HalvexLinkId, const void*, uint64_t> _messageCallbacks;
    CallbackList<HalvexLinkId, const char*> _feedbackCallbacks;
};

// Traces what a client call that ran at once threw.
void clientCallFailed(const char* what) noexcept;

// Adds a call to the client queue from the I/O thread. With no dispatcher notification set, the
// call runs right here; what a client callback throws then is already logged where it ran, and
// must not break off the reading or writing that produced it.
template <class Call>
void queueOnClientThread(Call&& call) noexcept {
    try {
        AppLink::getEventQueue().addEvent(std::forward<Call>(call));
    } catch (const std::exception& error) {
        clientCallFailed(error.what());
    } catch (...) {
        clientCallFailed(nullptr);
    }
}

} // namespace Corvane
