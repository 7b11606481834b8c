#pragma once
// The answering of Qt dialogs from the prompt service (see qthost.h).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace ZarnSDK {

struct DialogAnswer;

class DialogAnswerer : public QObject {
    Q_OBJECT
public:
    explicit DialogAnswerer(bool interactive);

    bool interactive() const { return interactive_; }
    int failedSteps() const { return failed_; }
    // A shown window still waits for its turn, or (headless) a dialog is open that was not given up.
    bool busy();
    // Every open dialog not yet waiting gets its turn (dialogs shown before the answerer started).
    void takeUpOpenDialogs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedule(QWidget* window);
    void handle(QPointer<QWidget> window);
    bool apply(QPointer<QWidget>& window, const DialogAnswer& answer);
    bool setValue(QWidget* window, const QString& name, const QString& value, QString& error);
    bool click(QWidget* window, const QString& name, QString& error);
    // Cancels as a person would; false when the window stays open.
    bool cancel(QWidget* window, QString& how);
    void record(QWidget* window, const QString& reply, const QString& path = QString());
    void forget(std::vector<QPointer<QWidget>>& list, QWidget* window);
    static bool contains(const std::vector<QPointer<QWidget>>& list, QWidget* window);

    bool interactive_;
    int failed_ = 0;
    std::vector<QPointer<QWidget>> pending_; // shown, waiting for their turn
    std::vector<QPointer<QWidget>> givenUp_; // would not close; left as they are
};

} // namespace ZarnSDK
