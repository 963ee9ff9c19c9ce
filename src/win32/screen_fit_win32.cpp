/*
 * Lays the native dialog out for its monitor, at open and again after a DPI change, and scrolls it
 * where it does not fit. Both layouts measure font, frame and work area, let FitBaseUnits choose
 * the units, bring the controls to them, then set the window and its bars by the template's size
 * at those units. No state is kept here: the caller holds the units and the placement and hands
 * both back at the next DPI change. The placement has to be recorded before the first fit moves a
 * control. Scrolling moves the child windows themselves, so a DPI change starts by undoing it.
 */
#include "win32/screen_fit_win32.h"

#include "app/dialog_fit.h"
#include "win32/widget_text_win32.h"
#include "win32/windows_api.h"

#include <algorithm>

namespace
{

// MapDialogRect turns 4 horizontal and 8 vertical dialog units into one base width and one base
// height, so this rect comes back as the base units themselves.
BaseUnits NaturalUnits(HWND dialog)
{
    RECT r{0, 0, 4, 8};
    MapDialogRect(dialog, &r);
    return {r.right, r.bottom};
}

HFONT DialogFont(HWND dialog)
{
    return reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
}

struct FontMetrics {
    BaseUnits units; // as the dialog manager takes them from a font
    int em = 0;
};

// The width is the 52 letters' average, rounded: an extent of 390 gives 390 / 26 = 15, then (15 +
// 1) / 2 = 8 for an average of 7.5. The em is the height less the internal leading, say 16 - 3 =
// 13.
FontMetrics MetricsOf(HWND dialog, HFONT font)
{
    static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE letters{};
    GetTextExtentPoint32W(dc, kLetters, 52, &letters);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    return {{(letters.cx / 26 + 1) / 2, metrics.tmHeight}, metrics.tmHeight - metrics.tmInternalLeading};
}

RECT WorkAreaOf(HMONITOR monitor)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    return info.rcWork;
}

// The frame around the client area, without scroll bars.
PixelSize FrameOf(HWND dialog)
{
    // A scroll bar lies outside the client rect and would be counted as frame, so the dialog must
    // have none when this runs.
    RECT window{}, client{};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    return {static_cast<int>(window.right - window.left) - client.right,
            static_cast<int>(window.bottom - window.top) - client.bottom};
}

PixelSize RoomIn(const RECT& work, const PixelSize& frame)
{
    return {static_cast<int>(work.right - work.left) - frame.width,
            static_cast<int>(work.bottom - work.top) - frame.height};
}

