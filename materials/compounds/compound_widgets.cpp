/*
 * Two Qt widgets put a compound's inputs on screen and turn a person's actions into changes of an
 * input's external connection. The panel builds a label and a button for each named input, and
 * both widget classes watch their object through a reference, so messages drive the refresh.
 * Objects that come in by drop or paste pass through Unwrap, which yields a source and a channel;
 * those that go out by drag or clipboard come from SourceObject, which may create an adapter that
 * must be released. The panel deletes its buttons when it rebuilds, so rebuilds prompted by
 * messages are put off to the event loop.
 */
#include "materials/compounds/compound_widgets.h"

#include "materials/compounds/compound_objects.h"
#include "platform/ZarnQtBridge/material_browser.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/mapclipboard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>

namespace Compounds {
namespace {

// A free function has no class context for translation, so the button's context is named here;
// catalogue entries must sit under that exact string.
QString Tr(const char* text) {
    return QCoreApplication::translate("Compounds::QCompoundInputButton", text);
}

// The cast drops the fraction: at a factor of 1.5, 320 becomes 480 and 8 becomes 12.
int Scaled(int size) {
    return static_cast<int>(static_cast<float>(size) * ZarnSDK::GetUIScaleFactor(-1));
}

} // namespace

// --- the rollup ---

QCompoundParamWidget::QCompoundParamWidget(ICompound* compound) : compound_(compound) {
    // This watch brings the messages to NotifyRefChanged, the place where the raw compound_
    // pointer is cleared when its object goes away.
    SetRef(dynamic_cast<ReferenceTarget*>(compound));
    setObjectName(QStringLiteral("compoundParams"));
    setMinimumWidth(Scaled(320));
    setContextMenuPolicy(Qt::CustomContextMenu);
    Rebuild();
}

QCompoundParamWidget::~QCompoundParamWidget() {
    SetRef(nullptr);
}

// Points the panel at another owner. The parameter block is ignored, because the rows come from
// the compound's inputs. When no compound is found, Rebuild just removes the old rows.
void QCompoundParamWidget::SetParamBlock(ReferenceMaker* owner, IParamBlock2* const) {
    auto* target = dynamic_cast<ReferenceTarget*>(owner);
    SetRef(target);
    compound_ = InterfaceOf<ICompound>(target, ICOMPOUND_INTERFACE_ID);
    Rebuild();
}

RefResult QCompoundParamWidget::NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                                                 RefMessage message, BOOL propagate) {
    // The pointer is cleared now, not in the queued call: by the time that runs, the compound is
    // gone and Rebuild would read a dead object.
    if (message == REFMSG_TARGET_DELETED) {
        compound_ = nullptr;
        QueueRebuild();
    } else if (message == REFMSG_CHANGE || message == REFMSG_COMPOUND_INPUT_RENAMED) {
        QueueRebuild();
    }
    return SingleWeakRefMaker::NotifyRefChanged(changeInt, hTarget, partID, message, propagate);
}

// Folds a burst of messages into one rebuild: ten changes before control returns to the event loop
// queue a single call. With this widget as the context object, Qt drops the call if the widget is
// destroyed first.
void QCompoundParamWidget::QueueRebuild() {
    if (queued_)
        return;
    queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so that a change heard while it runs can queue another
            // one.
            queued_ = false;
            Rebuild();
        },
        Qt::QueuedConnection);
}

