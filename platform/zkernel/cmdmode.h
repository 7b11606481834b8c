#pragma once
// Command modes: what the host's viewports do with the mouse. The host keeps a stack of modes; the top
// one is current and receives the mouse input through its mouse procedure. Entering a mode calls its
// EnterMode and then its procedure with MOUSE_INIT; leaving it calls the procedure with MOUSE_UNINIT and
// then ExitMode. Every change of the current mode is told to the registered CommandModeChangedCallbacks.
// The bottom of the stack is always one of the host's standard modes (the select mode at start).

#include "geometry/ipoint2.h"
#include "platform/win/wintypes.h"
#include "platform/zkernel/ids.h"
#include "platform/zkernel/zkernel_export.h"

#include <memory>
#include <vector>

class BaseInterface;
class Interface;
class INode;
class Point3;
class Ray;
class ViewExp;
namespace ZarnSDK {
struct ViewportCamera;
}

// Mouse messages.
inline constexpr int MOUSE_ABORT = 0;
inline constexpr int MOUSE_POINT = 1;
inline constexpr int MOUSE_MOVE = 2;
inline constexpr int MOUSE_DBLCLICK = 3;
inline constexpr int MOUSE_INIT = 4;
inline constexpr int MOUSE_UNINIT = 5;
inline constexpr int MOUSE_FREEMOVE = 6;
inline constexpr int MOUSE_KEYBOARD = 7;
inline constexpr int MOUSE_PROPCLICK = 8; // a right click outside a gesture

// Mouse flags: the modifier keys and buttons held.
inline constexpr int MOUSE_SHIFT = 0x01;
inline constexpr int MOUSE_CTRL = 0x02;
inline constexpr int MOUSE_ALT = 0x04;
inline constexpr int MOUSE_LBUTTON = 0x08;
inline constexpr int MOUSE_MBUTTON = 0x10;
inline constexpr int MOUSE_RBUTTON = 0x20;

// Command mode classes.
inline constexpr int SELECT_COMMAND = 1;
inline constexpr int MOVE_COMMAND = 2;
inline constexpr int ROTATE_COMMAND = 3;
inline constexpr int SCALE_COMMAND = 4;
inline constexpr int VIEWPORT_COMMAND = 10;
inline constexpr int PICK_COMMAND = 12;
inline constexpr int ANIMATION_COMMAND = 14;

// The host's standard command modes, by id.
inline constexpr int CID_OBJMOVE = 1;
inline constexpr int CID_OBJROTATE = 2;
inline constexpr int CID_OBJSCALE = 3;
inline constexpr int CID_OBJSELECT = 6;
inline constexpr int CID_ANIMPLAYBACK = 300;
inline constexpr int CID_STDPICK = 710;

// Answers one mouse message; the answer FALSE ends the gesture it belongs to.
class ZKERNEL_EXPORT MouseCallBack {
public:
    virtual ~MouseCallBack();
    // `point` counts the points of the gesture from 0; `m` is the cursor's position in the viewport.
    virtual int proc(HWND hwnd, int msg, int point, int flags, IPoint2 m);
};

// Redraws that a change of the foreground needs; defined with the viewports.
class ChangeForegroundCallback;

class ZKERNEL_EXPORT CommandMode {
public:
    virtual ~CommandMode();
    virtual int Class() = 0;
    virtual int SuperClass() { return 0; }
    virtual int ID() = 0;
    // The mouse procedure and the number of points a gesture of this mode takes.
    virtual MouseCallBack* MouseProc(int* numPoints) = 0;
    virtual ChangeForegroundCallback* ChangeFGProc() { return nullptr; }
    virtual BOOL ChangeFG(CommandMode* /*oldMode*/) { return TRUE; }
    virtual void EnterMode() = 0;
    virtual void ExitMode() = 0;
};

class ZKERNEL_EXPORT CommandModeChangedCallback {
public:
    virtual ~CommandModeChangedCallback();
    // The mode that has just become current.
    virtual void OnCommandModeChange(CommandMode* newMode) = 0;
};

// Which nodes a pick mode may pick.
class ZKERNEL_EXPORT PickNodeCallback {
public:
    virtual ~PickNodeCallback();
    virtual BOOL Filter(INode* node) = 0;
};

// A viewport as a command mode sees it: what the last hit test there found.
class ZKERNEL_EXPORT ViewExp {
public:
    // The node nearest the viewer among the last hit test's hits, or null.
    INode* GetClosestHit() const { return closest_; }
    void SetClosestHit(INode* node) { closest_ = node; }
    // The view's interfaces (its viewport settings among them), put there by the host; null for an
    // id the view does not offer.
    BaseInterface* GetInterface(Interface_ID id) const;
    void SetInterface(Interface_ID id, BaseInterface* iface);

