#pragma once
// The question the installer bridge asks: a warning icon, the message and a second line, and the buttons
// "Open Installer" (only while the installer service is available) and "Close", with an optional
// "Don't display this message" box.

#include <QDialog>

class QCheckBox;

class InstallerDialog : public QDialog {
    Q_OBJECT
public:
    InstallerDialog(const QString& message, const QString& title, const QString& detail,
                    bool showOpenInstaller, bool showDontDisplay, QWidget* parent = nullptr);

    // True when the box exists and is ticked.
    bool IsDontDisplayChecked() const;

private:
    QCheckBox* dontDisplay_ = nullptr;
};
