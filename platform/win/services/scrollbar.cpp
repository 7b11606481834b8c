/*
 * Keeps the range, page and position of a scroll bar control in its window's ScrollState. The
 * getters and setters reach that state through OnBar, which turns away bar kinds other than
 * SB_CTL, and the setters finish with Clamp, so the position is fitted again whichever value
 * changed. The redraw flags are ignored. ShowScrollBar leaves the state alone and acts on the
 * window itself.
 */
#include "platform/win/services/scrollbar.h"
#include "platform/win/services/window_geometry.h"
#include "platform/win/services/window_record.h"

#include <algorithm>

using namespace ZarnSDK::Win::Detail;

namespace {

// The highest position: the range's top less all of the page but one line.
void Clamp(ScrollState& s) {
    // Range 0 to 99 with page 10 gives 99 - 10 + 1 = 90; a page longer than the range gives min,
    // and page 0 leaves max reachable.
    const int top = s.page > 0 ? std::max(s.min, s.max - static_cast<int>(s.page) + 1) : s.max;
    s.pos = std::clamp(s.pos, s.min, std::max(s.min, top));
}

template <class R, class F>
R OnBar(HWND hwnd, int bar, R fallback, F&& f) {
    if (bar != SB_CTL)
        return fallback;
    return OnWindow(hwnd, fallback, [&](Window& w) { return f(w.scroll); });
}

} // namespace

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL) {
    if (!info)
        return 0;
    return OnBar(hwnd, bar, 0, [&](ScrollState& s) {
        if (info->fMask & SIF_RANGE) {
            s.min = info->nMin;
            // A reversed range collapses to the single position nMin, so min <= max holds for
            // Clamp.
            s.max = std::max(info->nMin, info->nMax);
        }
        if (info->fMask & SIF_PAGE)
            s.page = info->nPage;
        if (info->fMask & SIF_POS)
            s.pos = info->nPos;
        // Runs after all masked fields are stored, so a new position is judged by the new range
        // and page.
        Clamp(s);
        return s.pos;
    });
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    if (!info)
        return FALSE;
    return OnBar(hwnd, bar, FALSE, [&](ScrollState& s) {
        if (info->fMask & SIF_RANGE) {
            info->nMin = s.min;
            info->nMax = s.max;
        }
        if (info->fMask & SIF_PAGE)
            info->nPage = s.page;
        if (info->fMask & SIF_POS) {
            info->nPos = s.pos;
            // No separate drag position is kept, so both fields answer the same value.
            info->nTrackPos = s.pos;
        }
        return TRUE;
    });
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL) {
    return OnBar(hwnd, bar, FALSE, [&](ScrollState& s) {
        s.min = min;
        s.max = std::max(min, max);
        Clamp(s);
        return TRUE;
    });
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
    return OnBar(hwnd, bar, FALSE, [&](ScrollState& s) {
        if (min)
            *min = s.min;
        if (max)
            *max = s.max;
        return TRUE;
    });
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL) {
    return OnBar(hwnd, bar, 0, [&](ScrollState& s) {
        const int old = s.pos;
        s.pos = pos;
        Clamp(s);
        return old;
    });
}

int GetScrollPos(HWND hwnd, int bar) {
    return OnBar(hwnd, bar, 0, [](ScrollState& s) { return s.pos; });
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (bar != SB_CTL || !IsWindow(hwnd))
        return FALSE;
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
}
