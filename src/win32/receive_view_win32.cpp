#include "win32/receive_view_win32.h"

#include "win32/widget_text_win32.h"
#include "win32/windows_api.h"

#include <richedit.h>

#include <algorithm>

namespace
{

// Whether the view shows its last line: nothing to scroll, or scrolled to the bottom.
bool ViewAtEnd(HWND w)
{
    SCROLLINFO bar{};
    bar.cbSize = sizeof bar;
    bar.fMask = SIF_ALL;
    if (!GetScrollInfo(w, SB_VERT, &bar) || bar.nPage == 0) return true;
    // A few pixels short of the bottom is still the bottom.
    return bar.nPos + static_cast<int>(bar.nPage) + 4 > bar.nMax;
}

// Every line break as CR LF, as an edit control keeps them.
std::wstring WithCrLf(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') {
            out += L"\r\n";
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else if (c == L'\n') {
            out += L"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

ReceiveViewWin32::ReceiveViewWin32(HWND__* control) : m_control(control)
{
    // No limit but memory, and no formatting from the keyboard.
    SendMessageW(m_control, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    SendMessageW(m_control, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
}

void ReceiveViewWin32::InsertAtStart(const Text& text)
{
    ApplyPending();
    SendMessageW(m_control, EM_SETSEL, 0, 0);
    SendMessageW(m_control, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(ToDisplayWide(text).c_str()));
}

void ReceiveViewWin32::AppendAtEnd(const Text& text)
{
    ApplyPending();
    AppendNow(text);
}

void ReceiveViewWin32::AppendSoon(const Text& text)
{
    m_pending += text;
}

void ReceiveViewWin32::ApplyPending()
{
    if (!HasPending()) return;
    const Text pending = std::move(m_pending);
    m_pending = Text();
    AppendNow(pending);
}

void ReceiveViewWin32::AppendNow(const Text& text)
{
    HWND w = m_control;
    const std::wstring added = ToDisplayWide(text);
    const LRESULT end = GetWindowTextLengthW(w);
    CHARRANGE selection{};
    SendMessageW(w, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    const bool follow = ViewAtEnd(w) && selection.cpMin == selection.cpMax;
    POINT scrolled{};
    if (!follow) {
        SendMessageW(w, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
        SendMessageW(w, WM_SETREDRAW, FALSE, 0);
    }
    SendMessageW(w, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(w, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
    if (follow) return; // the caret after the text, and the end in sight
    SendMessageW(w, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    SendMessageW(w, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    SendMessageW(w, WM_SETREDRAW, TRUE, 0);
    // What came in sight: from the old end's line down, when it is above the bottom.
    RECT client{};
    GetClientRect(w, &client);
    POINTL from{};
    SendMessageW(w, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&from), end);
    if (from.y < client.bottom) {
        client.top = std::max<LONG>(client.top, from.y);
        InvalidateRect(w, &client, FALSE);
    }
}

Text ReceiveViewWin32::GetText()
{
    ApplyPending();
    return FromWide(WithCrLf(ControlText(m_control)));
}

void ReceiveViewWin32::SetText(const Text& text)
{
    m_pending = Text(); // it would be replaced with the rest
    SetWindowTextW(m_control, ToWide(text).c_str());
}

int ReceiveViewWin32::LineCount()
{
    ApplyPending();
    return static_cast<int>(SendMessageW(m_control, EM_GETLINECOUNT, 0, 0));
}