// A control's rect in the dialog's client area; a drop-down list's with its list.
RECT PlacedRect(HWND dialog, HWND w)
{
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    if (IsClassName(w, L"ComboBox")) {
        RECT dropped{};
        // The window rect covers the closed field, while SetWindowPos takes a drop-down's height
        // with its list. The dropped rect is in screen coordinates, so only its height is used.
        SendMessageW(w, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        r.bottom = r.top + (dropped.bottom - dropped.top);
    }
    return r;
}

// The control placed at `r` taken from `from` to `to` units, its height kept where asked.
void Place(HWND w, const RECT& r, const BaseUnits& from, const BaseUnits& to, bool keepHeight)
{
    SetWindowPos(w, nullptr, ScaleRounded(r.left, to.cx, from.cx), ScaleRounded(r.top, to.cy, from.cy),
                 ScaleRounded(r.right - r.left, to.cx, from.cx),
                 keepHeight ? r.bottom - r.top : ScaleRounded(r.bottom - r.top, to.cy, from.cy),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Every control moved and sized from `from` to `to` units; a drop-down list
// keeps the height of its list.
void Rescale(HWND dialog, const BaseUnits& from, const BaseUnits& to)
{
    // The walk follows the z-order, which Place leaves alone (SWP_NOZORDER), so moving a control
    // does not upset it.
    for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        Place(w, PlacedRect(dialog, w), from, to, IsClassName(w, L"ComboBox"));
}

void SetBar(HWND dialog, int bar, int content, int page)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive: content 900 with page 600 gives 0 to 899 and a last position of 899
    // - 600 + 1 = 300.
    info.nMax = content - 1;
    info.nPage = static_cast<UINT>(page);
    info.nPos = 0;
    SetScrollInfo(dialog, bar, &info, TRUE);
}

struct Bars {
    bool vertical = false, horizontal = false;
};

// The scroll bars `content` needs in a client area of `room`: a bar for one
// direction takes room from the other.
Bars BarsFor(const PixelSize& content, const PixelSize& room)
{
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL), barHeight = GetSystemMetrics(SM_CYHSCROLL);
    // With 17-pixel bars and a room of 1000 x 600, content of 990 x 700 is too tall, and 990 + 17
    // no longer fits across, so it gets both bars. So does 1100 x 590, the other way round: 590 +
    // 17 is over 600.
    const bool tooTall = content.height > room.height;
    Bars bars;
    bars.horizontal = content.width + (tooTall ? barWidth : 0) > room.width;
    bars.vertical = content.height + (bars.horizontal ? barHeight : 0) > room.height;
    return bars;
}

// The window at `outer` (screen coordinates, frame included) with `bars`,
// each from its start.
void PlaceWithBars(HWND dialog, const RECT& outer, const PixelSize& content, const Bars& bars)
{
    LONG style = GetWindowLongW(dialog, GWL_STYLE) & ~(WS_VSCROLL | WS_HSCROLL);
    if (bars.vertical) style |= WS_VSCROLL;
    if (bars.horizontal) style |= WS_HSCROLL;
    SetWindowLongW(dialog, GWL_STYLE, style);
    SetWindowPos(dialog, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // Read after SWP_FRAMECHANGED has applied the new style bits, so that each page is what the
    // other bar leaves free.
    RECT client{};
    GetClientRect(dialog, &client);
    if (bars.vertical) SetBar(dialog, SB_VERT, content.height, client.bottom);
    if (bars.horizontal) SetBar(dialog, SB_HORZ, content.width, client.right);
}

// The controls where they stand unscrolled, and no scroll bar.
void ScrollToOrigin(HWND dialog)
{
    const LONG style = GetWindowLongW(dialog, GWL_STYLE);
    int dx = 0, dy = 0;
    for (const int bar : {SB_HORZ, SB_VERT}) {
        if ((style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) == 0) continue;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_POS;
        GetScrollInfo(dialog, bar, &info);
        (bar == SB_HORZ ? dx : dy) = info.nPos;
        info.nPos = 0;
        SetScrollInfo(dialog, bar, &info, FALSE);
    }
    // The reverse of ScrollDialog's moves: at position 120 the controls stand 120 pixels too high
    // and go down by 120.
    if (dx != 0 || dy != 0) ScrollWindowEx(dialog, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
    SetWindowLongW(dialog, GWL_STYLE, style & ~(WS_VSCROLL | WS_HSCROLL));
    // Moves and sizes nothing, but makes the system drop the bars from the frame, which FrameOf
    // relies on next.
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// `outer` moved and cut so that it lies inside `work`.
RECT Inside(RECT outer, const RECT& work)
{
    // The size is cut first so that the clamps below have ordered bounds. In a work area from 0 to
    // 1920, a window 800 wide at 1500 moves to 1120.
    const LONG width = std::min(outer.right - outer.left, work.right - work.left);
    const LONG height = std::min(outer.bottom - outer.top, work.bottom - work.top);
    const LONG left = std::clamp(outer.left, work.left, work.right - width);
    const LONG top = std::clamp(outer.top, work.top, work.bottom - height);
    return RECT{left, top, left + width, top + height};
}

} // namespace

DialogPlacement PlacementOf(HWND dialog)
{
    DialogPlacement placement;
    placement.units = NaturalUnits(dialog);
    for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        const RECT r = PlacedRect(dialog, w);
        placement.controls.push_back({w, r.left, r.top, r.right, r.bottom});
    }
    return placement;
}

BaseUnits FitToMonitor(HWND dialog, const DialogTemplate& t)
{
    const BaseUnits natural = NaturalUnits(dialog);
    const PixelSize frame = FrameOf(dialog);
    const RECT work = WorkAreaOf(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST));
    const PixelSize room = RoomIn(work, frame);
    const BaseUnits fitted = FitBaseUnits(t, natural, MetricsOf(dialog, DialogFont(dialog)).em, room);
    // With unchanged units the controls stay exactly where the dialog manager put them.
    if (fitted.cx != natural.cx || fitted.cy != natural.cy) Rescale(dialog, natural, fitted);
    const PixelSize content = TemplatePixels(t, fitted);
    const Bars bars = BarsFor(content, room);
    // A vertical bar widens the window instead of covering content, as far as the room allows: 800
    // x 1200 in a room of 1904 x 1001 becomes 817 x 1001 with a 17-pixel bar.
    const int width = std::min(room.width, content.width + (bars.vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0));
    const int height =
        std::min(room.height, content.height + (bars.horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0));
    const int outerWidth = width + frame.width, outerHeight = height + frame.height;
    const LONG left = work.left + std::max<LONG>(0, ((work.right - work.left) - outerWidth) / 2);
    const LONG top = work.top + std::max<LONG>(0, ((work.bottom - work.top) - outerHeight) / 2);
    PlaceWithBars(dialog, RECT{left, top, left + outerWidth, top + outerHeight}, content, bars);
    return fitted;
}

HFONT DialogFontFor(HWND dialog, const DialogTemplate& t, int dpi)
{
    LOGFONTW font{};
    // Face, weight and character set carry over from the dialog's font. The height set below is
    // negative because it means the em, without internal leading: 9 points at 144 DPI give -18.
    // Width 0 lets the system choose the one that suits the height.
    GetObjectW(DialogFont(dialog), sizeof font, &font);
    // As the dialog manager makes the template's font: its points at the DPI.
    font.lfHeight = -MulDiv(t.fontPoints, dpi, 72);
    font.lfWidth = 0;
    return CreateFontIndirectW(&font);
}

BaseUnits FollowDpiChange(HWND dialog, const DialogTemplate& t, const DialogPlacement& placement,
                          const BaseUnits& placedAt, HFONT font, const RECT& suggested)
{
    // Has to come first: a scrolled offset would enter the positions PlacedRect reads below, and
    // the bars would enter FrameOf.
    ScrollToOrigin(dialog);
    for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const RECT work = WorkAreaOf(MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST));
    const RECT outer = Inside(suggested, work);
    // The frame at the new DPI: the system has already given it its size.
    const PixelSize frame = FrameOf(dialog);
    // The dialog itself is not sent WM_SETFONT, only its controls are, so the new font is measured
    // directly and not through DialogFont.
    const FontMetrics metrics = MetricsOf(dialog, font);
    // The units depend on the monitor's whole work area, not on the suggested rect, which decides
    // only the window's size and its bars.
    const BaseUnits fitted = FitBaseUnits(t, metrics.units, metrics.em, RoomIn(work, frame));
    // Each control from where the dialog manager put it, so that the room
    // given to texts at one DPI does not stay at the next; one made since
    // from where it stands.
    for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        const auto made = std::find_if(placement.controls.begin(), placement.controls.end(),
                                       [w](const PlacedControl& c) { return c.window == w; });
        if (made != placement.controls.end())
            Place(w, RECT{made->left, made->top, made->right, made->bottom}, placement.units, fitted, false);
        else
            Place(w, PlacedRect(dialog, w), placedAt, fitted, false);
    }
    const PixelSize content = TemplatePixels(t, fitted);
    const PixelSize client{static_cast<int>(outer.right - outer.left) - frame.width,
                           static_cast<int>(outer.bottom - outer.top) - frame.height};
    PlaceWithBars(dialog, outer, content, BarsFor(content, client));
    InvalidateRect(dialog, nullptr, TRUE);
    return fitted;
}

