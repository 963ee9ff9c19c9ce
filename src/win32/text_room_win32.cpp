#include "win32/text_room_win32.h"

#include "win32/widget_text_win32.h"
#include "win32/windows_api.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

constexpr int kGap = 2; // pixels kept free between a text and its neighbour

struct Child {
    HWND window;
    RECT rect; // in the dialog's client coordinates
};

bool IsLabel(HWND w)
{
    return IsClassName(w, L"Static") && (GetWindowLongW(w, GWL_STYLE) & SS_TYPEMASK) == SS_LEFT;
}

bool IsCheckBox(HWND w)
{
    const LONG type = GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK;
    return IsClassName(w, L"Button") && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX);
}

bool IsGroupBox(HWND w)
{
    return IsClassName(w, L"Button") && (GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

std::vector<Child> Children(HWND dialog)
{
    std::vector<Child> out;
    for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        out.push_back({w, r});
    }
    return out;
}

// The text's extent with the control's font; wrapped at width when width > 0.
SIZE TextExtent(HWND control, int width)
{
    const std::wstring text = ControlText(control);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT r{0, 0, width > 0 ? width : 0x7FFF, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_NOPREFIX | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The width at which the control shows its whole text on one line.
int NeededWidth(HWND control)
{
    const int text = TextExtent(control, 0).cx + 1;
    if (!IsCheckBox(control)) return text;
    // The box, and the space the button leaves between it and its text.
    return text + GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE) * 2 + 2;
}

void GiveRoom(Child& c, const std::vector<Child>& all, int areaWidth)
{
    const bool label = IsLabel(c.window);
    RECT r = c.rect;
    const int needed = NeededWidth(c.window);
    const int lineHeight = TextExtent(c.window, 0).cy;
    r.bottom = std::max(r.bottom, r.top + lineHeight);
    int limitLeft = 0, limitRight = areaWidth; // the room on its row
    for (const Child& o : all) {
        if (o.window == c.window || IsGroupBox(o.window) ||
            (GetWindowLongW(o.window, GWL_STYLE) & WS_VISIBLE) == 0)
            continue;
        if (o.rect.top >= r.bottom || o.rect.bottom <= r.top) continue;
        if (o.rect.left >= r.left)
            limitRight = std::min<int>(limitRight, o.rect.left - kGap);
        else if (o.rect.right <= r.left)
            limitLeft = std::max<int>(limitLeft, o.rect.right + kGap);
    }
    // A label's template width is a guess: its text decides.
    const int width = label ? needed : std::max<int>(needed, r.right - r.left);
    if (r.left + width > limitRight) {
        const int left = std::max(limitLeft, limitRight - width);
        OffsetRect(&r, left - r.left, 0);
    }
    r.right = r.left + std::min<int>(width, limitRight - r.left);
    if (label && r.right - r.left < needed)
        r.bottom = std::max<int>(r.bottom, r.top + TextExtent(c.window, r.right - r.left).cy);
    SetWindowPos(c.window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    c.rect = r;
}

} // namespace

void GiveTextsRoom(void* dialog)
{
    HWND window = static_cast<HWND>(dialog);
    RECT client{};
    GetClientRect(window, &client);
    // A dialog that scrolls sideways has the room it scrolls through.
    int width = client.right;
    SCROLLINFO bar{};
    bar.cbSize = sizeof bar;
    bar.fMask = SIF_RANGE;
    if ((GetWindowLongW(window, GWL_STYLE) & WS_HSCROLL) != 0 && GetScrollInfo(window, SB_HORZ, &bar))
        width = std::max(width, bar.nMax + 1);
    std::vector<Child> all = Children(window);
    for (Child& c : all)
        if ((IsLabel(c.window) && GetDlgCtrlID(c.window) == 0xFFFF) || IsCheckBox(c.window))
            GiveRoom(c, all, width);
}
