/*
 * Lets the demo sequence work the real dialog: a driver turns its steps into messages to the
 * native controls and reads the results back from the host. Texts cross between the sequence's
 * UTF-8, the program's CP936 and the wide strings of Windows on the way. A second, separate entry
 * point waits for the window to be drawn, saves one screenshot and closes the window.
 */
#include "win32/demo_win32.h"

#include "app/resource.h"
#include "platform/encoding.h"
#include "platform/win32/wide_path.h"
#include "win32/list_items_win32.h"
#include "win32/widget_text_win32.h"
#include "win32/win32_host.h"

#include "win32/windows_api.h"

#include <cstdio>

namespace
{

HWND Item(Win32Host& host, int id)
{
    return static_cast<HWND>(host.Control(id));
}

// A message box of this process owned by the dialog, on whichever thread.
struct BoxSearch {
    // The dialog's own window, which the search must skip because it can pass the other tests too.
    HWND owner;
    HWND box = nullptr;
};

// EnumWindows calls this for each top-level window until it returns FALSE, so the first match is
// the one kept.
BOOL CALLBACK FindBox(HWND w, LPARAM p)
{
    auto* search = reinterpret_cast<BoxSearch*>(p);
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId() && IsClassName(w, L"#32770") && w != search->owner &&
        IsWindowVisible(w)) {
        search->box = w;
        return FALSE;
    }
    return TRUE;
}

class Win32DemoDriver : public DemoDriver
{
  public:
    Win32DemoDriver(Win32Host& host, std::string port) : m_host(host), m_port(std::move(port)) {}

    std::string RadioPort() const override { return m_port; }

    bool SelectPort(const std::string& name) override
    {
        return ChooseListItem(Item(m_host, IDC_PORT), ToWide(Text(name)));
    }

    // BM_CLICK makes the button notify its parent as a mouse click would, so the dialog's own
    // handler runs before SendMessageW returns.
    void Click(int id) override { SendMessageW(Item(m_host, id), BM_CLICK, 0, 0); }

    void Type(int id, const char* utf8) override
    {
        HWND edit = Item(m_host, id);
        SetFocus(edit);
        // 0 to -1 selects the whole text, so the replacement below overwrites what the field held
        // instead of adding to it.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SendMessageW(edit, EM_REPLACESEL, TRUE,
                     reinterpret_cast<LPARAM>(ToWide(Text(Utf8ToCp936(utf8))).c_str()));
    }

    bool Enabled(int id) const override { return m_host.IsWindowEnabled(id); }
    bool Checked(int id) const override { return m_host.GetCheck(id) != 0; }

    std::string ViewUtf8() const override { return Cp936ToUtf8(m_host.GetWindowText(IDC_RX_VIEW).bytes()); }

    // Gives the text of the box found and presses its OK, or gives an empty string when there is
    // no box.
    std::string DismissBox() override
    {
        BoxSearch search{static_cast<HWND>(m_host.Window())};
        EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&search));
        if (search.box == nullptr) return {};
        wchar_t text[1024] = {};
        GetDlgItemTextW(search.box, 0xFFFF, text, 1024);
        // Posted, not sent: the box handles it in its own message loop, after this function has
        // gone on.
        PostMessageW(search.box, WM_COMMAND, IDOK, 0);
        const std::string utf8 = Cp936ToUtf8(FromWide(text).bytes());
        // A box without readable text gives one space, as an empty string already means that no
        // box was up.
        return utf8.empty() ? " " : utf8;
    }

    bool SaveShot(const std::string& path) override { return m_host.SaveScreenshot(path); }
    std::string ShotFolder() const override { return PathToUtf8(std::filesystem::current_path()); }
    void Every(unsigned ms, std::function<void()> tick) override { m_host.Every(ms, std::move(tick)); }
    void StopTicks() override
    {
        m_host.Every(0x7FFFFFFF, [] {});
    }
    void Close() override { m_host.CloseWindow(); }

  private:
    Win32Host& m_host;
    std::string m_port;
};

void SaveAndClose(Win32Host& host, const std::string& path)
{
    if (host.SaveScreenshot(path))
        std::printf("screenshot: %s\n", path.c_str());
    else
        std::fprintf(stderr, "could not save the screenshot to %s\n", path.c_str());
    // A redirected stdout is buffered, so the path is pushed out before the window goes.
    std::fflush(stdout);
    host.CloseWindow();
}

} // namespace

void StartDemo(Win32Host& host, const std::string& port)
{
    // The driver copies the port but keeps a reference to the host, which must outlive the demo.
    StartDemo(std::make_unique<Win32DemoDriver>(host, port));
}

void ScreenshotThenClose(Win32Host& host, const std::string& path)
{
    // Once the window system has drawn the shown window.
    host.Every(300, [&host, path] { SaveAndClose(host, path); });
}