bool ScrollDialog(HWND dialog, unsigned message, uintptr_t wParam)
{
    const int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
    if ((GetWindowLongW(dialog, GWL_STYLE) & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) == 0) return false;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(dialog, bar, &info);
    const int line = 16;
    int pos = info.nPos;
    if (message == WM_MOUSEWHEEL) {
        // One notch (WHEEL_DELTA) away from the user goes three lines up, 16 * 3 = 48 pixels; a
        // finer wheel's quarter notch goes 12.
        pos -= GET_WHEEL_DELTA_WPARAM(wParam) * line * 3 / WHEEL_DELTA;
    } else {
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            pos -= line;
            break;
        case SB_LINEDOWN:
            pos += line;
            break;
        case SB_PAGEUP:
            pos -= static_cast<int>(info.nPage);
            break;
        case SB_PAGEDOWN:
            pos += static_cast<int>(info.nPage);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The position in the message's own wParam has 16 bits only; nTrackPos, fetched
            // through SIF_ALL, has 32.
            pos = info.nTrackPos;
            break;
        case SB_TOP:
            pos = info.nMin;
            break;
        case SB_BOTTOM:
            pos = info.nMax;
            break;
        default:
            return true;
        }
    }
    // Also brings SB_BOTTOM's nMax back to the last position that shows a full page. The inner max
    // keeps the bounds ordered when the page is larger than the range.
    pos = std::clamp(pos, info.nMin, std::max(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1));
    const int old = info.nPos;
    if (pos == old) return true;
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(dialog, bar, &info, TRUE);
    // Content moves against the position: from 0 to 48 the controls go up by 48.
    ScrollWindowEx(dialog, bar == SB_HORZ ? old - pos : 0, bar == SB_VERT ? old - pos : 0, nullptr, nullptr,
                   nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    return true;
}
