// The Qt host: dialog template 102 as real widgets, one QTimer per timer id,
// QMessageBox for the boxes, and synchronous delivery from the monitor thread.
//
// Why no wait of the GUI thread for the monitor thread can deadlock.
// The monitor thread waits for the GUI thread in two ways only: for a
// delivery (one message or the batch of one read) to be handled, and for a box
// it asked for to be closed by the user. The GUI thread waits for the monitor
// thread only in WaitUntil (OpenPort, the port's destructor), after it has
// signalled the stop; the thread ends at its next wait on the line, and every
// transfer it may be in is bounded by time-outs or given up on the stop.
//  - A delivery is served from any event loop the GUI thread runs: the main
//    loop, a box's own loop and WaitUntil's loop, which is an event loop too.
//    Handling a delivery never waits for anything.
//  - A box asked for by the monitor thread is shown without a loop of its
//    own: it is opened, the GUI thread goes on, and the box's finished
//    signal releases the monitor thread. So no box sits lower on the GUI
//    thread's stack waiting for a loop above it to return. Since every wait
//    runs the event loop, the box stays clickable during any wait; once the
//    window is gone, a box still up or still asked for releases its sender
//    at once.
//  - Boxes of the GUI thread's own handlers run nested loops, but nothing the
//    monitor thread waits for depends on their return.
//  - During WaitUntil timer cases, input and posted messages are held back
//    and run once the outermost wait is over: no handler starts inside
//    another handler's wait (no second OpenPort inside the first one's wait).
// Hence each wait ends once the user has closed the boxes the monitor thread
// shows, and nothing keeps the user from closing them.
#pragma once

#include "platform/window.h"

#include <functional>
#include <map>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

class QApplication;
class QEventLoop;
class QMenu;
class QMessageBox;
class QImage;
class QScreen;
class QTimer;
class QWidget;
class DeliveryMailbox;
class DialogWindow;
struct DeliveryRequest;

class QtHost : public WindowHost
{
  public:
    // Makes the application object unless one exists already (tests make
    // several hosts in one process). The calling thread is the GUI thread.
    QtHost(int& argc, char** argv);
    ~QtHost() override;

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

    int AddString(int id, const Text& item) override;
    void ResetContent(int id) override;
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
    std::optional<std::string> AskSaveFileName(const SaveFilePrompt& prompt) override;
    std::string ProgramFolder() const override;
    void ShowFindBar(int id) override;
    void SetZoom(int id, int steps) override;
    void ShowAbout(const AboutInfo& about) override;
    bool ShowLinkTest(const LinkTestStart& start) override;
    bool OpenDocument(const std::string& path) override;

    void SetTimer(unsigned id, unsigned ms) override;
    void SetTimerAt(unsigned id, MonotonicTime due) override;
    void KillTimer(unsigned id) override;

    void MessageBox(const Text& text) override;
    void ErrorBox(const Text& text, const Text& caption) override;
    void CloseOtherThreadsBoxes() override;

    intptr_t SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void SendMessages(const SentMessage* messages, size_t count, intptr_t lParam) override;
    void HandOverMessages(const SentMessage* messages, size_t count, intptr_t lParam) override;
    void WaitHandled() override;
    void PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void WaitUntil(const std::function<bool()>& done) override;
    void WakeWaiter() override;

    // ---- For the program's headless run and for tests ----
    // Runs once, inside RunModal's loop, right after the dialog is shown.
    void SetShownHook(std::function<void(QtHost&)> hook);
    // The screen the dialog opens on and fits (default: the primary screen).
    void SetScreen(QScreen* screen);
    // The dialog window and its controls while RunModal runs (else null).
    QWidget* Window() const;
    QWidget* Control(int id) const;
    // The context menu control id shows: the platform's entries, then the dialog's.
    std::unique_ptr<QMenu> ContextMenu(int id);
    // Compressed time for stress tests: every timer runs `divisor` times
    // faster (at least 1 ms), so long procedures take a fraction of their time.
    void SetTimeScale(unsigned divisor) { m_timeScale = divisor > 0 ? divisor : 1; }
    // Closes the dialog as its close box does.
    void CloseWindow();
    // The dialog as it looks now; saved as PNG (false when it cannot be written).
    QImage Screenshot() const;
    bool SaveScreenshot(const std::string& path) const;

  private:
    bool OnGuiThread() const;
    // GUI thread: serves the requests of other threads (and posted messages
    // unless a wait runs).
    void Serve();
    bool ServeRequests(bool oneBatch);
    void HandleBatch(const SentMessage* messages, size_t count, intptr_t lParam);
    std::unique_ptr<QMessageBox> MakeBox(const Text& text, const Text& caption, bool error);
    void ShowBox(const Text& text, const Text& caption, bool error);
    void OpenBoxFor(DeliveryRequest& request);
    void ReleaseOpenBoxes();
    void ApplyColours(QWidget* widget) const;
    intptr_t Request(DeliveryRequest& request);
    intptr_t Handle(const DeliveryRequest& request);
    // A timer's next tick and its period from then on.
    struct TimerArming {
        MonotonicTime due;
        unsigned periodMs = 0;
    };
    struct ArmedTimer {
        std::unique_ptr<QTimer> timer;
        TimerArming arming;
    };
    void ArmOrKeep(unsigned id, std::optional<TimerArming> arming);
    void ApplyTimer(unsigned id, const std::optional<TimerArming>& arming);
    void TimerFired(unsigned id);
    void Clicked(int id);
    // Input to the dialog runs now, or after the wait that is running.
    void RunOrDefer(std::function<void()> input);
    void RunDeferred();

    std::unique_ptr<QApplication> m_app;
    std::thread::id m_guiThread;
    Rgb m_background{240, 240, 240};
    Rgb m_textColour{0, 0, 0};
    bool m_colours = false;
    DialogProcedure* m_dialog = nullptr;
    std::unique_ptr<DialogWindow> m_window;
    // Batches handed over and not yet waited for, by sending thread, oldest first.
    std::mutex m_handedOverLock;
    std::unordered_map<std::thread::id, std::deque<std::unique_ptr<DeliveryRequest>>> m_handedOver;
    std::unordered_map<int, QWidget*> m_controls;
    mutable int m_lastControlId = -1;
    mutable QWidget* m_lastControl = nullptr;
    std::map<unsigned, ArmedTimer> m_timers;
    std::unique_ptr<DeliveryMailbox> m_mailbox;
    std::function<void(QtHost&)> m_shownHook;
    std::map<int, std::vector<MenuCommand>> m_menus;
    QScreen* m_screen = nullptr;

    // Boxes of other threads that are up, with the request each releases.
    std::map<QMessageBox*, DeliveryRequest*> m_openBoxes;
    // While a batch is handled, the arms of its timers (nullopt for killed)
    // are kept and applied once at its end.
    bool m_inBatch = false;
    std::vector<std::pair<unsigned, std::optional<TimerArming>>> m_batchTimers;
    // WaitUntil: its depth, its loops, and what waits for its end.
    int m_waitDepth = 0;
    std::vector<QEventLoop*> m_waitLoops;
    std::vector<unsigned> m_deferredTimers;
    std::vector<std::function<void()>> m_deferredInput;
    bool m_deferredPosted = false;
    unsigned m_timeScale = 1;
};