// Deletes every direct child widget and creates the rows afresh, so pointers to the old buttons do
// not outlive a call. A nested call returns at once, which keeps the loops below from running over
// widgets that are half replaced.
void QCompoundParamWidget::Rebuild() {
    if (rebuilding_)
        return;
    rebuilding_ = true;
    setUpdatesEnabled(false);
    // The list is a snapshot, so deleting children does not disturb the loop. The layout is not a
    // widget: it survives and is used again below, and the deleted widgets drop out of it by
    // themselves.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    if (compound_) {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (!grid) {
            grid = new QGridLayout(this);
            const int margin = Scaled(8);
            grid->setContentsMargins(margin, margin, margin, margin);
            grid->setColumnStretch(0, 1);
            grid->setColumnStretch(1, 2);
        }
        // Counted apart from the input index, so unnamed inputs leave no gap: with the names "A",
        // empty and "B", the rows are 0 and 1.
        int row = 0;
        for (int i = 0; i < compound_->numInputs(); ++i) {
            ICompoundIO* input = compound_->getInput(i);
            WStr name = input ? input->GetName() : WStr();
            if (name.isNull() || name.str().empty())
                continue;
            if (name.str().back() != u':')
                name = name + WStr(u":");
            grid->addWidget(new QLabel(QString::fromStdU16String(name.str()), this), row, 0, Qt::AlignRight);
            grid->addWidget(new QCompoundInputButton(input, this), row, 1);
            ++row;
        }
    }
    setUpdatesEnabled(true);
    rebuilding_ = false;
}

// --- the input buttons ---

QCompoundInputButton::QCompoundInputButton(ICompoundIO* input, QWidget* parent) : QPushButton(parent), input_(input) {
    setAcceptDrops(true);
    SetRef(dynamic_cast<ReferenceTarget*>(input));
    UpdateText();
    connect(this, &QPushButton::clicked, this, [this] { Pick(); });
}

QCompoundInputButton::~QCompoundInputButton() {
    SetRef(nullptr);
}

// Any message refreshes the caption, since a new source or a renamed one both alter it. On
// deletion input_ is cleared first, which makes UpdateText return before it touches the dead
// input.
RefResult QCompoundInputButton::NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                                                 RefMessage message, BOOL propagate) {
    if (message == REFMSG_TARGET_DELETED)
        input_ = nullptr;
    UpdateText();
    return SingleWeakRefMaker::NotifyRefChanged(changeInt, hTarget, partID, message, propagate);
}

void QCompoundInputButton::UpdateText() {
    if (!input_)
        return;
    ReferenceTarget* source = nullptr;
    int channel = -1;
    // A failed query and a null source both count as unconnected and show the prompt for the
    // input's type; other types get an empty caption and tip.
    if (!input_->GetExternalConnection(source, &channel) || !source) {
        const int type = input_->GetType();
        const QString text = type == TYPE_MTL ? Tr("No Material") : type == TYPE_TEXMAP ? Tr("No Map") : QString();
        const QString tip = type == TYPE_MTL     ? Tr("Click to pick a Material (or drop a material).")
                            : type == TYPE_TEXMAP ? Tr("Click to pick a Map (or drop a map).")
                                                  : QString();
        setText(text);
        setToolTip(tip);
        return;
    }
    QString text;
    if (auto* named = dynamic_cast<MtlBase*>(source);
        named && (source->SuperClassID() == MATERIAL_CLASS_ID || source->SuperClassID() == TEXMAP_CLASS_ID))
        text = QString::fromStdU16String(named->GetFullName(true).str());
    // Channel -1 means the whole object. Otherwise the channel's name is appended: a source "Wood"
    // with a channel "Bump" reads "Wood - Bump". An index past the last channel leaves the source
    // name alone.
    if (channel != -1) {
        if (auto* channels = InterfaceOf<IMultipleOutputChannels>(source, IMULTIPLEOUTPUTCHANNELS_INTERFACE_ID);
            channels && channel < channels->GetNumberOfOutputChannels())
            text += QStringLiteral(" - ") +
                    QString::fromStdU16String(channels->GetOutputChannelLocalizedName(channel).str());
    }
    setText(text);
    setToolTip(text);
}

// When `made` comes back true, the caller has a new adapter and must release it or pass it on;
// when false, the result is the connected source itself or null.
ReferenceTarget* QCompoundInputButton::SourceObject(bool* made) {
    *made = false;
    ReferenceTarget* source = nullptr;
    int channel = -1;
    if (!input_ || !input_->GetExternalConnection(source, &channel) || !source)
        return nullptr;
    if (channel == -1)
        return source;
    if (ReferenceTarget* adapter = MakeChannelAdapter(source, channel)) {
        *made = true;
        return adapter;
    }
    // A source with a single texture-map channel stands for that channel itself.
    return source;
}

