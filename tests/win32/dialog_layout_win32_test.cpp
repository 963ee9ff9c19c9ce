// The native dialog as the dialog manager lays it out with the real font:
// every label and check box shows its whole text, and none covers another
// control; a message box shows its whole caption. Needs a display (tests/win32/run-under-wine gives Wine
// one); without one the window cannot be made and the test is skipped.
#include "app/config_app.h"
#include "app/resource.h"
#include "idle_dialog.h"
#include "win32/list_items_win32.h"
#include "win32/screenshot_win32.h"
#include "win32/win32_host.h"
#include "win32/windows_api.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <string>
#include <vector>

namespace
{

// Reads at most 63 characters; the zeroed buffer gives an empty string when the call fails, which
// equals none of the class names compared here.
std::wstring ClassOf(HWND w)
{
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    return cls;
}

// The type sits in the low style bits as a number, not as flags, so it is masked before comparing:
// BS_AUTOCHECKBOX is 3 and BS_GROUPBOX 7, and a bare bit test would take the second for the first.
// The id 0xFFFF is -1 in 16 bits, which labels without an id of their own carry; GetDlgCtrlID
// returns an int, so comparing it with -1 would not match.
bool IsText(HWND w)
{
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    if (ClassOf(w) == L"Static") return (style & SS_TYPEMASK) == SS_LEFT && GetDlgCtrlID(w) == 0xFFFF;
    return ClassOf(w) == L"Button" && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
}

// A group box surrounds other controls, so LayoutFaults leaves it out; otherwise each text inside
// one would count as covering it.
bool IsGroupBox(HWND w)
{
    return ClassOf(w) == L"Button" && (GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// Names a control in failure messages, in UTF-8. At most 127 UTF-16 units are read, each giving up
// to 3 bytes, so 381 bytes and the terminator fit the 512.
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
    // A null source window means screen coordinates, and the count of 2 converts the RECT as its
    // two corner points. The results of one dialog can be compared with each other wherever the
    // window stands.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int TextWidth(HWND w)
{
    wchar_t text[256] = {};
    const int n = GetWindowTextW(w, text, 256);
    HDC dc = GetDC(w);
    // A fresh DC has the system font selected, so the control's own font goes in first; otherwise
    // the width would be that of another font. The old one goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(w, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, n, &size);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return size.cx;
}

// Returns the faults as texts instead of failing at once, so that a test can gather them inside
// the shown hook and report them after the window is gone. Two texts that overlap are listed
// twice, once from each side; a text over another kind of control is listed once.
std::vector<std::string> LayoutFaults(HWND dialog)
{
    std::vector<std::string> faults;
    std::vector<HWND> children;
    // Walks the direct children only. The child's own WS_VISIBLE bit is read, so the answer does
    // not depend on whether the dialog itself is visible yet.
    for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if ((GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0 && !IsGroupBox(w)) children.push_back(w);
    for (HWND text : children) {
        if (!IsText(text)) continue;
        const RECT r = RectIn(dialog, text);
        if (r.right - r.left < TextWidth(text)) faults.push_back(Name(text) + " is narrower than its text");
        for (HWND other : children) {
            RECT both{};
            const RECT o = RectIn(dialog, other);
            // IntersectRect is false for an empty intersection, so controls that merely touch
            // pass: one ending at x = 50 and the next starting at 50 do not cover each other.
            if (other != text && IntersectRect(&both, &r, &o))
                faults.push_back(Name(text) + " covers " + Name(other));
        }
    }
    return faults;
}

// The hook measures while the window exists, then closes it; the results wait in locals until
// InitInstance returns. Only the hook sets `shown`, so false afterwards means that no window came
// up.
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

std::string Describe(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// lfHeight is negative when it gives the character height and positive for the cell height, so the
// sign is dropped. A control without a font yields 0 from the zeroed structure.
int FontHeight(HWND w)
{
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)), sizeof font, &font);
    return std::abs(font.lfHeight);
}

// Takes in hidden children and group boxes too, in sibling order, so that an index means the same
// child in two calls as long as that order is unchanged.
std::vector<RECT> ChildRects(HWND dialog)
{
    std::vector<RECT> rects;
    for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        rects.push_back(RectIn(dialog, w));
    return rects;
}

// Each edge is held to the tolerance on its own: with 2 pixels, a left edge moved from 100 to 102
// passes and one moved to 103 does not.
bool Near(const RECT& a, const RECT& b, int pixels)
{
    return std::abs(a.left - b.left) <= pixels && std::abs(a.top - b.top) <= pixels &&
           std::abs(a.right - b.right) <= pixels && std::abs(a.bottom - b.bottom) <= pixels;
}

// Wine has one DPI for every monitor and never sends WM_DPICHANGED: the test
// sends it as Windows does when the window moves to a monitor at 150 % and
// back, with the rect the window has as the one suggested.
TEST(Win32Dialog, AMoveToAnotherDpiLaysTheDialogOutForItAndBack)
{
    Win32Host host;
    bool shown = false;
    int fontBefore = 0, fontAt144 = 0, fontBack = 0, widthBefore = 0, widthAt144 = 0;
    RECT window{}, windowAt144{};
    std::vector<std::string> faultsAt144, unseenAt144, movedBack;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        HWND dialog = static_cast<HWND>(h.Window());
        HWND set = static_cast<HWND>(h.Control(IDC_SET));
        HDC dc = GetDC(dialog);
        // The step is relative to the display's own DPI: 96 gives 96 * 3 / 2 = 144, which the
        // variable names speak of, while 120 would give 180.
        const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(dialog, dc);
        GetWindowRect(dialog, &window);
        const std::vector<RECT> before = ChildRects(dialog);
        fontBefore = FontHeight(set);
        widthBefore = RectIn(dialog, set).right - RectIn(dialog, set).left;

        // Both words of wParam carry the new DPI, one for each axis. The message is sent, not
        // posted, so the handler has finished before the next lines measure. The window keeps its
        // size while its contents grow, which is why scroll bars count below.
        SendMessageW(dialog, WM_DPICHANGED, MAKEWPARAM(dpi * 3 / 2, dpi * 3 / 2), reinterpret_cast<LPARAM>(&window));
        fontAt144 = FontHeight(set);
        widthAt144 = RectIn(dialog, set).right - RectIn(dialog, set).left;
        GetWindowRect(dialog, &windowAt144);
        faultsAt144 = LayoutFaults(dialog);
        h.SaveScreenshot(h.ProgramFolder() + "/k360-dpi-150.png");
        // Unscrolled, every control lies inside what the window shows or scrolls to.
        RECT area{};
        GetClientRect(dialog, &area);
        const LONG style = GetWindowLongW(dialog, GWL_STYLE);
        // Each tuple ties a scroll bar to its style flag and to the edge of `area` it can extend;
        // writing through the pointer widens `area` itself.
        for (const auto& [bar, flag, end] : {std::tuple{SB_HORZ, WS_HSCROLL, &area.right}, {SB_VERT, WS_VSCROLL, &area.bottom}}) {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_RANGE;
            // nMax is the last position, inclusive, so the extent is one more: a range up to 599
            // reaches 600. The maximum keeps the client edge when the range is shorter.
            if ((style & flag) != 0 && GetScrollInfo(dialog, bar, &info)) *end = std::max<LONG>(*end, info.nMax + 1);
        }
        for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
            RECT r = RectIn(dialog, w), both{};
            // A control lies wholly inside when its intersection with `area` is the control
            // itself. One from x = 380 to 420 in an area 400 wide is cut to 380 to 400, differs,
            // and is reported. Group boxes are checked here as well.
            if ((GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0 &&
                (!IntersectRect(&both, &r, &area) || !EqualRect(&both, &r)))
                unseenAt144.push_back(Name(w));
        }

        SendMessageW(dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&window));
        fontBack = FontHeight(set);
        const std::vector<RECT> after = ChildRects(dialog);
        // Compares child by child up to the shorter list; the 2 pixels leave room for rounding on
        // the way to the larger DPI and back.
        for (size_t i = 0; i < before.size() && i < after.size(); ++i)
            if (!Near(before[i], after[i], 2))
                movedBack.push_back("child " + std::to_string(i) + " at " + Describe(after[i]) + ", was at " +
                                    Describe(before[i]));
        h.CloseWindow();
    });
    CConfigApp app(host);
    app.InitInstance();
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    // The product is cut to a whole number, so one pixel is allowed either way: a height of 11
    // expects 16, and 17 passes too.
    EXPECT_NEAR(fontAt144, fontBefore * 3 / 2, 1) << "the controls keep the font of the DPI before";
    // More than a tenth wider, in whole numbers: 50 growing to 75 compares 750 with 550 and
    // passes, while staying at 50 compares 500 with 550 and fails.
    EXPECT_GT(widthAt144 * 10, widthBefore * 11) << "the controls were not laid out anew";
    EXPECT_TRUE(EqualRect(&windowAt144, &window)) << "the suggested rect was not taken";
    for (const std::string& f : faultsAt144)
        ADD_FAILURE() << "at 150 %: " << f;
    for (const std::string& u : unseenAt144)
        ADD_FAILURE() << "at 150 %, " << u << " lies outside what the window shows or scrolls to";
    EXPECT_EQ(fontBack, fontBefore);
    for (const std::string& m : movedBack)
        ADD_FAILURE() << m << " is not back where it stood";
}

