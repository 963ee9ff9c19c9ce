// The Win32 host: dialog template 102 built in memory and run by the system's
// dialog manager, native timers, message boxes and cross-thread SendMessage.
//
// Why no wait of the GUI thread for the monitor thread can deadlock.
// The monitor thread waits for the GUI thread in one way only: for a
// delivery (SendMessageTimeout of one message or a batch) to be handled. The
// GUI thread waits for the monitor thread only in WaitUntil (OpenPort, the
// port's destructor), after it has signalled the stop; the thread ends at its
// next wait on the line, and every transfer it may be in is bounded by the
// line's time-outs or given up on the stop.
//  - A delivery is a sent message: the system runs it inside whatever loop
//    the GUI thread is in, the main loop, a box's own loop or WaitUntil's,
//    which peeks its queue every 10 ms and at once when a message is sent.
//    Handling a delivery never waits for anything.
//  - A box the monitor thread asks for is shown by the monitor thread itself
//    and owned by no window (topmost, centred on the dialog). So it runs its
//    own loop on its own thread: the GUI thread never nests a loop for it, the
//    two threads' input is never joined, and the box stays clickable however
//    the GUI thread waits. When the window goes, the boxes still up are closed
//    and later ones are not shown, so the thread can reach its end; a reopen
//    after a device loss closes them too before it waits for the old thread.
//  - Boxes and the file prompt of the GUI thread's own handlers run nested
//    loops, but nothing the monitor thread waits for depends on their return.
//  - WaitUntil keeps the window painting and serves every message but input,
//    timer ticks, the system menu's commands and posted messages: those stay
//    queued until the wait is over, so no handler starts inside another's
//    wait (no second OpenPort inside the first one's).
// Hence each wait ends once the monitor thread has met its stop, and nothing
// the monitor thread waits for needs the wait to end first.
#pragma once

#include "platform/window.h"
#include "win32/screen_fit_win32.h"
#include "win32/find_dialog_win32.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DialogTemplate;
class ReceiveViewWin32;

class Win32Host : public WindowHost
{
  public:
    Win32Host();
    ~Win32Host() override;

    // ---- WindowHost ----
    void SetDialogBkColor(Rgb background, Rgb text) override;
    int RunModal(DialogProcedure& dialog) override;
    void SetIcon(int iconId, bool big) override;

    Text GetWindowText(int id) const override;
    void SetWindowText(int id, const Text& text) override;
    void EnableWindow(int id, bool enable) override;
    bool IsWindowEnabled(int id) const override;
    void ShowWindow(int id, bool show) override;
    bool IsWindowVisible(int id) const override;

    void ResetContent(int id) override;
    int AddString(int id, const Text& item) override;
    int GetCount(int id) const override;
    Text GetLBText(int id, int index) const override;
    int GetCurSel(int id) const override;
    void SetCurSel(int id, int index) override;
    void SetItemTip(int id, int index, const Text& tip) override;

    int GetCheck(int id) const override;
    void SetCheck(int id, int check) override;

    void InsertAtStart(int id, const Text& text) override;
    void AppendAtEnd(int id, const Text& text) override;
    int GetLineCount(int id) const override;

    void SetContextMenu(int id, const std::vector<MenuCommand>& commands) override;
    void ShowFindBar(int id) override;
    void SetZoom(int id, int steps) override;
    std::optional<std::string> AskSaveFileName(const SaveFilePrompt& prompt) override;
    std::string ProgramFolder() const override;
    void ShowAbout(const AboutInfo& about) override;
    bool OpenDocument(const std::string& path) override;

    void SetTimer(unsigned id, unsigned ms) override;
    void KillTimer(unsigned id) override;

    void MessageBox(const Text& text) override;
    void ErrorBox(const Text& text, const Text& caption) override;
    void CloseOtherThreadsBoxes() override;

    intptr_t SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void SendMessages(const SentMessage* messages, size_t count, intptr_t lParam) override;
    void PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void WaitUntil(const std::function<bool()>& done) override;
    void WakeWaiter() override;

    // ---- For the program's headless run and demo ----
    // Runs once, inside RunModal's loop, right after the dialog is shown.
    void SetShownHook(std::function<void(Win32Host&)> hook);
    // The dialog window (an HWND) while RunModal runs, else null.
    void* Window() const { return m_window.load(); }
    void* Control(int id) const;
    // The receive view of control id, or null.
    ReceiveViewWin32* View(int id) const;
    // The search box while it is up (an HWND), else null.
    void* FindBox() const { return m_find.Box(); }
    // Closes the dialog as its close box does.
    void CloseWindow();
    // Saves the dialog as it looks now as a PNG; false when it cannot.
    bool SaveScreenshot(const std::string& utf8Path) const;
    // Control id's context menu as it would open now (an HMENU the caller
    // destroys; null when it has none), and what choosing command in it does.
    void* ContextMenu(int id);
    void RunMenuChoice(int id, unsigned command);
    // Calls tick every ms milliseconds on the GUI thread until the window closes.
    void Every(unsigned ms, std::function<void()> tick);

    // The dialog procedure's work, public for the window procedure.
    intptr_t HandleDialogMessage(unsigned message, uintptr_t wParam, intptr_t lParam);

  private:
    bool OnGuiThread() const;
    void ShowBox(const Text& text, const Text& caption, bool error);
    static void Unhook();
    void ReleaseForeignBoxes();
    bool TranslateKey(const void* msg);
    void Destroy();
    void AddListTips(void* window, const DialogTemplate& t);
    void FillTip(void* dispInfo);
    void ShowContextMenu(void* control, intptr_t at);
    void FollowDpi(int dpi, const void* suggestedRect);
    std::vector<std::wstring> ItemDescriptions(int id) const;
    bool HasPendingAppends() const;
    // Whatever waits in the views goes in now.
    void ApplyPending() const;

    std::thread::id m_guiThread;
    Rgb m_background{240, 240, 240};
    Rgb m_textColour{0, 0, 0};
    void* m_backgroundBrush = nullptr; // HBRUSH
    DialogProcedure* m_dialog = nullptr;
    std::atomic<void*> m_window{nullptr}; // HWND; read by the monitor thread to deliver
    std::map<int, std::map<int, Text>> m_itemTips;
    std::map<int, std::vector<MenuCommand>> m_menus; // control id -> the entries its menu adds
    bool m_inBatch = false;                          // a delivered batch is being handled
    mutable bool m_appendArmed = false;              // the timer that applies the views' waiting text
    std::map<int, std::unique_ptr<ReceiveViewWin32>> m_views; // the rich edits by control id
    FindDialogWin32 m_find;                                   // the views' search box
    std::wstring m_tipText; // the tip on show: the tooltip reads it after FillTip
    DialogPlacement m_placement; // where the dialog manager put the controls
    BaseUnits m_units;           // the dialog units the controls stand at now
    void* m_dpiFont = nullptr;  // HFONT: the template's font for the DPI the window moved to

    std::map<int, void*> m_icons; // icon id -> HICON
    std::function<void(Win32Host&)> m_shownHook;
    std::function<void()> m_tick;
    bool m_closed = false;
    // Boxes the monitor thread has on show, and whether the window is gone.
    std::mutex m_boxesLock;
    int m_foreignBoxes = 0;
    std::atomic<unsigned> m_boxClosings{0}; // requests to close them, counted
    bool m_windowGone = false;
};
