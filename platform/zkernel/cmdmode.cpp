/*
 * Runs the stack of command modes and turns viewport mouse events into messages for the current
 * mode's procedure. Push, Set, Pop, Remove and Reset share one order: leave the old mode, alter
 * the stack, enter the new mode, then report the change. Mouse tracks the gesture in point_ and
 * buttonDown_, which Enter resets. Picking goes through the standard pick mode, which forwards
 * messages to a callback and takes itself off the stack when the callback is done. ClickNode
 * simulates a click by fixing the answer that PickNode gives while the click runs.
 */
#include "platform/zkernel/cmdmode.h"

#include "platform/zkernel/viewports.h"

#include <algorithm>

MouseCallBack::~MouseCallBack() = default;
int MouseCallBack::proc(HWND, int, int, int, IPoint2) {
    return TRUE;
}
CommandMode::~CommandMode() = default;
CommandModeChangedCallback::~CommandModeChangedCallback() = default;
PickNodeCallback::~PickNodeCallback() = default;
PickModeCallback::~PickModeCallback() = default;

namespace ZarnSDK {

namespace {

// A standard mode of the headless host: it takes the mouse and does nothing with it.
class StandardMode : public CommandMode {
public:
    StandardMode(int id, int modeClass) : id_(id), class_(modeClass) {}
    int Class() override { return class_; }
    int ID() override { return id_; }
    MouseCallBack* MouseProc(int* numPoints) override {
        // With one point, Mouse ends the gesture at the press, and the release that follows never
        // reaches the procedure.
        if (numPoints)
            *numPoints = 1;
        return &proc_;
    }
    void EnterMode() override {}
    void ExitMode() override {}

private:
    int id_;
    int class_;
    MouseCallBack proc_;
};

// The standard pick mode: hands what the cursor hits to the pick callback.
class PickMode : public CommandMode {
public:
    PickMode(Interface* ip, CommandModeStack* stack) : ip_(ip), proc_(this), stack_(stack) {}
    int Class() override { return PICK_COMMAND; }
    int ID() override { return CID_STDPICK; }
    MouseCallBack* MouseProc(int* numPoints) override {
        if (numPoints)
            *numPoints = 1;
        return &proc_;
    }
    void EnterMode() override {
        if (pick)
            pick->EnterMode(ip_);
    }
    void ExitMode() override {
        if (pick)
            pick->ExitMode(ip_);
    }

    // The callback of the running pick, not owned here. It is set before the mode is pushed and
    // cleared after the mode is left, so EnterMode and ExitMode both reach it.
    PickModeCallback* pick = nullptr;

private:
    class Proc : public MouseCallBack {
    public:
        explicit Proc(PickMode* mode) : mode_(mode) {}
        int proc(HWND hwnd, int msg, int, int flags, IPoint2 m) override {
            PickModeCallback* pick = mode_->pick;
            // The mode can be current without a callback, for instance when pushed directly
            // through Standard; its messages are then accepted and ignored.
            if (!pick)
                return TRUE;
            switch (msg) {
            case MOUSE_POINT:
                // Pick is asked only after a hit. ClearPickMode leaves this mode, which calls this
                // same procedure again with MOUSE_UNINIT; that message falls through to the
                // default case.
                if (pick->HitTest(mode_->ip_, hwnd, vpt(), m, flags) && pick->Pick(mode_->ip_, vpt()))
                    mode_->stack_->ClearPickMode();
                break;
            case MOUSE_MOVE:
            case MOUSE_FREEMOVE:
                pick->HitTest(mode_->ip_, hwnd, vpt(), m, flags);
                break;
            // A right click arrives as this message and not as MOUSE_ABORT, because a one-point
            // mode never has a gesture in progress. RightClick answers TRUE unless overridden, so
            // by default it ends the pick.
            case MOUSE_PROPCLICK:
                if (pick->RightClick(mode_->ip_, vpt()))
                    mode_->stack_->ClearPickMode();
                break;
            case MOUSE_ABORT:
                mode_->stack_->ClearPickMode();
                break;
            default:
                break;
            }
            return TRUE;
        }

    private:
        ViewExp* vpt() { return &mode_->stack_->Viewport(); }
        PickMode* mode_;
    };

