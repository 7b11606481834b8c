#pragma once
// What command modes show in the viewports beside the scene: display callbacks that draw into each
// viewport's graphics window on every redraw, the prompt line, and the cursor.

#include "geometry/box2.h"
#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/zkernel_export.h"

#include <vector>

class ViewExp;

class ZKERNEL_EXPORT ViewportDisplayCallback {
public:
    virtual ~ViewportDisplayCallback();
    virtual void Display(TimeValue t, ViewExp* vpt, int flags) = 0;
    // The window rectangle the drawing covers.
    virtual void GetViewportRect(TimeValue t, ViewExp* vpt, Box2* rect) = 0;
    virtual BOOL Foreground() = 0;
};

// Cursors: the host's standard ones and its system cursors by number.
using HCURSOR = const void*;
namespace ZarnSDK {

enum class StandardCursor { Arrow, Cross };
ZKERNEL_EXPORT HCURSOR LoadStandardCursor(StandardCursor which);
// The host's system cursor of that number (6: the cursor over a face to snap to).
ZKERNEL_EXPORT HCURSOR GetSysCursor(int id);
ZKERNEL_EXPORT HCURSOR SetCursor(HCURSOR cursor);
ZKERNEL_EXPORT HCURSOR CurrentCursor();
// What a person would read: "arrow", "cross", "system 6" ("none" before any was set).
ZKERNEL_EXPORT WStr CursorName(HCURSOR cursor);

// The display callbacks and the prompt line behind the core interface's calls.
class ZKERNEL_EXPORT ViewportDisplay {
public:
    static ViewportDisplay& Get();
    // Registering twice changes nothing.
    void Register(ViewportDisplayCallback* cb);
    void Unregister(ViewportDisplayCallback* cb);
    const std::vector<ViewportDisplayCallback*>& Callbacks() const { return callbacks_; }

    void PushPrompt(const MCHAR* text) { prompts_.emplace_back(text ? text : u""); }
    void PopPrompt() {
        if (!prompts_.empty())
            prompts_.pop_back();
    }
    // The prompt shown: the last pushed, empty when none.
    WStr Prompt() const { return prompts_.empty() ? WStr() : prompts_.back(); }
    int PromptDepth() const { return static_cast<int>(prompts_.size()); }

    // Every viewport redrawn: each one's graphics window is cleared and every callback draws into it.
    void Redraw(TimeValue t);
    void Reset();

private:
    std::vector<ViewportDisplayCallback*> callbacks_;
    std::vector<WStr> prompts_;
};

} // namespace ZarnSDK
