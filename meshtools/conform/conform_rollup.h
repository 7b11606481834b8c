#pragma once
// The Conform modifier's Qt rollups: the main one (targets, method, direction, influence, options) and
// the advanced one (selection output, normals, misses, cache), bound to block 0 by object name, with the
// rules that show and enable their controls.

#include "platform/ZarnQtBridge/paramblock_widget.h"

#include <QListWidget>

#include <vector>

class ConformMod;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class TargetList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    QSize sizeHint() const override;
};

class ConformRollup : public ZarnSDK::QZarnParamBlockWidget {
    Q_OBJECT
public:
    explicit ConformRollup(QWidget* parent = nullptr);
    ~ConformRollup() override;

    void SetParamBlock(ReferenceMaker* owner, IParamBlock2* const block) override;
    void UpdateUI(const TimeValue t) override;
    void UpdateParameterUI(const TimeValue t, const ParamID paramId, const int tabIndex) override;

    void UpdateStates(TimeValue t);
    void RefreshTargetList();
    void RebuildTargetList();
    std::vector<int> SelectedRows() const;
    void SetPickChecked(bool checked);
    bool Rebuilding() const { return rebuilding_; }

public Q_SLOTS:
    void LookAtRightClick(const QPoint& pos);
    void on_conformTargetPick_clicked();
    void on_conformTargetDelete_clicked();

private:
    void Rebuild(bool keepSelection);

    ConformMod* mod_ = nullptr;
    IParamBlock2* pb_ = nullptr;
    QAction* clear_ = nullptr;
    bool rebuilding_ = false;
    TargetList* list_ = nullptr;
};

class ConformAdvancedRollup : public ZarnSDK::QZarnParamBlockWidget {
    Q_OBJECT
public:
    explicit ConformAdvancedRollup(QWidget* parent = nullptr);
    ~ConformAdvancedRollup() override;

    void SetParamBlock(ReferenceMaker* owner, IParamBlock2* const block) override;
    void UpdateUI(const TimeValue t) override { UpdateStates(t); }
    void UpdateParameterUI(const TimeValue t, const ParamID, const int) override { UpdateStates(t); }
    void UpdateStates(TimeValue t);

private:
    ConformMod* mod_ = nullptr;
    IParamBlock2* pb_ = nullptr;
};

// One row of the target list: the enable box and the node's name.
class TargetListEntryWidget : public QWidget {
    Q_OBJECT
public:
    TargetListEntryWidget(ConformMod* mod, int position, QWidget* parent = nullptr);
    void Set(const QString& name, bool enabled);

public Q_SLOTS:
    void on_enable_stateChanged(int state);

private:
    ConformMod* mod_;
    int position_;
    QCheckBox* enable_;
    QLabel* name_;
};

// The rollup of a map (0 main, 1 advanced) for the class descriptor, or null.
QWidget* CreateConformRollup(ReferenceMaker& owner, IParamBlock2& pb, int mapID, WStr& title, int& flags,
                             int& category);