ReferenceTarget* QCompoundInputButton::GetDragReferenceTarget() {
    bool made = false;
    return SourceObject(&made);
}

SClass_ID QCompoundInputButton::GetDragSuperClassID() {
    const int type = input_ ? input_->GetType() : 0;
    return type == TYPE_MTL ? MATERIAL_CLASS_ID : type == TYPE_TEXMAP ? TEXMAP_CLASS_ID : REF_TARGET_CLASS_ID;
}

// Both results are reset first, so a null offer leaves no stale values. An adapter on channel 2 of
// S gives S and 2, a map with a single texture-map channel gives itself and 0, and a plain
// material gives itself and -1.
bool QCompoundInputButton::Unwrap(ReferenceTarget* offered, ReferenceTarget*& object, int& channel) {
    channel = -1;
    object = nullptr;
    if (!offered)
        return false;
    if (IsChannelAdapter(offered)) {
        auto* consumer = InterfaceOf<IMultiOutputConsumer>(offered, IMULTIOUTPUTCONSUMER_INTERFACE_ID);
        if (consumer && consumer->GetNumberOfInputs() >= 1)
            return consumer->GetOutputFromInput(0, object, channel);
    }
    if (offered->SuperClassID() == TEXMAP_CLASS_ID) {
        if (auto* channels = InterfaceOf<IMultipleOutputChannels>(offered, IMULTIPLEOUTPUTCHANNELS_INTERFACE_ID);
            channels && channels->GetNumberOfOutputChannels() == 1 && channels->GetOutputChannelType(0) == TYPE_TEXMAP)
            channel = 0;
    }
    object = offered;
    return true;
}

// Shared by enter, move and drop, so the cursor feedback and the drop follow one rule. The order
// matters: Unwrap fills object and channel, which CanSetExternalConnection then judges.
bool QCompoundInputButton::Accepts(const QMimeData* data, ReferenceTarget*& object, int& channel) {
    const auto* ref = qobject_cast<const ZarnSDK::QzarnRefDADMimeData*>(data);
    return input_ && ref && ref->GetFlag() == 0 && ref->GetReferenceTarget() &&
           Unwrap(ref->GetReferenceTarget(), object, channel) && input_->CanSetExternalConnection(object, channel);
}

void QCompoundInputButton::dragEnterEvent(QDragEnterEvent* event) {
    ReferenceTarget* object = nullptr;
    int channel = -1;
    if (Accepts(event->mimeData(), object, channel))
        event->acceptProposedAction();
}

void QCompoundInputButton::dragMoveEvent(QDragMoveEvent* event) {
    ReferenceTarget* object = nullptr;
    int channel = -1;
    if (Accepts(event->mimeData(), object, channel))
        event->acceptProposedAction();
}

void QCompoundInputButton::dropEvent(QDropEvent* event) {
    ReferenceTarget* object = nullptr;
    int channel = -1;
    if (Accepts(event->mimeData(), object, channel) && input_->SetExternalConnection(object, channel))
        event->acceptProposedAction();
}

void QCompoundInputButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        pressedAt_ = event->position().toPoint();
    QPushButton::mousePressEvent(event);
}

// Starts a drag once the pointer has gone far enough from the press. With a start distance of 10,
// a move of 4 across and 5 down adds up to 9 and stays a click; 6 and 5 make 11 and begin the
// drag.
void QCompoundInputButton::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
        QPushButton::mouseMoveEvent(event);
        return;
    }
    bool made = false;
    ReferenceTarget* object = SourceObject(&made);
    if (!object)
        return;
    // The drag takes over the mouse, so without this the button could stay drawn as pressed.
    setDown(false);
    auto* drag = new QDrag(this);
    drag->setMimeData(new ZarnSDK::QzarnRefDADMimeData(object));
    // Blocks until the drag ends, so the adapter must live up to this point and can be let go only
    // afterwards.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    // An adapter made for the drag that no drop kept goes with it.
    if (made)
        object->MaybeAutoDelete();
}

