/*
 * Carries events, messages and feedback from the code that receives them to the client's
 * callbacks. Each queue method wraps its item in a call that owns all it needs and adds it to the
 * client queue; when that call runs, the matching dispatch method invokes the callback list.
 * Exceptions from callbacks are logged here and passed on to whoever ran the call.
 */
#include "halvex/hub/src/link/dispatchers.h"

#include "halvex/hub/src/link/wireFormat.h"
#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/traceScope.h"

namespace Corvane {

namespace {

const LgTraceLevel* const kLinkLevel = registerTraceLevel("AppLink", __FILE__);

// Runs one client callback list; a throwing callback is logged under its kind and passed on.
template <class Call>
void callClient(const char* operation, const char* kind, Call call) {
    try {
        call();
    } catch (...) {
        LgLog::log(LgLog::Error, std::string("In Corvane::AppLink::Dispatchers::") + operation +
                                     ", client-side " + kind + " callback threw an exception.");
        throw;
    }
}

} // namespace

// Tracing can itself throw, and an exception leaving a noexcept function would end the program, so
// it is swallowed. A null what stands for an exception not derived from std::exception.
void clientCallFailed(const char* what) noexcept {
    try {
        if (what)
            traceLine(kLinkLevel, "A client callback failed: ", what);
        else
            traceLine(kLinkLevel, "A client callback failed.");
    } catch (...) {
    }
}

void AppLink::Dispatchers::queueEvent(HalvexLinkId linkId, AppLinkEvent_t event) {
    queueOnClientThread([self = shared_from_this(), linkId, event] { self->dispatchEvent(linkId, event); });
}

// The queued call shares ownership of the block, so the bytes need no copy and last until the
// callbacks have returned.
void AppLink::Dispatchers::queueMessage(HalvexLinkId linkId, std::shared_ptr<const wire::ByteBlock> message) {
    queueOnClientThread([self = shared_from_this(), linkId, message = std::move(message)] {
        self->dispatchMessage(linkId, *message);
    });
}

void AppLink::Dispatchers::queueFeedback(HalvexLinkId linkId,
                                         std::shared_ptr<const wire::ByteBlock> message) {
    // The text is made once, before queueing, so the queued call need not keep the received block.
    auto text = std::make_shared<const std::string>(wire::feedbackText(message->data(), message->size()));
    queueOnClientThread([self = shared_from_this(), linkId, text = std::move(text)] {
        self->dispatchFeedback(linkId, *text);
    });
}

void AppLink::Dispatchers::dispatchEvent(HalvexLinkId linkId, AppLinkEvent_t event) {
    callClient("dispatchEvent", "event", [&] { _eventCallbacks.call(linkId, event); });
}

void AppLink::Dispatchers::dispatchMessage(HalvexLinkId linkId, const wire::ByteBlock& message) {
    callClient("dispatchMessage", "message",
               [&] { _messageCallbacks.call(linkId, message.data(), message.size()); });
}

// The pointer handed out belongs to text, so it is valid only as long as that string exists.
void AppLink::Dispatchers::dispatchFeedback(HalvexLinkId linkId, const std::string& text) {
    callClient("dispatchFeedback", "feedback", [&] { _feedbackCallbacks.call(linkId, text.c_str()); });
}

} // namespace Corvane