    // The camera of the viewport this is: the host's active viewport (see viewports.h).
    ZarnSDK::ViewportCamera& Camera() const;
    void MapScreenToWorldRay(float sx, float sy, Ray& ray) const;
    // The width of the world the viewport shows at the point's depth.
    float GetVPWorldWidth(const Point3& wPoint) const;
    bool IsPerspView() const;
    BOOL IsAlive() const { return TRUE; }

private:
    INode* closest_ = nullptr;
    std::vector<std::pair<Interface_ID, BaseInterface*>> interfaces_;
};

// A pick mode: the host's standard pick command mode (CID_STDPICK) asks it what the cursor hits and
// hands it the pick. Pick answering TRUE ends the pick mode; so does RightClick answering TRUE.
class ZKERNEL_EXPORT PickModeCallback {
public:
    virtual ~PickModeCallback();
    virtual BOOL HitTest(Interface* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) = 0;
    virtual BOOL Pick(Interface* ip, ViewExp* vpt) = 0;
    virtual BOOL RightClick(Interface* /*ip*/, ViewExp* /*vpt*/) { return TRUE; }
    virtual void EnterMode(Interface* /*ip*/) {}
    virtual void ExitMode(Interface* /*ip*/) {}
    virtual PickNodeCallback* GetFilter() { return nullptr; }
    virtual BOOL AllowMultiSelect() { return FALSE; }
};

namespace ZarnSDK {

// What the host's mouse does in a viewport; scripts feed these (viewportMouse).
enum class MouseAction { Press, Move, Release, DoubleClick, RightClick, Abort };

// The host's command-mode stack (the core interface forwards to it).
class ZKERNEL_EXPORT CommandModeStack {
public:
    explicit CommandModeStack(Interface* ip);
    ~CommandModeStack();
    CommandModeStack(const CommandModeStack&) = delete;
    CommandModeStack& operator=(const CommandModeStack&) = delete;

    void Push(CommandMode* mode);
    // Replaces the current mode.
    void Set(CommandMode* mode);
    // Leaves the current mode; the standard select mode comes back under an emptied stack.
    void Pop();
    CommandMode* Current() const;
    int Size() const { return static_cast<int>(stack_.size()); }
    // 0 is the current mode; null outside the stack.
    CommandMode* Entry(int i) const;
    // The host's standard mode of that id, or null.
    CommandMode* Standard(int id) const;
    // Takes every entry of the mode out of the stack.
    void Remove(CommandMode* mode);
    // Back to the standard select mode alone.
    void Reset();

    void Register(CommandModeChangedCallback* cb);
    void Unregister(CommandModeChangedCallback* cb);
    const std::vector<CommandModeChangedCallback*>& Callbacks() const { return callbacks_; }

    void SetPickMode(PickModeCallback* pick);
    void ClearPickMode();
    PickModeCallback* CurrentPickMode() const;

    // Feeds one mouse event to the current mode: a press or release is the gesture's next point (until
    // the mode's number of points is reached), a move during a gesture is MOUSE_MOVE and otherwise
    // MOUSE_FREEMOVE. Returns the procedure's answer, or -1 when the mode has no procedure.
    int Mouse(MouseAction action, IPoint2 m, int flags, HWND hwnd = nullptr);

    // What the viewport shows under the cursor: the node a click is aimed at (ClickNode), or null.
    // The node picking of the host: that node when the filter takes it (or there is no filter), and
    // the viewport's closest hit from then on; null otherwise.
    INode* PickNode(HWND hwnd, IPoint2 m, PickNodeCallback* filter);
    ViewExp& Viewport() { return viewport_; }
    // A click on the node in the viewport, as a person makes it: a press and a release over it for the
    // current command mode. False when the current mode has no mouse procedure.
    bool ClickNode(INode* node);

private:
    void Changed(CommandMode* previous);
    void Enter(CommandMode* mode);
    void Leave(CommandMode* mode);

    Interface* ip_;
    std::vector<CommandMode*> stack_; // back() is current
    std::vector<std::unique_ptr<CommandMode>> standard_;
    std::vector<CommandModeChangedCallback*> callbacks_;
    int point_ = 0; // points of the running gesture taken so far
    bool buttonDown_ = false;
    INode* aimed_ = nullptr;
    ViewExp viewport_;
};

} // namespace ZarnSDK