    Interface* ip_;
    Proc proc_;
    CommandModeStack* stack_;
};

} // namespace

CommandModeStack::CommandModeStack(Interface* ip) : ip_(ip) {
    standard_.push_back(std::make_unique<StandardMode>(CID_OBJSELECT, SELECT_COMMAND));
    standard_.push_back(std::make_unique<StandardMode>(CID_OBJMOVE, MOVE_COMMAND));
    standard_.push_back(std::make_unique<StandardMode>(CID_OBJROTATE, ROTATE_COMMAND));
    standard_.push_back(std::make_unique<StandardMode>(CID_OBJSCALE, SCALE_COMMAND));
    standard_.push_back(std::make_unique<StandardMode>(CID_ANIMPLAYBACK, ANIMATION_COMMAND));
    standard_.push_back(std::make_unique<PickMode>(ip, this));
    // The select mode must be added first for front() to find it. It becomes current without
    // Enter, which skips nothing, as its EnterMode is empty and its procedure ignores MOUSE_INIT.
    stack_.push_back(standard_.front().get());
}

CommandModeStack::~CommandModeStack() = default;

CommandMode* CommandModeStack::Current() const {
    return stack_.empty() ? nullptr : stack_.back();
}

CommandMode* CommandModeStack::Entry(int i) const {
    if (i < 0 || i >= Size())
        return nullptr;
    // Counts down from the top: in a stack of three, i = 2 gives index 3 - 1 - 2 = 0, the bottom
    // entry.
    return stack_[stack_.size() - 1 - static_cast<size_t>(i)];
}

CommandMode* CommandModeStack::Standard(int id) const {
    for (const auto& mode : standard_) {
        if (mode->ID() == id)
            return mode.get();
    }
    return nullptr;
}

void CommandModeStack::Enter(CommandMode* mode) {
    // A gesture does not carry over to another mode. If a press switches modes, the release that
    // follows finds no button down and is dropped.
    point_ = 0;
    buttonDown_ = false;
    mode->EnterMode();
    // The mode may have left again while entering.
    if (Current() != mode)
        return;
    int points = 1;
    if (MouseCallBack* proc = mode->MouseProc(&points))
        proc->proc(nullptr, MOUSE_INIT, 0, 0, IPoint2());
}

// Callers run this before altering the stack, so the mode is still current while it shuts down.
void CommandModeStack::Leave(CommandMode* mode) {
    int points = 1;
    if (MouseCallBack* proc = mode->MouseProc(&points))
        proc->proc(nullptr, MOUSE_UNINIT, 0, 0, IPoint2());
    mode->ExitMode();
}

void CommandModeStack::Changed(CommandMode* previous) {
    // The cast holds because the constructor registers a PickMode under this id.
    auto* pick = static_cast<PickMode*>(Standard(CID_STDPICK));
    if (std::find(stack_.begin(), stack_.end(), pick) == stack_.end())
        pick->pick = nullptr; // a pick ends when its mode leaves the stack
    CommandMode* now = Current();
    // Removing a buried mode, or popping a select mode that comes straight back, leaves the same
    // mode current and is not reported.
    if (now == previous)
        return;
    // A callback may unregister itself or others while being told.
    const auto callbacks = callbacks_;
    for (CommandModeChangedCallback* cb : callbacks) {
        if (std::find(callbacks_.begin(), callbacks_.end(), cb) != callbacks_.end())
            cb->OnCommandModeChange(now);
    }
}

void CommandModeStack::Push(CommandMode* mode) {
    CommandMode* previous = Current();
    // Only the current mode is refused. A mode buried deeper may be pushed again and then has
    // several entries.
    if (!mode || mode == previous)
        return;
    if (previous)
        Leave(previous);
    stack_.push_back(mode);
    Enter(mode);
    Changed(previous);
}

void CommandModeStack::Set(CommandMode* mode) {
    CommandMode* previous = Current();
    if (!mode || mode == previous)
        return;
    if (previous) {
        Leave(previous);
        stack_.pop_back();
    }
    stack_.push_back(mode);
    Enter(mode);
    Changed(previous);
}

void CommandModeStack::Pop() {
    CommandMode* previous = Current();
    if (!previous)
        return;
    Leave(previous);
    stack_.pop_back();
    // The stack never stays empty, so popping a lone select mode leaves it and enters it again.
    if (stack_.empty())
        stack_.push_back(Standard(CID_OBJSELECT));
    Enter(Current());
    Changed(previous);
}

void CommandModeStack::Remove(CommandMode* mode) {
    CommandMode* previous = Current();
    if (!mode || std::find(stack_.begin(), stack_.end(), mode) == stack_.end())
        return;
    // A buried entry was already left when another mode was pushed over it, so only the current
    // mode needs leaving here.
    if (previous == mode)
        Leave(mode);
    // Takes out repeated entries too: removing move from select, move, rotate, move leaves select,
    // rotate.
    stack_.erase(std::remove(stack_.begin(), stack_.end(), mode), stack_.end());
    if (stack_.empty())
        stack_.push_back(Standard(CID_OBJSELECT));
    if (previous == mode)
        Enter(Current());
    Changed(previous);
}

void CommandModeStack::Reset() {
    CommandMode* select = Standard(CID_OBJSELECT);
    CommandMode* previous = Current();
    if (stack_.size() == 1 && previous == select)
        return;
    if (previous)
        Leave(previous);
    // Buried modes are dropped without a further ExitMode, having been left when they were
    // covered.
    stack_.assign(1, select);
    Enter(select);
    Changed(previous);
}

void CommandModeStack::Register(CommandModeChangedCallback* cb) {
    if (cb && std::find(callbacks_.begin(), callbacks_.end(), cb) == callbacks_.end())
        callbacks_.push_back(cb);
}

void CommandModeStack::Unregister(CommandModeChangedCallback* cb) {
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), cb), callbacks_.end());
}

