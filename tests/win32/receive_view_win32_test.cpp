// The receive view on the native rich edit: its menu is the dialog's own
// table below the system's edit entries, each choice doing what the dialog
// says; the view follows the data unless the user scrolled away or selected
// text. Needs a display (tests/win32/run-under-wine gives Wine one); skipped without one.
#include "app/config_app.h"
#include "app/resource.h"
#include "app/view_menu.h"
#include "idle_dialog.h"
#include "platform/encoding.h"
#include "platform/shown_text.h"
#include "win32/receive_view_win32.h"
#include "win32/win32_host.h"
#include "win32/windows_api.h"

#include <dlgs.h>
#include <richedit.h>
#include <shellapi.h>

#include <atomic>
#include <functional>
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

namespace
{

// A frame that runs on, as the dialog shows it in hex: "XX " a byte.
std::string RunOnHex(int bytes, int seed = 0)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < bytes; ++i) {
        const int b = (seed + i * 7) & 0xFF;
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
        text += ' ';
    }
    return text;
}

std::wstring RawText(HWND w)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Paragraphs the control holds (each CR, with or without LF, ends one).
int Paragraphs(HWND w)
{
    const std::wstring text = RawText(w);
    int count = 1;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == L'\r' || (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))) ++count;
    return count;
}

// The lines the view shows for `text` put in as it is, uncut.
int LinesUncut(HWND view, const std::wstring& text)
{
    SetWindowTextW(view, text.c_str());
    return static_cast<int>(SendMessageW(view, EM_GETLINECOUNT, 0, 0));
}

std::wstring Clipboard(HWND owner)
{
    std::wstring text;
    if (!OpenClipboard(owner)) return L"(no clipboard)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// Runs `body` on the shown dialog's view; false without a display.
bool WithView(const std::function<void(Win32Host&, HWND)>& body, DialogProcedure* dialog = nullptr)
{
    Win32Host host;
    IdleDialog idle;
    bool shown = false;
    host.SetShownHook([&](Win32Host& h) {
        shown = true;
        body(h, static_cast<HWND>(h.Control(IDC_RX_VIEW)));
        h.CloseWindow();
    });
    host.RunModal(dialog != nullptr ? *dialog : idle);
    return shown;
}

// A frame running on for many lines is cut where the view wraps it: as many
// paragraphs as lines, the lines those of the paragraph put in uncut, and the
// text, a copy of it and the line count as if nothing were cut; the same for
// the text again at a larger size, and at every size Ctrl and the wheel ask for.
TEST(Win32ReceiveView, ARunOnFrameIsCutWhereItWrapsAndReadsWhole)
{
    std::string sent;
    int lines = 0, paragraphs = 0, uncut = 0, zoomedLines = 0, zoomedParagraphs = 0, zoomedUncut = 0;
    std::string read, readZoomed;
    std::wstring copied;
    const bool shown = WithView([&](Win32Host& h, HWND view) {
        for (int i = 0; i < 120; ++i) {
            const std::string piece = RunOnHex(38, i);
            sent += piece;
            h.AppendAtEnd(IDC_RX_VIEW, Text(piece));
        }
        read = h.GetWindowText(IDC_RX_VIEW).bytes();
        lines = h.GetLineCount(IDC_RX_VIEW);
        paragraphs = Paragraphs(view);
        SendMessageW(view, EM_SETSEL, 0, -1);
        SendMessageW(view, WM_COPY, 0, 0);
        copied = Clipboard(view);
        uncut = LinesUncut(view, Wide(sent));
        h.SetWindowText(IDC_RX_VIEW, Text(sent));
        h.SetZoom(IDC_RX_VIEW, 6);
        // The dialog's font again (as at a move to another DPI) keeps the zoom.
        SendMessageW(view, WM_SETFONT, SendMessageW(GetParent(view), WM_GETFONT, 0, 0), TRUE);
        readZoomed = h.GetWindowText(IDC_RX_VIEW).bytes();
        zoomedLines = h.GetLineCount(IDC_RX_VIEW);
        zoomedParagraphs = Paragraphs(view);
        zoomedUncut = LinesUncut(view, Wide(sent));
    });
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    EXPECT_EQ(read, sent);
    EXPECT_GT(lines, 20);
    EXPECT_EQ(paragraphs, lines) << "a paragraph longer than a line";
    EXPECT_EQ(lines, uncut) << "the cuts moved where the lines break";
    EXPECT_EQ(copied, Wide(sent));
    EXPECT_EQ(readZoomed, sent);
    EXPECT_GT(zoomedLines, lines) << "a larger text wraps onto more lines";
    EXPECT_EQ(zoomedParagraphs, zoomedLines);
    EXPECT_EQ(zoomedLines, zoomedUncut);
}

// Records the keys the host hands the dialog.
class KeyDialog : public IdleDialog
{
  public:
    int PreTranslateMessage(const WindowMessage& m) override
    {
        keys.push_back(m);
        return 1;
    }
    std::vector<WindowMessage> keys;
};

TEST(Win32ReceiveView, CtrlAndTheWheelAskForTheZoomKeys)
{
    KeyDialog dialog;
    const bool shown = WithView(
        [&](Win32Host&, HWND view) {
            SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), 0);
            SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-WHEEL_DELTA)), 0);
        },
        &dialog);
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    ASSERT_EQ(dialog.keys.size(), 2u);
    EXPECT_EQ(dialog.keys[0].wParam, 0xBBu); // the key of = and +
    EXPECT_EQ(dialog.keys[1].wParam, 0xBDu); // the key of -
    EXPECT_TRUE(dialog.keys[0].ctrl && dialog.keys[1].ctrl);
    EXPECT_EQ(dialog.keys[0].control, IDC_RX_VIEW);
}

