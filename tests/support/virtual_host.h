// VirtualHost: the window host of the dialog tests. Controls are plain data
// built from dialog template 102, time is a virtual clock with a timer queue,
// message boxes are recorded, and messages sent from another thread (the
// monitor thread) are queued and handled on the test thread.
//
// Threads. The thread that constructs the host is the "test thread": it plays
// the GUI thread. Every control, timer and user-action call belongs to it (a
// call from another thread is reported as a test failure). SendMessage,
// MessageBox and ErrorBox may be called from any thread: from another thread
// they queue a request and block until the test thread serves it inside
// Settle(), Advance() or WaitUntil(); on the test thread they run at once.
// SendMessages hands a batch over as one request. PostMessage queues without
// waiting; posted messages are handled in Settle(), never inside WaitUntil().
//
// Typical use:
//     VirtualHost host;
//     CConfigDlg dlg(host);
//     host.Start(dlg);                 // OnInitDialog
//     host.Type(IDC_SEND_BOX, "55 AA");
//     host.Click(IDC_SEND);            // OnCommand(1022), if 1022 is enabled and visible
//     host.Advance(550);               // fires the due timers in time order
//     EXPECT_EQ(host.TextUtf8(IDC_TX_FRAMES), "1");
//     host.Close();                    // OnDestroy; nothing reaches the dialog afterwards
// Close() before the dialog object is destroyed (DialogHarness does it): the
// host never calls a dialog from its own destructor.
//
// Quiet. Settle() returns when (a) no SendMessage or box from another thread
// is waiting, (b) every quiet check (AddQuietCheck, e.g. MemoryWire::Quiet)
// holds and (c) every pump (AddPump, run on the test thread, returns true when
// it did something, e.g. a radio model answering) did nothing in a full pass
// made after the quiet checks held (so a pump sees every byte the monitor
// thread handed over before it went quiet).
// It waits in short real-time slices on a condition variable, never with a
// fixed sleep, and gives up with a test failure after kSettleLimit of real time.
// While the test thread is serving another thread's request (e.g. inside a box
// the monitor thread asked for), that thread is held by the host, so a nested
// Settle() then skips the quiet checks and only serves the queue and the pumps.
#pragma once

#include "platform/window.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

enum class ControlKind;

class VirtualHost : public WindowHost
{
  public:
    // One recorded message box.
    struct Box {
        Text text;    // CP936, as the dialog passed it
        Text caption; // empty for the plain box (application caption)
        bool errorIcon = false;
        int64_t at = 0; // Now() when it was shown
        bool fromOtherThread = false;
        std::string TextUtf8() const;
        std::string CaptionUtf8() const;
    };
    // One timer case that the host delivered: OnTimer(id) at virtual time `at`.
    struct FiredTimer {
        unsigned id;
        int64_t at;
    };
    // One change of the receive view made with InsertAtStart / AppendAtEnd.
    struct Insertion {
        bool atStart;
        Text text;
    };

    // Real time Settle() waits for quiet before it reports a failure.
    static constexpr std::chrono::seconds kSettleLimit{20};
    // As Win32 does, shorter periods are raised to 10 ms.
    static constexpr unsigned kMinimumTimerMs = 10;

    VirtualHost();
    ~VirtualHost() override;
    VirtualHost(const VirtualHost&) = delete;
    VirtualHost& operator=(const VirtualHost&) = delete;

    // ---------------------------------------------------------------- life
    // Calls OnInitDialog (the controls exist from construction, in their
    // template state: template captions, template items, enabled, visible
    // unless the template hides them, unchecked, no selection).
    void Start(DialogProcedure& dialog);
    // The window's close command: OnDestroy runs, then every timer is
    // dropped, and from then on no timer, delivery or click reaches the
    // dialog (SendMessage from any thread returns 0 at once, as for a
    // destroyed window). `result` is what ClosedWith() reports.
    void Close(int result = IDCANCEL_RESULT);
    bool IsOpen() const { return m_dialog != nullptr; }
    // What OnInitDialog returned.
    int InitDialogResult() const { return m_initResult; }
    // The timers still armed when OnDestroy returned (the host drops them
    // right after, as the window goes away): shows whether OnDestroy killed them.
    const std::vector<unsigned>& TimersArmedAfterDestroy() const { return m_armedAfterDestroy; }
    bool WasClosed() const { return m_closed; }
    // IDCANCEL_RESULT for the close box and Escape's default, IDOK_RESULT
    // for Enter's default; 0 while open.
    int ClosedWith() const { return m_closedWith; }
    static constexpr int IDOK_RESULT = 1;
    static constexpr int IDCANCEL_RESULT = 2;
    // RunModal (the WindowHost entry CConfigApp uses) = Start, then the
    // script set here (if any), then Close if still open.
    void SetModalScript(std::function<void()> script) { m_modalScript = std::move(script); }

