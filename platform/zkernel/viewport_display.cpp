/*
 * Keeps the list of display callbacks, the stack of prompts and the current cursor, and runs the
 * callbacks when the views are redrawn. The calls on Interface forward to one shared
 * ViewportDisplay, so all callers see the same lists. A redraw goes viewport by viewport: the
 * window is emptied and its transform and limits are set again, then the registered callbacks draw
 * in order of registration. The cursor sits in a variable beside the class, yet Reset clears it
 * together with the lists.
 */
#include "platform/zkernel/viewport_display.h"

#include "platform/zkernel/cmdmode.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/graphics_window.h"
#include "platform/zkernel/viewports.h"

#include <algorithm>

ViewportDisplayCallback::~ViewportDisplayCallback() = default;

namespace ZarnSDK {

namespace {

// The cursors are the addresses of these markers.
const char g_cursors[3] = {};
HCURSOR g_current = nullptr;
constexpr int kSysCursorBase = 100;
const char g_sysCursors[kSysCursorBase] = {};

} // namespace

HCURSOR LoadStandardCursor(StandardCursor which) {
    return &g_cursors[which == StandardCursor::Arrow ? 0 : 1];
}

HCURSOR GetSysCursor(int id) {
    // The pointer serves only as an identity, one byte of the array per number. Numbers 0 to 99
    // get one; others give null, which CursorName reports as "none".
    return id >= 0 && id < kSysCursorBase ? &g_sysCursors[id] : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = g_current;
    g_current = cursor;
    return previous;
}

HCURSOR CurrentCursor() {
    return g_current;
}

WStr CursorName(HCURSOR cursor) {
    if (cursor == LoadStandardCursor(StandardCursor::Arrow))
        return WStr(u"arrow");
    if (cursor == LoadStandardCursor(StandardCursor::Cross))
        return WStr(u"cross");
    const auto* c = static_cast<const char*>(cursor);
    // The offset into the array is the number itself, so the pointer from GetSysCursor(6) reads
    // "system 6".
    if (c >= g_sysCursors && c < g_sysCursors + kSysCursorBase)
        return WStr::Format(u"system %d", static_cast<int>(c - g_sysCursors));
    return WStr(u"none");
}

ViewportDisplay& ViewportDisplay::Get() {
    static ViewportDisplay display;
    return display;
}

void ViewportDisplay::Register(ViewportDisplayCallback* cb) {
    if (cb && std::find(callbacks_.begin(), callbacks_.end(), cb) == callbacks_.end())
        callbacks_.push_back(cb);
}

void ViewportDisplay::Unregister(ViewportDisplayCallback* cb) {
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), cb), callbacks_.end());
}

void ViewportDisplay::Redraw(TimeValue t) {
    Viewports& viewports = Viewports::Get();
    for (int i = 0; i < viewports.Count(); ++i) {
        GraphicsWindow* gw = viewports.Window(i);
        gw->ClearRecording();
        gw->setTransform(Matrix3());
        gw->setRndLimits(0);
        ViewExp view(i);
        // A callback may unregister itself while drawing.
        const auto callbacks = callbacks_;
        for (ViewportDisplayCallback* cb : callbacks) {
            // The loop walks a copy, so a change to the list cannot upset it. Looking in the live
            // list skips a callback that an earlier one has just unregistered, without touching
            // the object behind the pointer. One registered during drawing first draws in the next
            // viewport.
            if (std::find(callbacks_.begin(), callbacks_.end(), cb) != callbacks_.end())
                cb->Display(t, &view, 0);
        }
    }
}

void ViewportDisplay::Reset() {
    // Only the pointers are dropped; the callbacks belong to whoever registered them.
    callbacks_.clear();
    prompts_.clear();
    g_current = nullptr;
}

} // namespace ZarnSDK

void Interface::RedrawViews(TimeValue t, DWORD, ReferenceTarget*) {
    ++redraws_;
    ZarnSDK::ViewportDisplay::Get().Redraw(t);
}

void Interface::RegisterViewportDisplayCallback(BOOL, ViewportDisplayCallback* cb) {
    ZarnSDK::ViewportDisplay::Get().Register(cb);
}

void Interface::UnRegisterViewportDisplayCallback(BOOL, ViewportDisplayCallback* cb) {
    ZarnSDK::ViewportDisplay::Get().Unregister(cb);
}

void Interface::PushPrompt(const MCHAR* text) {
    ZarnSDK::ViewportDisplay::Get().PushPrompt(text);
}

void Interface::PopPrompt() {
    ZarnSDK::ViewportDisplay::Get().PopPrompt();
}
