/*
 * Keeps Qt controls and the parameters of a parameter block in step, in both directions. The
 * binding pairs them by object name when it is constructed and connects each control's signal to
 * Store(), which writes to the block within one undo step. A change in the block comes back
 * through the listener to Changed(), which refreshes the control concerned and then informs the
 * widget. While a control is being refreshed, updating_ is set so that its signal does not write
 * the value back. Node parameters take another way: their button starts a viewport pick, whose
 * result also ends in Store().
 */
#include "platform/ZarnQtBridge/paramblock_widget.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/inode.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace ZarnSDK {

QZarnParamBlockWidget::QZarnParamBlockWidget(QWidget* parent) : QWidget(parent) {}
QZarnParamBlockWidget::~QZarnParamBlockWidget() = default;

namespace {

enum class Kind { Combo, Check, Group, Float, Int, Text, NodeButton };

TimeValue Now() {
    return GetCOREInterface()->GetTime();
}

bool IsNode(ParamType2 type) {
    return BaseType(type) == TYPE_INODE;
}

bool IsFloat(ParamType2 type) {
    const ParamType2 b = BaseType(type);
    return b == TYPE_FLOAT || b == TYPE_ANGLE || b == TYPE_PCNT_FRAC || b == TYPE_WORLD;
}

} // namespace

// One parameter and its control. A Group entry has only the button group set, the other kinds only
// the widget. The guarded pointers turn null when Qt deletes the control, and updates then pass
// over it.
struct ParamBlockBinding::Control {
    ParamID id = -1;
    ParamType2 type = TYPE_VOID;
    Kind kind = Kind::Int;
    QPointer<QWidget> widget;
    QPointer<QButtonGroup> group;
};

// Hears the block for the binding.
class ParamBlockBinding::Listener : public ReferenceMaker {
public:
    Listener(ParamBlockBinding& binding, IParamBlock2* block) : binding_(binding), block_(block) {
        ListenTo(block);
    }
    SClass_ID SuperClassID() override { return 0; }
    IParamBlock2* Block() const { return static_cast<IParamBlock2*>(block_.get()); }
    RefResult NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID&, RefMessage message,
                               BOOL) override {
        IParamBlock2* block = Block();
        // Only changes to the block itself count; a message that began at some other target is
        // ignored, since the last notified parameter would not describe it.
        if (message == REFMSG_CHANGE && block && hTarget == block) {
            int tabIndex = -1;
            const ParamID id = block->LastNotifyParamID(tabIndex);
            binding_.Changed(id, tabIndex);
        }
        return REF_SUCCEED;
    }

private:
    ParamBlockBinding& binding_;
    RefWatch<ReferenceTarget> block_;
};

// Picks a node parameter's node in the viewport.
class ParamBlockBinding::NodePick : public PickModeCallback, public PickNodeCallback {
public:
    explicit NodePick(ParamBlockBinding& binding) : binding_(binding) {}
    void Start(const Control& c) {
        // The ID is kept rather than the Control, and Pick() looks it up again when the node is
        // chosen.
        id_ = c.id;
        button_ = qobject_cast<QAbstractButton*>(c.widget.data());
        GetCOREInterface()->SetPickMode(this);
    }
    BOOL HitTest(Interface* ip, HWND hWnd, ViewExp*, IPoint2 m, int) override {
        return ip->PickNode(hWnd, m, this) != nullptr;
    }
    BOOL Pick(Interface*, ViewExp* vpt) override {
        INode* node = vpt ? vpt->GetClosestHit() : nullptr;
        if (!node)
            return FALSE;
        // The node is wrapped because that is the form in which a PB2Value carries a reference;
        // Store() casts it back to INode.
        if (Control* c = binding_.Find(id_))
            binding_.Store(*c, RefWatch<ReferenceTarget>(node));
        return TRUE;
    }
    void EnterMode(Interface*) override { Check(true); }
    void ExitMode(Interface*) override { Check(false); }
    PickNodeCallback* GetFilter() override { return this; }
    BOOL Filter(INode* node) override {
        auto* owner = dynamic_cast<ReferenceTarget*>(binding_.owner_);
        // Refuses a node that already depends on the owner, as the owner's reference to it would
        // close a loop.
        return node && !DependsOn(node, owner);
    }

private:
    // Shows on the button whether the pick mode is running. setChecked() emits toggled but not
    // clicked, and node buttons are connected to clicked, so this does not start another pick.
    void Check(bool on) {
        if (button_ && button_->isCheckable())
            button_->setChecked(on);
    }
    ParamBlockBinding& binding_;
    ParamID id_ = -1;
    QPointer<QAbstractButton> button_;
};