// The system's find box finds the text as shown, in any case, across cuts:
// next, next, then upwards the one before; its caption counts.
TEST(Win32ReceiveView, TheFindBoxSelectsMatchesAcrossCutsNextAndPrevious)
{
    std::vector<std::wstring> selected, captions;
    bool boxUp = false;
    const bool shown = WithView([&](Win32Host& h, HWND view) {
        for (int i = 0; i < 3; ++i)
            h.AppendAtEnd(IDC_RX_VIEW, Text(RunOnHex(200, i) + "55 AA 03 24 "));
        h.ShowFindBar(IDC_RX_VIEW);
        HWND box = static_cast<HWND>(h.FindBox());
        boxUp = box != nullptr;
        if (!boxUp) return;
        SetDlgItemTextW(box, edt1, L"55 aa 03");
        const auto findNext = [&] {
            SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
            SendMessageW(view, WM_COPY, 0, 0);
            selected.push_back(Clipboard(view));
            wchar_t caption[128] = {};
            GetWindowTextW(box, caption, 128);
            const std::wstring c = caption;
            captions.push_back(c.substr(c.rfind(L' ') + 1));
        };
        findNext();
        findNext();
        CheckRadioButton(box, rad1, rad2, rad1); // upwards
        findNext();
    });
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    ASSERT_TRUE(boxUp);
    // Matches of the needle, case aside, anywhere in the hex (the test text may hold more than the three put
    // in).
    ASSERT_EQ(selected.size(), 3u);
    for (const std::wstring& s : selected)
        EXPECT_EQ(s, L"55 AA 03");
    ASSERT_EQ(captions.size(), 3u);
    const std::wstring total = captions[0].substr(captions[0].find(L'/'));
    EXPECT_EQ(captions[0], L"1" + total);
    EXPECT_EQ(captions[1], L"2" + total);
    EXPECT_EQ(captions[2], L"1" + total);
}

// Past either bound, characters or lines, the view drops its oldest text
// for a marker line; what it keeps reads as it came.
TEST(Win32ReceiveView, PastItsBoundsTheOldestTextGivesWayToAMarker)
{
    struct Case {
        long characters, lines;
    };
    for (const Case bound : {Case{8000, 100000}, Case{1 << 20, 40}}) {
        std::string read, sent;
        int lines = 0, paragraphs = 0;
        const bool shown = WithView([&](Win32Host& h, HWND view) {
            h.View(IDC_RX_VIEW)->SetKeptCharacters(bound.characters);
            h.View(IDC_RX_VIEW)->SetKeptLines(bound.lines);
            for (int i = 0; i < 100; ++i) {
                const std::string frame = RunOnHex(40, i) + "\r\n";
                sent += frame;
                h.AppendAtEnd(IDC_RX_VIEW, Text(frame));
            }
            read = h.GetWindowText(IDC_RX_VIEW).bytes();
            lines = h.GetLineCount(IDC_RX_VIEW);
            paragraphs = Paragraphs(view);
        });
        if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
        const std::string marker = Ui(kDroppedMarkerUtf8).bytes() + "\r\n";
        ASSERT_EQ(read.rfind(marker, 0), 0u) << read.substr(0, 80);
        const std::string kept = read.substr(marker.size());
        EXPECT_LE(kept.size(), static_cast<size_t>(bound.characters));
        EXPECT_LE(lines, bound.lines + 1);
        EXPECT_GT(lines, bound.lines == 40 ? 20 : 1);
        EXPECT_EQ(sent.substr(sent.size() - kept.size()), kept);
        EXPECT_EQ(paragraphs, lines);
    }
}

// Every edit key does what it does in a plain edit: Backspace at the start of
// a piece takes the character before it, not the invisible cut; a typed
// character lands where it is typed, and the text reads whole after both.
TEST(Win32ReceiveView, EditKeysAtACutActOnTheTextShown)
{
    std::string sent, afterBack, afterTyped;
    long caret = -1;
    const bool shown = WithView([&](Win32Host& h, HWND view) {
        sent = RunOnHex(200);
        h.AppendAtEnd(IDC_RX_VIEW, Text(sent));
        const std::wstring raw = RawText(view);
        const size_t cut = raw.find(L'\r');
        if (cut == std::wstring::npos) return;
        caret = static_cast<long>(cut) + 1; // the second piece's start (the raw text has no LF here)
        SendMessageW(view, EM_SETSEL, static_cast<WPARAM>(caret), caret);
        SendMessageW(view, WM_KEYDOWN, VK_BACK, 0);
        afterBack = h.GetWindowText(IDC_RX_VIEW).bytes();
        SendMessageW(view, WM_CHAR, 'Z', 0);
        afterTyped = h.GetWindowText(IDC_RX_VIEW).bytes();
    });
    if (!shown) GTEST_SKIP() << "no display: the dialog cannot be made here";
    ASSERT_GT(caret, 0) << "the text was not cut";
    std::string expected = sent;
    // The caret is after one cut: in the text, at caret - 1.
    expected.erase(static_cast<size_t>(caret) - 2, 1);
    EXPECT_EQ(afterBack, expected);
    expected.insert(static_cast<size_t>(caret) - 2, "Z");
    EXPECT_EQ(afterTyped, expected);
}

} // namespace
