// The rollout's swatches: each row's postage stamp of its slot's material, the active material's larger
// one, the frames that mark the active and the marked row, clicks on them, and the lock button's images.

#include "materials/shadetoggle/switcher_dlgproc.h"
#include "platform/win/services/window_geometry.h"
#include "platform/zkernel/gport.h"
#include "platform/zkernel/pstamp.h"

#include <algorithm>
#include <vector>

namespace {

// A window procedure is a plain function, so the dialog it works for comes from the window's user
// data. While that is still null, the message gets the system's default handling.
LRESULT SwatchThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* dlg = reinterpret_cast<MtlSwitcherDlgProc*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return dlg ? dlg->SwatchProc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The rectangle in the rollout's client coordinates.
RECT PlaceIn(HWND child, HWND parent) {
    RECT r{};
    GetWindowRect(child, &r);
    // Both corners go through one call; the null source window stands for the screen, where
    // GetWindowRect measures.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, parent, corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Centres a square of `side` on the window's template rectangle.
void Centre(HWND hwnd, HWND parent, int side) {
    const RECT r = PlaceIn(hwnd, parent);
    // For a window 28 wide, a side of 26 leaves 2 spare and moves the square right by 1. A side of
    // 34 gives -6 / 2 = -3, so the larger square overhangs both edges equally.
    const int x = r.left + (r.right - r.left - side) / 2;
    const int y = r.top + (r.bottom - r.top - side) / 2;
    MoveWindow(hwnd, x, y, side, side, FALSE);
}

// Draws the stamp of the size code (rendered when missing) at (1, 1) of the swatch.
void DrawStamp(HDC dc, Mtl* m, int code, int offset) {
    PStamp* stamp = m->GetPStamp(code);
    if (!stamp)
        stamp = m->CreatePStamp(code, TRUE);
    // Without a stamp nothing is drawn, and the swatch keeps the pixels it had.
    if (!stamp)
        return;
    std::vector<BYTE> image(static_cast<size_t>(ByteWidth(stamp->Width())) *
                            static_cast<size_t>(stamp->Height()));
    stamp->GetImage(image.data());
    // One offset serves both axes: row swatches pass 1 to leave room for their border, the active
    // swatch passes half its spare width.
    const RECT dest{offset, offset, offset + stamp->Width(), offset + stamp->Height()};
    GetGPort()->DisplayMap(dc, dest, 0, 0, image.data(), stamp->Height());
}

// The lock button's two images with their masks (bitmaps 134 to 137): an open and a closed lock, drawn at
// the interface scale. One list serves every rollout.
HIMAGELIST LockImages(int width, int height) {
    // The list and the size it was drawn for outlive the call, so the images are drawn again only
    // when another width or height is asked for.
    static HIMAGELIST list = nullptr;
    static int listWidth = 0, listHeight = 0;
    if (list && listWidth == width && listHeight == height)
        return list;
    if (list)
        ImageList_Destroy(list);
    list = ImageList_Create(width, height, 0, 2, 0);
    listWidth = width;
    listHeight = height;
    // Image 0 is the open lock and image 1 the closed one; SetUpLockButton passes these indices to
    // the button.
    for (int closed = 0; closed < 2; ++closed) {
        std::vector<BYTE> image(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        // In an image list's mask, set bits are transparent and cleared ones show the image. The
        // mask therefore starts full and is cleared just where the lock is drawn.
        std::vector<BYTE> mask(image.size(), 255);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // A body in the lower half, a shackle above it, open on the right when unlocked.
                const bool body = y >= height / 2 && x >= width / 5 && x < width - width / 5;
                // At 16 by 15 the body covers columns 3 to 12 of rows 7 to 14, and the shackle
                // stands in columns 5 and 10 of rows 1 to 6. Open, its right side keeps only row
                // 6.
                const bool shackle =
                    y < height / 2 && y >= height / 8 &&
                    (x == width / 3 || (x == width - width / 3 - 1 && (closed || y > height / 3)));
                if (!body && !shackle)
                    continue;
                const size_t at =
                    (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
                std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(at), 3, BYTE{220});
                std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(at), 3, BYTE{0});
            }
        HBITMAP bitmap = CreateBitmap(width, height, 1, 32, image.data());
        HBITMAP bitmapMask = CreateBitmap(width, height, 1, 32, mask.data());
        ImageList_Add(list, bitmap, bitmapMask);
        // ImageList_Add copies both bitmaps, so they can be deleted at once.
        DeleteObject(bitmap);
        DeleteObject(bitmapMask);
    }
    return list;
}

} // namespace