void QCompoundInputButton::Pick() {
    Interface* core = GetCOREInterface();
    if (!input_ || !core)
        return;
    const int type = input_->GetType();
    const DWORD flags = (type == TYPE_MTL ? ZarnSDK::BROWSE_MATSONLY : type == TYPE_TEXMAP ? ZarnSDK::BROWSE_MAPSONLY : 0) |
                        ZarnSDK::BROWSE_INCNONE | ZarnSDK::BROWSE_INSTANCEONLY;
    BOOL newMat = FALSE;
    BOOL cancel = FALSE;
    MtlBase* chosen = ZarnSDK::DoMaterialBrowseDlg(core->GetZarnMainWindow(), flags, newMat, cancel);
    // Cancel and "none" differ: cancel leaves the connection as it was, while a null choice
    // without cancel goes on to the call below and disconnects the input.
    if (cancel) {
        if (chosen)
            chosen->MaybeAutoDelete();
        return;
    }
    if (!input_->SetExternalConnection(chosen, -1) && chosen)
        chosen->MaybeAutoDelete(); // refused: a new object nothing holds goes
}

// Puts the connected object on the clipboard, as an adapter if a channel is connected. An adapter
// that went to the clipboard is not released here.
void QCompoundInputButton::ToClipboard() {
    bool made = false;
    ReferenceTarget* object = SourceObject(&made);
    auto* mtl = dynamic_cast<MtlBase*>(object);
    ZarnSDK::MapClipboard::Set(mtl);
    if (made && !mtl)
        object->MaybeAutoDelete();
}

// The entries reflect the connection and clipboard at this moment, but the actions run later, so
// they test input_ again in case the input was deleted while the menu was open.
void QCompoundInputButton::BuildContextMenu(QMenu& menu) {
    if (!input_)
        return;
    ReferenceTarget* source = nullptr;
    int channel = -1;
    if (!input_->GetExternalConnection(source, &channel))
        source = nullptr;
    if (source) {
        menu.addAction(Tr("Cut"), this, [this] {
            // Copying comes first because ToClipboard reads the connection that the next step
            // removes.
            ToClipboard();
            if (input_)
                input_->SetExternalConnection(nullptr, -1);
        });
        menu.addAction(Tr("Copy"), this, [this] { ToClipboard(); });
    }
    if (MtlBase* clip = ZarnSDK::MapClipboard::Get()) {
        menu.addAction(Tr("Paste (Copy)"), this, [this] {
            MtlBase* copy = CloneRefHierarchy(ZarnSDK::MapClipboard::Get());
            ReferenceTarget* object = nullptr;
            int ch = -1;
            const bool taken = input_ && Unwrap(copy, object, ch) && input_->SetExternalConnection(object, ch);
            // A copy the input refused, or an adapter copy that only led to its source, is released.
            if (copy && (!taken || object != copy))
                copy->MaybeAutoDelete();
        });
        ReferenceTarget* object = nullptr;
        int ch = -1;
        // Not offered when it would change nothing: if the input already takes channel 2 of S, an
        // adapter for that same channel unwraps to the same pair. Channel 1 of S would be offered.
        if (Unwrap(clip, object, ch) && (object != source || ch != channel)) {
            // Captures the pair found while the menu was built, whereas Paste (Copy) reads the
            // clipboard again when chosen.
            menu.addAction(Tr("Paste (Instance)"), this, [this, held = RefHolder<ReferenceTarget>(object), ch] {
                if (input_)
                    input_->SetExternalConnection(held.get(), ch);
            });
        }
    }
    if (source) {
        menu.addAction(Tr("Clear"), this, [this] {
            if (input_)
                input_->SetExternalConnection(nullptr, -1);
        });
    }
}

void QCompoundInputButton::contextMenuEvent(QContextMenuEvent* event) {
    if (input_) {
        QMenu menu(this);
        BuildContextMenu(menu);
        if (!menu.isEmpty())
            menu.exec(event->globalPos());
    }
    // Accepted even when no menu was shown, so Qt does not pass the event on to the parent widget.
    event->accept();
}

} // namespace Compounds
