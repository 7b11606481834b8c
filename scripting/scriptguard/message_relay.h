#pragma once
// The owner thread's end of what other threads' security messages leave to it (message_log.h). Its slot
// is invoked by name, so that nothing of the log's crosses threads but its locked queue and atomics.

#include <QObject>

namespace ZarnSDK {

class MessageManager;

class MessageRelay : public QObject {
    Q_OBJECT
public:
    explicit MessageRelay(MessageManager& log) : log_(log) {}
public Q_SLOTS:
    void takeOver();

private:
    MessageManager& log_;
};

} // namespace ZarnSDK