// Returning TRUE goes on to the next window and FALSE ends the search. Class #32770 is that of
// dialogs in general, so the owner test tells the box from a dialog that has none. `found` is left
// untouched without a match, so the caller must set it to null first.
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
    // The caption is drawn in the system's caption font, not in the one WM_GETFONT returns, so the
    // font is made from the metrics. cbSize must be set before the call.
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
    // The font was created here and is deleted here, after it has been deselected from the DC.
    DeleteObject(font);
    // A lower bound, without borders or padding: a text of 120, an icon of 16 and a button of 18
    // pixels need 154.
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
            // A tick may come before the box exists; the next one looks again.
            if (box == nullptr) return;
            RECT r{};
            GetWindowRect(box, &r);
            width = r.right - r.left;
            needed = CaptionNeeds(box);
            // Posted, so that this callback returns before the box handles its OK and closes.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        // Blocks until the timer has pressed OK, so the measurements are complete when the window
        // closes.
        h.MessageBox(Text("x"));
        h.CloseWindow();
    });
    CConfigApp app(host);
    app.InitInstance();
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    // Without this check, a box never found would leave both numbers at 0 and pass the comparison
    // below.
    ASSERT_GT(needed, 0) << "the box was not found";
    EXPECT_GE(width, needed);
}

// Works as FindBox does, but stops at the first tooltip window of the thread.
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
        // Clearing the list first fixes the indexes: 0 is COM2, without a description, and 1 is
        // COM7, with one.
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
            // Copied while `info` still exists, since the text may lie in its own buffer. The
            // structure starts zeroed, so "?" means nobody answered, which differs from the empty
            // text expected for a port without a description.
            return std::wstring(info.lpszText != nullptr ? info.lpszText : L"?");
        };
        // The described port comes first, so a description left over from it would show up in the
        // second answer.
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

