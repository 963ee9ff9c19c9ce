// The receive view on the native rich edit: its menu is the dialog's own
// table below the system's edit entries, each choice doing what the dialog
// says; the view follows the data unless the user scrolled away or selected
// text. Needs a display (tests/win32/run-under-wine gives Wine one); skipped without one.
#include "app/config_app.h"
#include "app/resource.h"
#include "app/view_menu.h"
#include "idle_dialog.h"
#include "win32/win32_host.h"
#include "win32/windows_api.h"

#include <richedit.h>
#include <shellapi.h>

#include <atomic>
#include <thread>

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

// A data folder of the test's own: the view's options are kept in settings.ini.
class OwnDataFolder
{
  public:
    OwnDataFolder()
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_folder = std::wstring(temp) + L"k360-menu-test-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_folder.c_str(), nullptr);
        wchar_t old[MAX_PATH] = {};
        m_had = GetEnvironmentVariableW(L"APPDATA", old, MAX_PATH) > 0;
        m_old = old;
        SetEnvironmentVariableW(L"APPDATA", m_folder.c_str());
    }
    ~OwnDataFolder()
    {
        SetEnvironmentVariableW(L"APPDATA", m_had ? m_old.c_str() : nullptr);
        SHFILEOPSTRUCTW remove{};
        const std::wstring from = m_folder + L'\0';
        remove.wFunc = FO_DELETE;
        remove.pFrom = from.c_str();
        remove.fFlags = FOF_NO_UI;
        SHFileOperationW(&remove);
    }

  private:
    std::wstring m_folder, m_old;
    bool m_had = false;
};

TEST(Win32ReceiveView, TheMenuIsTheDialogsTableAndAChoiceRunsItsEntry)
{
    OwnDataFolder folder;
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
    // The system's edit entries, then the dialog's table as it stands.
    std::vector<std::string> expected = {"复制(&C)\tCtrl+C", "全选(&A)\tCtrl+A", "-"};
    for (const ViewMenuEntry& e : ViewMenuEntries())
        expected.push_back(e.id == 0 ? "-" : e.text);
    const auto texts = [](const std::vector<Item>& items) {
        std::vector<std::string> out;
        for (const Item& i : items)
            out.push_back(i.text);
        return out;
    };
    const auto at = [&](const std::vector<Item>& items, const std::string& text) {
        for (const Item& i : items)
            if (i.text == text) return i;
        return Item{"(missing) " + text, false, false};
    };
    EXPECT_EQ(texts(before), expected);
    EXPECT_TRUE(at(before, "复制(&C)\tCtrl+C").grayed) << "copy with nothing selected";
    EXPECT_FALSE(at(after, "复制(&C)\tCtrl+C").grayed) << "copy with text selected";
    EXPECT_TRUE(at(before, "停止记录").grayed) << "stop with no log running";
    EXPECT_FALSE(at(before, "帧前显示时间").checked);
    EXPECT_TRUE(at(after, "帧前显示时间").checked) << "帧前显示时间 chosen once";
}


int FirstVisibleLine(HWND view)
{
    return static_cast<int>(SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0));
}

TEST(Win32ReceiveView, TheViewFollowsTheDataUnlessScrolledAwayOrSelected)
{
    Win32Host host;
    IdleDialog dialog;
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

namespace
{

// Appends to the view for every message of a batch.
class AppendingDialog : public IdleDialog
{
  public:
    explicit AppendingDialog(Win32Host& host) : m_host(host) {}
    intptr_t OnMessage(unsigned, uintptr_t wParam, intptr_t) override
    {
        m_host.AppendAtEnd(IDC_RX_VIEW, Text(std::string(1, static_cast<char>(wParam))));
        return 0;
    }

  private:
    Win32Host& m_host;
};

// Text appended while a delivered batch is handled goes in once, shortly
// after, in order; whatever reads the view gets it at once.
TEST(Win32ReceiveView, AppendsOfABatchGoInTogetherAndReadsSeeThemAtOnce)
{
    Win32Host host;
    AppendingDialog dialog(host);
    bool shown = false;
    int lengthRightAfter = -1, lengthLater = -1;
    std::string read;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        HWND view = static_cast<HWND>(h.Control(IDC_RX_VIEW));
        static const SentMessage batch[] = {{WM_USER + 7, 'a'}, {WM_USER + 7, 'b'}, {WM_USER + 7, 'c'}};
        const auto deliver = [&h] {
            std::atomic<bool> handed{false};
            std::thread monitor([&] {
                h.SendMessages(batch, 3, 1);
                handed = true;
                h.WakeWaiter();
            });
            h.WaitUntil([&] { return handed.load(); });
            monitor.join();
        };
        deliver();
        lengthRightAfter = GetWindowTextLengthW(view);
        h.Every(60, [&, view, deliver] {
            lengthLater = GetWindowTextLengthW(view);
            deliver();
            read = h.GetWindowText(IDC_RX_VIEW).bytes();
            h.CloseWindow();
        });
    });
    host.RunModal(dialog);
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    EXPECT_EQ(lengthRightAfter, 0) << "the batch's text went in before the batch was over";
    EXPECT_EQ(lengthLater, 3) << "the batch's text did not go in shortly after";
    EXPECT_EQ(read, "abcabc");
}

} // namespace
