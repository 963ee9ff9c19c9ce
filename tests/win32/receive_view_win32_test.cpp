// The receive view on the native rich edit: its menu is the dialog's own
// table below the system's edit entries, each choice doing what the dialog
// says; the view follows the data unless the user scrolled away or selected
// text. Needs a display (tests/win32/run-under-wine gives Wine one); skipped without one.
#include "app/config_app.h"
#include "app/resource.h"
#include "win32/win32_host.h"
#include "win32/windows_api.h"

#include <richedit.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

struct Item {
    std::string text; // UTF-8; "-" for a separator
    bool checked;
    bool grayed;
    bool operator==(const Item&) const = default;
    friend void PrintTo(const Item& i, std::ostream* os)
    {
        *os << "{\"" << i.text << "\"" << (i.checked ? " checked" : "") << (i.grayed ? " grayed" : "") << "}";
    }
};

std::vector<Item> Items(HMENU menu)
{
    std::vector<Item> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 128;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        char utf8[512] = {};
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
        const bool separator = (info.fType & MFT_SEPARATOR) != 0;
        items.push_back({separator ? "-" : utf8, (info.fState & MFS_CHECKED) != 0,
                         !separator && (info.fState & MFS_GRAYED) != 0});
    }
    return items;
}

std::vector<Item> MenuNow(Win32Host& h)
{
    HMENU menu = static_cast<HMENU>(h.ContextMenu(IDC_RX_VIEW));
    if (menu == nullptr) return {};
    std::vector<Item> items = Items(menu);
    DestroyMenu(menu);
    return items;
}

TEST(Win32ReceiveView, TheMenuIsTheDialogsTableAndAChoiceRunsItsEntry)
{
    Win32Host host;
    bool shown = false;
    std::vector<Item> before, after;
    std::string viewAfterAppend;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        before = MenuNow(h);
        h.RunMenuChoice(IDC_RX_VIEW, IDM_FRAME_TIMES);
        h.AppendAtEnd(IDC_RX_VIEW, Text("55 AA "));
        h.RunMenuChoice(IDC_RX_VIEW, 0xE12A); // select all: copy can be chosen
        after = MenuNow(h);
        h.CloseWindow();
    });
    CConfigApp app(host);
    app.InitInstance();
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    const std::vector<Item> expected = {
        {"复制(&C)\tCtrl+C", false, true},
        {"全选(&A)\tCtrl+A", false, true},
        {"-", false, false},
        {"保存接收区…", false, false},
        {"记录会话到文件…", false, false},
        {"停止记录", false, true},
        {"帧前显示时间", false, false},
        {"设备重新连接时自动打开", false, false},
        {"-", false, false},
        {"使用说明\tF1", false, false},
        {"关于…", false, false},
    };
    EXPECT_EQ(before, expected);
    ASSERT_EQ(after.size(), expected.size());
    EXPECT_FALSE(after[0].grayed) << "copy with text selected";
    EXPECT_TRUE(after[6].checked) << "帧前显示时间 chosen once";
}

class NoDialog : public DialogProcedure
{
  public:
    int OnInitDialog() override { return 1; }
    int PreTranslateMessage(const WindowMessage&) override { return 0; }
    void OnCommand(int) override {}
    void OnTimer(unsigned) override {}
    intptr_t OnMessage(unsigned, uintptr_t, intptr_t) override { return 0; }
    void OnDestroy() override {}
};

int FirstVisibleLine(HWND view)
{
    return static_cast<int>(SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0));
}

TEST(Win32ReceiveView, TheViewFollowsTheDataUnlessScrolledAwayOrSelected)
{
    Win32Host host;
    NoDialog dialog;
    bool shown = false;
    int followed = -1, keptTop = -1, keptMiddle = -1, middle = -1, lines = 0;
    CHARRANGE selected{}, selectedAfter{};
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        HWND view = static_cast<HWND>(h.Control(IDC_RX_VIEW));
        for (int i = 0; i < 200; ++i)
            h.AppendAtEnd(IDC_RX_VIEW, Text("line " + std::to_string(i) + "\r\n"));
        followed = FirstVisibleLine(view);
        SendMessageW(view, WM_VSCROLL, SB_TOP, 0);
        for (int i = 0; i < 20; ++i)
            h.AppendAtEnd(IDC_RX_VIEW, Text("more\r\n"));
        keptTop = FirstVisibleLine(view);
        SendMessageW(view, EM_LINESCROLL, 0, 50);
        middle = FirstVisibleLine(view);
        selected = {10, 20};
        SendMessageW(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selected));
        SendMessageW(view, EM_LINESCROLL, 0, 50 - FirstVisibleLine(view));
        middle = FirstVisibleLine(view);
        h.AppendAtEnd(IDC_RX_VIEW, Text("and more\r\n"));
        keptMiddle = FirstVisibleLine(view);
        SendMessageW(view, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selectedAfter));
        lines = h.GetLineCount(IDC_RX_VIEW);
        h.CloseWindow();
    });
    host.RunModal(dialog);
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    EXPECT_GT(followed, 150) << "the view did not follow the data";
    EXPECT_EQ(keptTop, 0) << "the view jumped back from the top";
    EXPECT_EQ(keptMiddle, middle) << "the view moved from where the user reads";
    EXPECT_EQ(selectedAfter.cpMin, selected.cpMin);
    EXPECT_EQ(selectedAfter.cpMax, selected.cpMax);
    EXPECT_EQ(lines, 222);
}

} // namespace