void MtlSwitcherDlgProc::SetUpLockButton() {
    ICustButton* lock = GetICustButton(GetDlgItem(hwnd_, kLockButton));
    if (!lock)
        return;
    lock->SetType(CBT_CHECK);
    lock->SetHighlightColor(RGB(0x40, 0x40, 0x40));
    const float scale = GetUIScaleFactor();
    // The casts truncate: at a scale of 1.5 the images are 24 by 22, from 22.5.
    const int width = static_cast<int>(16 * scale);
    const int height = static_cast<int>(15 * scale);
    lock->SetImage(LockImages(width, height), 0, 1, 0, 1, width, height);
    lock->SetCheck(M() && M()->UILocked());
    ReleaseICustButton(lock);
}

void MtlSwitcherDlgProc::PlaceSwatches() {
    // The limit lies at a scale of 4/3. Each side is the stamp plus a border pixel on both edges:
    // 24 + 2 = 26 for the tiny stamp, 32 + 2 = 34 for the small one.
    const bool small = 24 * GetUIScaleFactor() < 32;
    const int side = small ? 26 : 34;
    if (M())
        M()->SetSmallStampSize(small ? PS_TINY : PS_SMALL);
    for (HWND swatch : swatches_) {
        if (!swatch)
            continue;
        Centre(swatch, hwnd_, side);
        // The pointer must be stored before the procedure is replaced, or the thunk would find no
        // dialog for the first messages.
        SetWindowLongPtrW(swatch, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // One field is enough for the former procedure, because the row swatches share one window
        // class.
        swatchDefault_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(swatch, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SwatchThunk)));
    }
    HWND active = GetDlgItem(hwnd_, kActiveSwatch);
    HWND label = GetDlgItem(hwnd_, kActiveName);
    if (active) {
        const RECT r = PlaceIn(active, hwnd_);
        const RECT l = PlaceIn(label, hwnd_);
        // The active swatch is centred across its template rectangle but stands on the bottom edge
        // of the name label, so that picture and name end on one line.
        MoveWindow(active, r.left + (r.right - r.left - 36) / 2, l.bottom - 36, 36, 36, FALSE);
        SetWindowLongPtrW(active, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrW(active, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SwatchThunk));
    }
}

// --- Frames ---

