#pragma once
// Qt rollups bound to a parameter block. A plug-in's rollup derives QZarnParamBlockWidget; when the host
// shows it (ClassDesc2::BeginEditParams through the command panel) it binds every control of the rollup
// whose object name equals the internal name of a parameter of the block to that parameter, then hands
// the rollup its owner and block and asks for a first update.
//
// Controls and what they hold: a combo box an integer (the current item's user data, Qt::UserRole, or
// its index when it has none); a checkable button or check box a Boolean; a button group (found by its
// object name) an integer, its buttons' ids; a double spin box a float and a spin box an integer, both
// within the parameter's range; a line edit a text; a plain push button a node, which it picks in the
// viewport (the host's pick mode) and shows by name. A change made in a control sets the parameter at the
// host's current time, as one undo step; a change of the block (a set, an undo, a script) updates the
// control and is told to the rollup (UpdateParameterUI).

#include "platform/ZarnQtBridge/ZarnQtBridge_export.h"
#include "platform/zattrblocks/paramblock.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace ZarnSDK {

class ZARNQTBRIDGE_EXPORT QZarnParamBlockWidget : public QWidget {
    Q_OBJECT
public:
    explicit QZarnParamBlockWidget(QWidget* parent = nullptr);
    ~QZarnParamBlockWidget() override;

    // The object edited and its block; both null when the host takes them back.
    virtual void SetParamBlock(ReferenceMaker* owner, IParamBlock2* const block) = 0;
    // Everything at time t.
    virtual void UpdateUI(const TimeValue t) = 0;
    // After the control of one parameter was brought in line with the block.
    virtual void UpdateParameterUI(const TimeValue t, const ParamID paramId, const int tabIndex) = 0;
};

// The host's binding of one rollup to one block; it lives as long as the rollup is shown.
class ZARNQTBRIDGE_EXPORT ParamBlockBinding {
public:
    ParamBlockBinding(QZarnParamBlockWidget* widget, ReferenceMaker* owner, IParamBlock2* block);
    ~ParamBlockBinding();
    ParamBlockBinding(const ParamBlockBinding&) = delete;
    ParamBlockBinding& operator=(const ParamBlockBinding&) = delete;

    IParamBlock2* Block() const;
    // Brings every bound control in line with the block at time t.
    void UpdateControls(TimeValue t);
    // The parameters that have a control, in the block's order.
    std::vector<ParamID> BoundParams() const;

private:
    struct Control;
    class Listener;
    class NodePick;
    void Bind();
    void UpdateControl(Control& c, TimeValue t);
    void Store(const Control& c, const PB2Value& v);
    void Changed(ParamID id, int tabIndex);
    Control* Find(ParamID id);

    QPointer<QZarnParamBlockWidget> widget_;
    ReferenceMaker* owner_;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<NodePick> pick_;
    std::vector<std::unique_ptr<Control>> controls_;
    bool updating_ = false;
};

} // namespace ZarnSDK
