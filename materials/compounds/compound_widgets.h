#pragma once
// The compound's rollup in the material editor: one row per named input, a label and a button that
// shows what the outside plugs into the input and lets a person pick, drop, cut, copy, paste or clear it.
// Every change goes through the input's outside connection; the rollup keeps no state of its own.

#include "materials/compounds/compound_interfaces.h"
#include "platform/ZarnQtBridge/paramblock_widget.h"
#include "platform/ZarnQtBridge/refdad.h"
#include "platform/zkernel/dependents.h"

#include <QPushButton>

class QMenu;

namespace Compounds {

class QCompoundParamWidget : public ZarnSDK::QZarnParamBlockWidget, public ZarnSDK::SingleWeakRefMaker {
    Q_OBJECT
public:
    explicit QCompoundParamWidget(ICompound* compound);
    ~QCompoundParamWidget() override;

    void SetParamBlock(ReferenceMaker* owner, IParamBlock2* const block) override;
    void UpdateUI(const TimeValue) override {}
    void UpdateParameterUI(const TimeValue, const ParamID, const int) override {}
    RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;

    ICompound* Compound() const { return compound_; }
    // Recreates the rows now.
    void Rebuild();

private:
    // A change heard while a button's own handler may be running rebuilds once the handler is done.
    void QueueRebuild();

    ICompound* compound_ = nullptr;
    bool rebuilding_ = false;
    bool queued_ = false;
};

class QCompoundInputButton : public QPushButton,
                             public ZarnSDK::QzarnRefDADSource,
                             public ZarnSDK::SingleWeakRefMaker {
    Q_OBJECT
public:
    QCompoundInputButton(ICompoundIO* input, QWidget* parent);
    ~QCompoundInputButton() override;

    ICompoundIO* Input() const { return input_; }
    // A channel adapter made for the drag belongs to the caller (MaybeAutoDelete once the drop is done).
    ReferenceTarget* GetDragReferenceTarget() override;
    SClass_ID GetDragSuperClassID() override;
    RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;

    // The context menu's entries for the input as it is now.
    void BuildContextMenu(QMenu& menu);
    // The offered object as the input takes it: a channel adapter stands for its source's channel, a map
    // with one texture-map channel for that channel. False for nothing offered or an adapter it cannot read.
    static bool Unwrap(ReferenceTarget* offered, ReferenceTarget*& object, int& channel);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Pick();
    void UpdateText();
    // The object a drag, Cut or Copy takes: the source, or an adapter for its channel (`made` set).
    ReferenceTarget* SourceObject(bool* made);
    bool Accepts(const QMimeData* data, ReferenceTarget*& object, int& channel);
    void ToClipboard();

    ICompoundIO* input_ = nullptr;
    QPoint pressedAt_;
};

} // namespace Compounds
