#pragma once
// The options dialog of an interactive export: built in code with fixed object names, filled from the
// options record, and written back to it only when the user accepts.

#include <QSpinBox>

#include <vector>

class QDialog;
class QWidget;

namespace cachewrite {

struct ZarnAlembicOptions;

// A spin box that keeps its partners in order: a lower partner never above it, an upper partner
// never below it, once editing of this box finishes.
class QabcSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit QabcSpinBox(QWidget* parent = nullptr) : QSpinBox(parent) {}
    void setLowerPartner(QSpinBox* partner) { lower_ = partner; }
    void setUpperPartner(QSpinBox* partner) { upper_ = partner; }
    QSpinBox* lowerPartner() const { return lower_; }
    QSpinBox* upperPartner() const { return upper_; }

public Q_SLOTS:
    void validate_other();

private:
    QSpinBox* lower_ = nullptr;
    QSpinBox* upper_ = nullptr;
};

// The widgets in their tab order, by object name.
const std::vector<const char*>& TabOrder();

// Builds the widgets, layouts, texts, connections and tab order of the form into the dialog.
void SetupOptionsForm(QDialog& dialog);

// Fills the form from the record (the host's range and the sanitizer's node count shown), as the
// dialog is before it is shown; a target name that is not ASCII forces Ogawa.
void FillOptionsForm(QDialog& dialog, ZarnAlembicOptions& options);
// Reads the accepted form back into the record.
void ReadOptionsForm(const QDialog& dialog, ZarnAlembicOptions& options);

// Shows the dialog modally over the host's main window; true when the user accepted.
bool ShowOptionsDialog(ZarnAlembicOptions& options);

} // namespace cachewrite