    // --------------------------------------------------------- virtual time
    int64_t Now() const { return m_now.load(); }
    // Moves the clock forward by ms: settles, then fires every due timer and
    // test action in time order (ties in arming order), settling after each;
    // ends with Now() = start + ms (or later, if a nested Advance inside a
    // box went further). A timer re-armed while it fires counts from the
    // virtual time of the SetTimer call.
    void Advance(int64_t ms);
    // Advances to the absolute virtual time t (when t <= Now() it only
    // settles and fires what is due already; the clock never goes back).
    void AdvanceTo(int64_t t);
    // Runs fn on the test thread when the clock reaches the absolute time t
    // (At) or Now() + ms (After); it runs in time order with the timers.
    void At(int64_t t, std::function<void()> fn);
    void After(int64_t ms, std::function<void()> fn) { At(Now() + ms, std::move(fn)); }
    // See "Quiet" above. Returns false (and adds a test failure) on time-out.
    bool Settle();
    void AddQuietCheck(std::function<bool()> quiet);
    void AddPump(std::function<bool()> pump);

    // -------------------------------------------------------------- timers
    bool TimerArmed(unsigned id) const;
    // Virtual time at which timer id is next due (nullopt when not armed).
    std::optional<int64_t> TimerDue(unsigned id) const;
    std::optional<unsigned> TimerPeriod(unsigned id) const;
    // Every OnTimer the host delivered, in order.
    const std::vector<FiredTimer>& FiredTimers() const { return m_fired; }
    int FireCount(unsigned id) const;

    // --------------------------------------------------------- user actions
    // A click as a user makes it: only on an enabled, visible control of an
    // open dialog (otherwise nothing happens and Click adds a test failure;
    // TryClick just returns false). A check box toggles its check first.
    void Click(int id);
    bool TryClick(int id);
    // Typing replaces the edit's whole text. Text = CP936 bytes; the
    // const char* overload takes a UTF-8 literal ("中文"); TypeUtf8 any UTF-8.
    void Type(int id, const Text& cp936);
    void Type(int id, const char* utf8) { TypeUtf8(id, utf8); }
    void TypeUtf8(int id, std::string_view utf8);
    // Opens the list of a drop-down (enabled and visible): OnDropDown first,
    // as a platform tells the dialog before it shows the items.
    void OpenList(int id);
    // Picks an item of a drop-down list (enabled and visible, index in range).
    void Select(int id, int index);
    // (To put a control into a state directly, call the WindowHost operations
    // below, e.g. SetCheck(IDC_FRAME_BREAK, 1): they skip the user's limits.)
    // A key press in control id: PreTranslateMessage first; when the dialog
    // does not consume it, the platform's default: Enter in the multi-line
    // send box appends "\r\n", Enter elsewhere closes with IDOK_RESULT,
    // Escape closes with IDCANCEL_RESULT. Returns true when consumed.
    bool PressKey(int id, int key);

    // --------------------------------------------------- state for asserts
    bool HasControl(int id) const;
    ControlKind Kind(int id) const;
    Text Get(int id) const { return GetWindowText(id); }
    std::string TextUtf8(int id) const;
    std::vector<std::string> ItemsUtf8(int id) const;
    std::string SelectedUtf8(int id) const; // "" when none
    Text ItemTip(int id, int index) const;
    int SetTextCount(int id) const; // SetWindowText calls on id
    const std::vector<Insertion>& Insertions(int id) const;
    int InsertionCount(int id) const; // InsertAtStart + AppendAtEnd
    std::vector<Box> Boxes() const;   // a copy: boxes may come from any thread
    // Dismissal of the next box: fn runs on the test thread "inside the modal
    // loop" (it may Advance the clock, deliveries go on) and the box closes
    // when it returns. Queued actions apply to the next boxes in order; a box
    // without one closes at once.
    void OnNextBox(std::function<void()> fn);
    // Context menus and the file-name prompt. ChooseMenu runs the entry as a
    // user picks it (false, and nothing runs, when control id's menu has no
    // such enabled entry); a checkable entry has toggled its mark by then.
    // Each prompt takes the next answer given (nullopt: the user cancelled;
    // none given: cancelled too) and is recorded with its caption.
    const std::vector<MenuCommand>& ContextMenu(int id) const;
    bool ChooseMenu(int id, int commandId);
    void AnswerSaveFileName(std::optional<std::string> path) { m_fileAnswers.push_back(std::move(path)); }
    const std::vector<std::string>& SaveFilePrompts() const { return m_filePrompts; } // captions, UTF-8
    const std::vector<std::string>& SaveFileFolders() const { return m_fileFolders; } // where each started
    // The wall clock: local 2026-12-25 02:40:00.000 at virtual time 0.
    static int64_t WallClockAtStart();