void CommandModeStack::SetPickMode(PickModeCallback* pick) {
    if (!pick)
        return;
    // Ends a running pick first, so that its own callback gets ExitMode. Without this, Push would
    // also refuse the pick mode if it were already current.
    ClearPickMode();
    auto* mode = static_cast<PickMode*>(Standard(CID_STDPICK));
    // Must come before Push, which calls EnterMode on this callback.
    mode->pick = pick;
    Push(mode);
}

void CommandModeStack::ClearPickMode() {
    auto* mode = static_cast<PickMode*>(Standard(CID_STDPICK));
    // Runs while pick is still set, because ExitMode forwards to it.
    Remove(mode);
    mode->pick = nullptr;
}

PickModeCallback* CommandModeStack::CurrentPickMode() const {
    auto* mode = static_cast<PickMode*>(Standard(CID_STDPICK));
    // A pick mode buried under another mode still counts as running.
    return std::find(stack_.begin(), stack_.end(), mode) == stack_.end() ? nullptr : mode->pick;
}

INode* CommandModeStack::PickNode(HWND, IPoint2 m, PickNodeCallback* filter) {
    // A click aimed at a node (ClickNode) takes that node; otherwise what the active viewport shows there.
    INode* hit = aimed_ ? (!filter || filter->Filter(aimed_) ? aimed_ : nullptr) : Viewports::Get().PickNode(m, filter);
    // A miss stores null, so an earlier hit does not linger.
    viewport_.SetClosestHit(hit);
    return hit;
}

bool CommandModeStack::ClickNode(INode* node) {
    CommandMode* mode = Current();
    int points = 1;
    if (!mode || !mode->MouseProc(&points))
        return false;
    aimed_ = node;
    // The position is arbitrary: PickNode ignores it while aimed_ is set.
    const IPoint2 over(100, 100);
    Mouse(MouseAction::Press, over, MOUSE_LBUTTON);
    Mouse(MouseAction::Release, over, 0);
    aimed_ = nullptr;
    viewport_.SetClosestHit(nullptr);
    return true;
}

int CommandModeStack::Mouse(MouseAction action, IPoint2 m, int flags, HWND hwnd) {
    CommandMode* mode = Current();
    int points = 1;
    MouseCallBack* proc = mode ? mode->MouseProc(&points) : nullptr;
    if (!proc)
        return -1;
    // A mode that reports zero or fewer points is treated as taking one.
    points = std::max(points, 1);
    int msg = MOUSE_FREEMOVE;
    int point = 0;
    bool ends = false;
    switch (action) {
    case MouseAction::Press:
        buttonDown_ = true;
        msg = MOUSE_POINT;
        point = point_++;
        // With points = 2, the press takes point 0 and the release takes point 1; point_ is then 2
        // and the gesture ends.
        ends = point_ >= points;
        break;
    case MouseAction::Release:
        // A release only counts inside a gesture: a one-point gesture ended at its press.
        if (!buttonDown_)
            return 0;
        buttonDown_ = false;
        if (point_ == 0)
            return 0;
        msg = MOUSE_POINT;
        point = point_++;
        ends = point_ >= points;
        break;
    case MouseAction::Move:
        msg = point_ > 0 ? MOUSE_MOVE : MOUSE_FREEMOVE;
        point = point_;
        break;
    case MouseAction::DoubleClick:
        msg = MOUSE_DBLCLICK;
        point = point_;
        break;
    case MouseAction::RightClick:
        msg = point_ > 0 ? MOUSE_ABORT : MOUSE_PROPCLICK;
        flags |= MOUSE_RBUTTON;
        ends = true;
        break;
    case MouseAction::Abort:
        msg = MOUSE_ABORT;
        ends = true;
        break;
    }
    // Tested after the action has updated buttonDown_, so a press carries the left-button flag and
    // a release does not gain it.
    if (buttonDown_)
        flags |= MOUSE_LBUTTON;
    // Reset before the call, because the procedure may switch modes or feed further mouse events.
    if (ends)
        point_ = 0;
    const int answer = proc->proc(hwnd, msg, point, flags, m);
    // FALSE drops the rest of the gesture. A release still to come then finds point_ at 0 and
    // returns 0.
    if (!answer)
        point_ = 0;
    return answer;
}

} // namespace ZarnSDK

BaseInterface* ViewExp::GetInterface(Interface_ID id) const {
    for (const auto& [known, iface] : interfaces_)
        if (known == id)
            return iface;
    return nullptr;
}

void ViewExp::SetInterface(Interface_ID id, BaseInterface* iface) {
    // Replacing in place keeps one entry per id, so the first match in GetInterface is the current
    // one.
    for (auto& entry : interfaces_)
        if (entry.first == id) {
            entry.second = iface;
            return;
        }
    interfaces_.emplace_back(id, iface);
}
