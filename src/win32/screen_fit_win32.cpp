#include "win32/screen_fit_win32.h"

#include "app/dialog_fit.h"
#include "win32/widget_text_win32.h"
#include "win32/windows_api.h"

#include <algorithm>

namespace
{

BaseUnits NaturalUnits(HWND dialog)
{
    RECT r{0, 0, 4, 8};
    MapDialogRect(dialog, &r);
    return {r.right, r.bottom};
}

int EmPixels(HWND dialog)
{
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    return metrics.tmHeight - metrics.tmInternalLeading;
}

RECT WorkArea(HWND dialog)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

// Every control moved and sized from `from` to `to` units; a drop-down list
// keeps the height of its list.
void Rescale(HWND dialog, const BaseUnits& from, const BaseUnits& to)
{
    for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        int height = ScaleRounded(r.bottom - r.top, to.cy, from.cy);
        if (IsClassName(w, L"ComboBox")) {
            RECT dropped{};
            SendMessageW(w, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
            height = dropped.bottom - dropped.top;
        }
        SetWindowPos(w, nullptr, ScaleRounded(r.left, to.cx, from.cx), ScaleRounded(r.top, to.cy, from.cy),
                     ScaleRounded(r.right - r.left, to.cx, from.cx), height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void SetBar(HWND dialog, int bar, int content, int page)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = content - 1;
    info.nPage = static_cast<UINT>(page);
    info.nPos = 0;
    SetScrollInfo(dialog, bar, &info, TRUE);
}

} // namespace

void FitToMonitor(HWND dialog, const DialogTemplate& t)
{
    const BaseUnits natural = NaturalUnits(dialog);
    RECT window{}, client{};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    const int frameWidth = (window.right - window.left) - client.right;
    const int frameHeight = (window.bottom - window.top) - client.bottom;
    const RECT work = WorkArea(dialog);
    const PixelSize room{static_cast<int>(work.right - work.left) - frameWidth,
                         static_cast<int>(work.bottom - work.top) - frameHeight};
    const BaseUnits fitted = FitBaseUnits(t, natural, EmPixels(dialog), room);
    if (fitted.cx != natural.cx || fitted.cy != natural.cy) Rescale(dialog, natural, fitted);
    const PixelSize content = TemplatePixels(t, fitted);

    // A scroll bar for one direction takes room from the other.
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL), barHeight = GetSystemMetrics(SM_CYHSCROLL);
    const bool tooTall = content.height > room.height;
    const bool tooWide = content.width + (tooTall ? barWidth : 0) > room.width;
    const bool tallWithBar = content.height + (tooWide ? barHeight : 0) > room.height;
    const int width = std::min(room.width, content.width + (tallWithBar ? barWidth : 0));
    const int height = std::min(room.height, content.height + (tooWide ? barHeight : 0));
    LONG style = GetWindowLongW(dialog, GWL_STYLE);
    if (tallWithBar) style |= WS_VSCROLL;
    if (tooWide) style |= WS_HSCROLL;
    SetWindowLongW(dialog, GWL_STYLE, style);
    const int outerWidth = width + frameWidth, outerHeight = height + frameHeight;
    SetWindowPos(dialog, nullptr, work.left + std::max<LONG>(0, ((work.right - work.left) - outerWidth) / 2),
                 work.top + std::max<LONG>(0, ((work.bottom - work.top) - outerHeight) / 2), outerWidth, outerHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    GetClientRect(dialog, &client);
    if (tallWithBar) SetBar(dialog, SB_VERT, content.height, client.bottom);
    if (tooWide) SetBar(dialog, SB_HORZ, content.width, client.right);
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
    pos = std::clamp(pos, info.nMin, std::max(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1));
    const int old = info.nPos;
    if (pos == old) return true;
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(dialog, bar, &info, TRUE);
    ScrollWindowEx(dialog, bar == SB_HORZ ? old - pos : 0, bar == SB_VERT ? old - pos : 0, nullptr, nullptr,
                   nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    return true;
}
