// The Win32 host: dialog template 102 built in memory and run by the system's
// dialog manager, native timers, message boxes and cross-thread SendMessage.
//
// Why no wait can deadlock: the monitor thread's boxes are shown by the
// monitor thread itself (owned by the dialog, as the class library does for a
// worker thread), so the GUI thread never runs a nested loop on the monitor
// thread's behalf. What the monitor thread waits for on the GUI thread is
// only a sent message, and every wait of the GUI thread for the monitor thread
// serves sent messages (WaitUntil) while it waits; timer cases, input and
// posted messages stay queued until the wait is over.
#pragma once

#include "platform/window.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>

struct DialogTemplate;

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

    void SetTimer(unsigned id, unsigned ms) override;
    void KillTimer(unsigned id) override;

    void MessageBox(const Text& text) override;
    void ErrorBox(const Text& text, const Text& caption) override;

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
    // Closes the dialog as its close box does.
    void CloseWindow();
    // Saves the dialog as it looks now as a PNG; false when it cannot.
    bool SaveScreenshot(const std::string& utf8Path) const;
    // Calls tick every ms milliseconds on the GUI thread until the window closes.
    void Every(unsigned ms, std::function<void()> tick);

    // The dialog procedure's work, public for the window procedure.
    intptr_t HandleDialogMessage(unsigned message, uintptr_t wParam, intptr_t lParam);

  private:
    bool OnGuiThread() const;
    void ShowBox(const Text& text, const Text& caption, bool error);
    bool TranslateKey(const void* msg);
    void Destroy();
    void AddListTips(void* window, const DialogTemplate& t);
    void FillTip(void* dispInfo);

    std::thread::id m_guiThread;
    Rgb m_background{240, 240, 240};
    Rgb m_textColour{0, 0, 0};
    void* m_backgroundBrush = nullptr; // HBRUSH
    DialogProcedure* m_dialog = nullptr;
    std::atomic<void*> m_window{nullptr}; // HWND; read by the monitor thread to deliver
    std::map<int, std::map<int, Text>> m_itemTips;
    std::wstring m_tipText; // the tip on show: the tooltip reads it after FillTip

    std::map<int, void*> m_icons; // icon id -> HICON
    std::function<void(Win32Host&)> m_shownHook;
    std::function<void()> m_tick;
    bool m_closed = false;
};