    int BigIcon() const { return m_bigIcon; }
    int SmallIcon() const { return m_smallIcon; }
    Rgb Background() const { return m_background; }
    Rgb TextColour() const { return m_textColour; }

    // Control-ID independent counts for white-box checks.
    int UnknownControlCalls() const { return m_unknownCalls; }

    // ---------------------------------------------------------- WindowHost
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
    void SetTimer(unsigned id, unsigned ms) override;
    void KillTimer(unsigned id) override;
    // Virtual time t is MonotonicTime(t ms): arrival stamps and deadlines on
    // the virtual clock. A deadline that has passed is due at Now().
    MonotonicTime MonotonicNow() const override;
    void SetTimerAt(unsigned id, MonotonicTime due) override;
    void MessageBox(const Text& text) override;
    void ErrorBox(const Text& text, const Text& caption) override;
    intptr_t SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void SetContextMenu(int id, const std::vector<MenuCommand>& commands) override;
    std::optional<std::string> AskSaveFileName(const SaveFilePrompt& prompt) override;
    int64_t WallClockMs() const override { return WallClockAtStart() + Now(); }
    void SendMessages(const SentMessage* messages, size_t count, intptr_t lParam) override;
    void PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void WaitUntil(const std::function<bool()>& done) override;
    void WakeWaiter() override;

    // Line count: 1 + line breaks, where "\r\n", a lone "\r" and a lone "\n"
    // are one break each. The Qt host counts these too, and also every line a
    // paragraph wider than its view wraps onto; this host has no widths.
    static int CountLines(const Text& text);

  private:
    struct ControlState;
    struct Scheduled;
    struct Request;

    bool OnTestThread() const { return std::this_thread::get_id() == m_testThread; }
    void RequireTestThread(const char* what) const;
    ControlState* Find(int id, const char* what);
    const ControlState* Find(int id, const char* what) const;
    // A control's enabled or visible flag, set or read as `what`.
    void SetFlag(int id, bool ControlState::*flag, bool value, const char* what);
    bool Flag(int id, bool ControlState::*flag, const char* what) const;
    bool UserCanReach(const ControlState* c) const;
    void ShowBox(Box box);
    void ShowBoxFromAnyThread(Box box);
    intptr_t Marshal(std::shared_ptr<Request> request);
    // Serves the first waiting request (posted ones only when allowed).
    bool ServeOne(bool posted = true);
    void ReleasePending();
    void FireDue(int64_t target);
    void Unschedule(bool timer, unsigned id);

    std::thread::id m_testThread;
    DialogProcedure* m_dialog = nullptr;
    bool m_closed = false;
    int m_closedWith = 0;
    int m_initResult = 0;
    std::vector<unsigned> m_armedAfterDestroy;
    std::function<void()> m_modalScript;

    std::map<int, std::unique_ptr<ControlState>> m_controls;
    mutable int m_unknownCalls = 0;

    std::atomic<int64_t> m_now{0};
    uint64_t m_sequence = 0;
    std::vector<Scheduled> m_schedule; // timers and test actions
    std::vector<FiredTimer> m_fired;
    std::vector<std::function<bool()>> m_quietChecks;
    std::vector<std::function<bool()>> m_pumps;
    int m_serving = 0; // depth of requests from other threads being served

    std::deque<std::function<void()>> m_boxActions;
    std::map<int, std::vector<MenuCommand>> m_menus;
    std::deque<std::optional<std::string>> m_fileAnswers;
    std::vector<std::string> m_filePrompts;
    std::vector<std::string> m_fileFolders;

    // Requests from other threads and the box record; guarded by m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Request>> m_pending;
    bool m_accepting = false; // true while open: otherwise SendMessage returns 0 at once
    std::vector<Box> m_boxes;

    int m_bigIcon = 0;
    int m_smallIcon = 0;
    Rgb m_background{255, 255, 255};
    Rgb m_textColour{0, 0, 0};
};
