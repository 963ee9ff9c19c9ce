// The native dialog as the dialog manager lays it out with the real font:
// every label and check box shows its whole text, and none covers another
// control; a message box shows its whole caption. Needs a display (tests/win32/run-under-wine gives Wine
// one); without one the window cannot be made and the test is skipped.
#include "app/config_app.h"
#include "app/resource.h"
#include "win32/win32_host.h"
#include "win32/windows_api.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::wstring ClassOf(HWND w)
{
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    return cls;
}

bool IsText(HWND w)
{
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    if (ClassOf(w) == L"Static") return (style & SS_TYPEMASK) == SS_LEFT && GetDlgCtrlID(w) == 0xFFFF;
    return ClassOf(w) == L"Button" && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
}

bool IsGroupBox(HWND w)
{
    return ClassOf(w) == L"Button" && (GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

std::string Name(HWND w)
{
    wchar_t text[128] = {};
    GetWindowTextW(w, text, 128);
    char utf8[512] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    return "\"" + std::string(utf8) + "\" (id " + std::to_string(GetDlgCtrlID(w)) + ")";
}

RECT RectIn(HWND dialog, HWND w)
{
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int TextWidth(HWND w)
{
    wchar_t text[256] = {};
    const int n = GetWindowTextW(w, text, 256);
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(w, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, n, &size);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return size.cx;
}

std::vector<std::string> LayoutFaults(HWND dialog)
{
    std::vector<std::string> faults;
    std::vector<HWND> children;
    for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if ((GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0 && !IsGroupBox(w)) children.push_back(w);
    for (HWND text : children) {
        if (!IsText(text)) continue;
        const RECT r = RectIn(dialog, text);
        if (r.right - r.left < TextWidth(text)) faults.push_back(Name(text) + " is narrower than its text");
        for (HWND other : children) {
            RECT both{};
            const RECT o = RectIn(dialog, other);
            if (other != text && IntersectRect(&both, &r, &o))
                faults.push_back(Name(text) + " covers " + Name(other));
        }
    }
    return faults;
}

TEST(Win32Dialog, EveryTextHasItsRoomAndCoversNoNeighbour)
{
    Win32Host host;
    bool shown = false;
    std::vector<std::string> faults;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        faults = LayoutFaults(static_cast<HWND>(h.Window()));
        h.CloseWindow();
    });
    CConfigApp app(host);
    app.InitInstance();
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

BOOL CALLBACK FindBox(HWND w, LPARAM found)
{
    if (ClassOf(w) != L"#32770" || GetWindow(w, GW_OWNER) == nullptr) return TRUE;
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
}

// The room the caption's text, its icon and its close button need.
int CaptionNeeds(HWND box)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    wchar_t caption[128] = {};
    const int n = GetWindowTextW(box, caption, 128);
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, caption, n, &size);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    DeleteObject(font);
    return size.cx + GetSystemMetrics(SM_CXSMICON) + metrics.iCaptionWidth;
}

// A box with a text shorter than its caption still shows the whole caption.
TEST(Win32Dialog, ABoxIsAsWideAsItsCaption)
{
    Win32Host host;
    bool shown = false;
    int width = 0, needed = 0;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        // The box's own loop runs the dialog's timers: look, then press OK.
        h.Every(200, [&] {
            HWND box = nullptr;
            EnumThreadWindows(GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(&box));
            if (box == nullptr) return;
            RECT r{};
            GetWindowRect(box, &r);
            width = r.right - r.left;
            needed = CaptionNeeds(box);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        h.MessageBox(Text("x"));
        h.CloseWindow();
    });
    CConfigApp app(host);
    app.InitInstance();
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    ASSERT_GT(needed, 0) << "the box was not found";
    EXPECT_GE(width, needed);
}

BOOL CALLBACK FindTips(HWND w, LPARAM found)
{
    if (ClassOf(w) != TOOLTIPS_CLASSW) return TRUE;
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
}

// The port selector's tooltip says what the system says of the port chosen,
// and nothing for a port it says nothing of.
TEST(Win32Dialog, ThePortSelectorsTipDescribesThePortChosen)
{
    Win32Host host;
    bool shown = false;
    int tools = 0;
    std::wstring described, undescribed;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        HWND dialog = static_cast<HWND>(h.Window());
        HWND tips = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &FindTips, reinterpret_cast<LPARAM>(&tips));
        if (tips != nullptr) tools = static_cast<int>(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0));
        h.ResetContent(IDC_PORT);
        h.AddString(IDC_PORT, Text("COM2"));
        h.AddString(IDC_PORT, Text("COM7"));
        h.SetItemTip(IDC_PORT, 1, Text("USB-SERIAL CH340 (COM7)"));
        // What the tooltip asks for when it is about to appear.
        const auto ask = [&](int selection) {
            h.SetCurSel(IDC_PORT, selection);
            NMTTDISPINFOW info{};
            info.hdr.hwndFrom = tips;
            info.hdr.idFrom = reinterpret_cast<UINT_PTR>(h.Control(IDC_PORT));
            info.hdr.code = TTN_GETDISPINFOW;
            SendMessageW(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
            return std::wstring(info.lpszText != nullptr ? info.lpszText : L"?");
        };
        described = ask(1);
        undescribed = ask(0);
        h.CloseWindow();
    });
    CConfigApp app(host);
    app.InitInstance();
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    EXPECT_GE(tools, 1) << "no tooltip on the drop-down lists";
    EXPECT_EQ(described, L"USB-SERIAL CH340 (COM7)");
    EXPECT_EQ(undescribed, L"");
}

} // namespace
