#pragma once
// What an export takes from the scene: the object-set list of the export dialog's top row, and the
// tests of what counts as exportable geometry.
//
// (Host headers stay out of this header: moc reads it.)

#include <QComboBox>
#include <QString>

class GameExportController;
class INode;

// The object-set selector: its list follows the host's named selection sets, refilled on every press.
class RealtimePrepComboBox : public QComboBox {
    Q_OBJECT
public:
    RealtimePrepComboBox(GameExportController* controller, QWidget* parent = nullptr);

    // Refills the list from the host's named selection sets, keeping the shown item where it can.
    void RefreshSelectionSets();

Q_SIGNALS:
    // Every press on the box, after its list was refreshed.
    void clicked();

public Q_SLOTS:
    // Stores the name as the preset's object set when the host has such a set, else the empty name.
    void selSetChanged(QString setName);
    // Stores the export type whose label the text is, then refreshes the list.
    void exportTypeChanged(QString type);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    GameExportController* controller_;
};

// A geometric object other than the host's two excluded classes, at the current time.
bool IsExportableGeometry(INode* node);
// Whether a selected node passes IsExportableGeometry.
bool SelectionHasGeometry();