void MtlSwitcherDlgProc::Frame(int row, COLORREF colour) {
    // Callers pass row numbers unchecked; one outside the rows, or without a window, draws
    // nothing.
    if (row < 0 || row >= kSwitcherRows || !swatches_[static_cast<size_t>(row)])
        return;
    RECT r = PlaceIn(swatches_[static_cast<size_t>(row)], hwnd_);
    // The frame lies one pixel outside the swatch, on the rollout itself, so it needs the
    // rollout's device context and the swatch's own painting does not cover it.
    r = RECT{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    HDC dc = GetDC(hwnd_);
    HBRUSH brush = colour == GetCustSysColor(kSwatchBackgroundColour)
                       ? GetCustSysColorBrush(kSwatchBackgroundColour)
                       : CreateSolidBrush(colour);
    FrameRect(dc, &r, brush);
    // Only a brush created here is deleted; the background brush is shared.
    if (brush != GetCustSysColorBrush(kSwatchBackgroundColour))
        DeleteObject(brush);
    ReleaseDC(hwnd_, dc);
}

void MtlSwitcherDlgProc::ClearFrames() {
    if (!hwnd_)
        return;
    for (int r = 0; r < kSwitcherRows; ++r)
        Frame(r, GetCustSysColor(kSwatchBackgroundColour));
}

void MtlSwitcherDlgProc::RedrawHighlights() {
    if (!hwnd_ || !M())
        return;
    // Nothing records which rows were framed before, so all frames are erased first.
    ClearFrames();
    const int active = M()->GetActiveIndex();
    Frame(RowOfSlot(active), kActiveFrame);
    if (M()->UILocked()) {
        // When the marked slot is also the active one, the active frame stays visible instead of
        // being drawn over.
        if (markedIndex_ != active)
            Frame(RowOfSlot(markedIndex_), kMarkedFrame);
    } else {
        UpdateActiveName();
    }
}

void MtlSwitcherDlgProc::RedrawActiveSwatch() {
    if (!hwnd_)
        return;
    HWND active = GetDlgItem(hwnd_, kActiveSwatch);
    InvalidateRect(active, nullptr, FALSE);
    // This makes the swatch paint now instead of when the message queue runs empty.
    UpdateWindow(active);
}

// --- The swatch procedure ---

LRESULT MtlSwitcherDlgProc::SwatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool isActive = GetDlgCtrlID(hwnd) == kActiveSwatch;
    const int row = isActive ? -1 : RowOfControl(kRowSwatches, GetDlgCtrlID(hwnd));
    if (msg == WM_PAINT) {
        if (isActive) {
            PaintActiveSwatch(hwnd);
            return 0;
        }
        // A row without a slot is left to the static control's own painting; PaintRowSwatch relies
        // on getting a row that has one.
        if (RowSlot(row) < 0)
            return CallWindowProcW(swatchDefault_, hwnd, msg, wParam, lParam);
        PaintRowSwatch(hwnd, row);
        return 0;
    }
    if (msg == WM_LBUTTONUP) {
        if (isActive)
            ScrollActiveIntoView();
        else
            SwatchClicked(row);
        return 0;
    }
    return CallWindowProcW(isActive ? nullptr : swatchDefault_, hwnd, msg, wParam, lParam);
}

void MtlSwitcherDlgProc::PaintRowSwatch(HWND hwnd, int row) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    if (Mtl* sub = M()->SlotMaterial(RowSlot(row)))
        DrawStamp(dc, sub, M()->SmallStampSize(), 1);
    else
        FillRect(dc, &client, GetCustSysColorBrush(kSwatchBackgroundColour));
    // The border comes last, because the fill for an empty slot covers the whole client area.
    FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &ps);
    const int slot = RowSlot(row);
    // The frame belongs to the rollout's surface, so it is renewed after the swatch's own painting
    // has ended. The active slot is tested first and wins over the mark.
    if (slot == M()->GetActiveIndex())
        Frame(row, kActiveFrame);
    else if (M()->UILocked() && slot == markedIndex_)
        Frame(row, kMarkedFrame);
}

void MtlSwitcherDlgProc::PaintActiveSwatch(HWND hwnd) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    if (Mtl* active = M() ? M()->GetActiveMaterial() : nullptr)
        DrawStamp(dc, active, M()->LargeStampSize(), (client.right - PStampSize(M()->LargeStampSize())) / 2);
    else
        FillRect(dc, &client, GetCustSysColorBrush(kSwatchBackgroundColour));
    EndPaint(hwnd, &ps);
}

void MtlSwitcherDlgProc::SwatchClicked(int row) {
    const int slot = RowSlot(row);
    if (!M() || slot < 0)
        return;
    // While locked, a click moves only the mark and leaves the active material as it is.
    if (M()->UILocked())
        markedIndex_ = slot;
    else
        M()->SelectByIndex(slot, true);
    RedrawHighlights();
}