TEST(Win32ListItems, TheOpenListNamesThePortThenWhatTheSystemCallsIt)
{
    // The name in brackets at the end is dropped as a repetition only together with the space
    // before it: "(COM7)" alone stays, while " (COM7)" leaves just the name.
    const struct {
        const wchar_t* name;
        const wchar_t* description;
        const wchar_t* listed;
    } cases[] = {
        {L"COM7", L"USB-SERIAL CH340 (COM7)", L"COM7  USB-SERIAL CH340"},
        {L"COM7", L"", L"COM7"},
        {L"COM7", L"(COM7)", L"COM7  (COM7)"},
        {L"COM7", L" (COM7)", L"COM7"},
        // Another port's number in it is part of what the system says.
        {L"COM7", L"Bluetooth Serial (COM17)", L"COM7  Bluetooth Serial (COM17)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListedItemText(c.name, c.description), c.listed) << c.description;
}

// The rightmost column `combo` draws ink in for item `index` in `state`, in
// a strip 400 pixels wide.
int InkReach(HWND dialog, HWND combo, int index, UINT state)
{
    HDC screen = GetDC(dialog);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's DC, because a new memory DC holds a monochrome bitmap and one made
    // from it would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 20);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(combo));
    item.itemID = static_cast<UINT>(index);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = combo;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 400, 20};
    // Goes to the dialog, since an owner-drawn combo box has its parent draw the items; here the
    // drawing lands in the bitmap.
    SendMessageW(dialog, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    // The top right corner stands for the background, so the drawing must leave that pixel free.
    // Columns are scanned from left to right, so the last hit is the rightmost; -1 means no ink at
    // all.
    const COLORREF background = GetPixel(dc, 399, 0);
    int reach = -1;
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 20; ++y)
            if (GetPixel(dc, x, y) != background) reach = x;
    // The old objects go back first, because a bitmap still selected into a DC cannot be deleted.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(dialog, screen);
    return reach;
}

// Like TextWidth, but for a given string in the control's font, whatever the control itself shows.
int TextExtent(HWND w, const std::wstring& text)
{
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(w, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return size.cx;
}

// The port selector's items stay the names the dialog reads back; only the
// open list shows each port's description after its name, and opens wide
// enough for it.
TEST(Win32ListItems, ThePortSelectorShowsDescriptionsInItsOpenListOnly)
{
    Win32Host host;
    IdleDialog dialog;
    bool shown = false, ownerDrawn = false;
    Text name;
    int nameWidth = 0, listedWidth = 0, described = 0, asField = 0, undescribed = 0, openWidth = 0;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        HWND window = static_cast<HWND>(h.Window());
        HWND combo = static_cast<HWND>(h.Control(IDC_PORT));
        h.ResetContent(IDC_PORT);
        h.AddString(IDC_PORT, Text("COM2"));
        h.AddString(IDC_PORT, Text("COM7"));
        h.SetItemTip(IDC_PORT, 1, Text("USB-SERIAL CH340 (COM7)"));
        h.SetCurSel(IDC_PORT, 1);
        name = h.GetLBText(IDC_PORT, 1);
        ownerDrawn = (GetWindowLongW(combo, GWL_STYLE) & CBS_OWNERDRAWFIXED) != 0;
        nameWidth = TextExtent(combo, L"COM7");
        listedWidth = TextExtent(combo, L"COM7  USB-SERIAL CH340");
        // The same item is drawn as a list row and then as the closed field, which
        // ODS_COMBOBOXEDIT marks; only the first may carry the description.
        described = InkReach(window, combo, 1, 0);
        asField = InkReach(window, combo, 1, ODS_COMBOBOXEDIT);
        undescribed = InkReach(window, combo, 0, 0);
        // Sends the notification a combo box gives its parent just before the list opens, so the
        // width can be read without opening it.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_PORT, CBN_DROPDOWN), reinterpret_cast<LPARAM>(combo));
        openWidth = static_cast<int>(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0));
        SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        if (GetComboBoxInfo(combo, &info) && info.hwndList != nullptr) {
            // Paints the list now; the picture is taken before the message loop could get to it.
            UpdateWindow(info.hwndList);
            SaveWindowAsPng(info.hwndList, h.ProgramFolder() + "/k360-port-list.png");
        }
        SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        h.CloseWindow();
    });
    host.RunModal(dialog);
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    EXPECT_EQ(name.bytes(), "COM7");
    EXPECT_TRUE(ownerDrawn);
    // The margins keep the cases apart: with a name 40 pixels wide, ink must pass column 60 to
    // count as a description, while a bare name may reach 44.
    EXPECT_GT(described, nameWidth + 20) << "no description after the name in the open list";
    EXPECT_LE(asField, nameWidth + 4) << "the closed list shows more than the name";
    EXPECT_LE(undescribed, nameWidth + 4) << "an item without a description shows more than its name";
    EXPECT_GE(openWidth, listedWidth);
}

} // namespace
