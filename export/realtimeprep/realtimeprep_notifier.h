#pragma once
// Hides the export dialog on host notifications 6 and 8 while it lives.

#include <QObject>

class RealtimePrepNotifier : public QObject {
    Q_OBJECT
public:
    RealtimePrepNotifier();
    ~RealtimePrepNotifier() override;
};