ParamBlockBinding::ParamBlockBinding(QZarnParamBlockWidget* widget, ReferenceMaker* owner, IParamBlock2* block)
    : widget_(widget), owner_(owner), listener_(std::make_unique<Listener>(*this, block)),
      pick_(std::make_unique<NodePick>(*this)) {
    // Bind() reads the block through the listener, so the listener must exist by now. Controls are
    // filled only once all are bound, and the widget's own UpdateUI() comes last, when they
    // already show the block's values.
    Bind();
    widget->SetParamBlock(owner, block);
    UpdateControls(Now());
    widget->UpdateUI(Now());
}

ParamBlockBinding::~ParamBlockBinding() {
    Interface* core = GetCOREInterface();
    // The core holds a plain pointer to the pick callback, so a pick still running is ended before
    // the callback is destroyed.
    if (core && core->GetCurPickMode() == pick_.get())
        core->ClearPickMode();
    if (widget_)
        widget_->SetParamBlock(nullptr, nullptr);
}

IParamBlock2* ParamBlockBinding::Block() const {
    return listener_->Block();
}

std::vector<ParamID> ParamBlockBinding::BoundParams() const {
    std::vector<ParamID> ids;
    for (const auto& c : controls_)
        ids.push_back(c->id);
    return ids;
}

ParamBlockBinding::Control* ParamBlockBinding::Find(ParamID id) {
    for (auto& c : controls_) {
        if (c->id == id)
            return c.get();
    }
    return nullptr;
}

void ParamBlockBinding::Bind() {
    IParamBlock2* block = Block();
    for (const ParamDef& def : block->GetDesc()->paramdefs) {
        // Unnamed parameters cannot be matched to a control, and tables have no single value to
        // show.
        if (def.int_name.isNull() || def.IsTable())
            continue;
        const QString name = QString::fromStdU16String(def.int_name.str());
        auto c = std::make_unique<Control>();
        c->id = def.ID;
        c->type = def.type;
        // Groups are searched for separately because a QButtonGroup is not a widget, so the search
        // below would miss it. The clicked button's ID in the group is the value stored.
        if (auto* group = widget_->findChild<QButtonGroup*>(name)) {
            c->kind = Kind::Group;
            c->group = group;
            QObject::connect(group, &QButtonGroup::idClicked, widget_, [this, id = def.ID](int button) {
                if (Control* ctl = Find(id))
                    Store(*ctl, button);
            });
            controls_.push_back(std::move(c));
            continue;
        }
        QWidget* w = widget_->findChild<QWidget*>(name);
        if (!w)
            continue;
        c->widget = w;
        const ParamID id = def.ID;
        const auto store = [this, id](PB2Value v) {
            if (Control* ctl = Find(id))
                Store(*ctl, v);
        };
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            c->kind = Kind::Combo;
            QObject::connect(combo, &QComboBox::currentIndexChanged, widget_, [combo, store](int index) {
                // An item's data takes precedence over its position: the third item stores 7 if
                // its data is 7, and 2 if it has none. UpdateControl() reverses this rule, so the
                // two must change together.
                const QVariant data = combo->itemData(index);
                store(data.isValid() ? data.toInt() : index);
            });
        } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
            c->kind = Kind::Float;
            // The range is set before the signal is connected. A spin box at 0 given the range 1
            // to 10 jumps to 1, and with the connection in place that would be written to the
            // block.
            if (def.range_low && def.range_high)
                dspin->setRange(*def.range_low, *def.range_high);
            QObject::connect(dspin, &QDoubleSpinBox::valueChanged, widget_,
                             [store](double v) { store(static_cast<float>(v)); });
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            c->kind = Kind::Int;
            if (def.range_low && def.range_high)
                spin->setRange(static_cast<int>(*def.range_low), static_cast<int>(*def.range_high));
            QObject::connect(spin, &QSpinBox::valueChanged, widget_, [store](int v) { store(v); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            c->kind = Kind::Text;
            // Stores when editing ends rather than on each keystroke, so a typed text makes one
            // undo step.
            QObject::connect(edit, &QLineEdit::editingFinished, widget_,
                             [edit, store] { store(WStr(edit->text().toStdU16String())); });
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (IsNode(def.type)) {
                c->kind = Kind::NodeButton;
                QObject::connect(button, &QAbstractButton::clicked, widget_, [this, id] {
                    if (Control* ctl = Find(id))
                        pick_->Start(*ctl);
                });
            } else {
                c->kind = Kind::Check;
                QObject::connect(button, &QAbstractButton::toggled, widget_,
                                 [store](bool on) { store(on ? 1 : 0); });
            }
        } else {
            // A widget of another type gets no entry. Its parameter's changes still reach the
            // widget through UpdateParameterUI().
            continue;
        }
        controls_.push_back(std::move(c));
    }
}

void ParamBlockBinding::Store(const Control& c, const PB2Value& v) {
    IParamBlock2* block = Block();
    // Must come before Begin(): each path after it ends in either Accept() or Cancel(), and a
    // return in between would leave the hold open.
    if (updating_ || !block)
        return;
    const TimeValue t = Now();
    theHold.Begin();
    BOOL done = FALSE;
    if (const int* i = std::get_if<int>(&v))
        done = IsFloat(c.type) ? block->SetValue(c.id, t, static_cast<float>(*i)) : block->SetValue(c.id, t, *i);
    else if (const float* f = std::get_if<float>(&v))
        done = block->SetValue(c.id, t, *f);
    else if (const WStr* s = std::get_if<WStr>(&v))
        done = block->SetValue(c.id, t, s->data());
    else if (const auto* n = std::get_if<RefWatch<ReferenceTarget>>(&v))
        done = block->SetValue(c.id, t, dynamic_cast<INode*>(n->get()));
    // When the block does not take the value, the hold is cancelled and no undo entry remains.
    if (done)
        theHold.Accept(u"Parameter Change");
    else
        theHold.Cancel();
}

void ParamBlockBinding::UpdateControl(Control& c, TimeValue t) {
    IParamBlock2* block = Block();
    if (!block)
        return;
    // Stays set until the end of the switch, so a case must leave by break and not by return;
    // otherwise Store() would ignore all later input.
    updating_ = true;
    switch (c.kind) {
    case Kind::Combo:
        if (auto* combo = qobject_cast<QComboBox*>(c.widget.data())) {
            const int value = block->GetInt(c.id, t);
            int index = combo->findData(value);
            // Falls back to the position only if the item there has no data. For value 2, a plain
            // third item is selected; if that item has data 7, the index stays -1 and nothing is
            // selected.
            if (index < 0 && value >= 0 && value < combo->count() && !combo->itemData(value).isValid())
                index = value;
            combo->setCurrentIndex(index);
        }
        break;
    case Kind::Check:
        if (auto* button = qobject_cast<QAbstractButton*>(c.widget.data()))
            button->setChecked(block->GetInt(c.id, t) != 0);
        break;
    case Kind::Group:
        if (c.group) {
            // A value that matches no button ID leaves the current choice as it is.
            if (QAbstractButton* button = c.group->button(block->GetInt(c.id, t)))
                button->setChecked(true);
        }
        break;
    case Kind::Float:
        // The spin box rounds to its decimals: with two, 0.123 shows as 0.12. As updating_ is set,
        // the block keeps 0.123.
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(c.widget.data()))
            spin->setValue(block->GetFloat(c.id, t));
        break;
    case Kind::Int:
        if (auto* spin = qobject_cast<QSpinBox*>(c.widget.data()))
            spin->setValue(block->GetInt(c.id, t));
        break;
    case Kind::Text:
        if (auto* edit = qobject_cast<QLineEdit*>(c.widget.data()))
            edit->setText(QString::fromStdU16String(block->GetStr(c.id, t).str()));
        break;
    case Kind::NodeButton:
        if (auto* button = qobject_cast<QAbstractButton*>(c.widget.data())) {
            if (INode* node = block->GetINode(c.id, t))
                button->setText(QString::fromStdU16String(WStr(node->GetName()).str()));
        }
        break;
    }
    updating_ = false;
}

void ParamBlockBinding::UpdateControls(TimeValue t) {
    for (auto& c : controls_)
        UpdateControl(*c, t);
}

void ParamBlockBinding::Changed(ParamID id, int tabIndex) {
    if (!widget_)
        return;
    const TimeValue t = Now();
    // A parameter without a control is passed over here but still reported to the widget below,
    // which can show it in its own way.
    if (Control* c = Find(id))
        UpdateControl(*c, t);
    widget_->UpdateParameterUI(t, id, tabIndex);
}

} // namespace ZarnSDK
