// HeadlessHost: the window host of k360ctl. The dialog's controls are plain
// data built from template 102, its timers run on an EventLoop (real time in
// the program), message boxes are recorded and closed at once, and messages
// from the monitor thread are handled synchronously on the loop's thread.
//
// What a user would read off the window is kept for the caller: the lines the
// radio procedures log at the top of the receive view, the boxes, and each
// received frame as the view gets it, with the times of its first and last byte.
#pragma once

#include "cli/event_loop.h"
#include "platform/window.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class HeadlessHost : public WindowHost
{
  public:
    struct Box {
        Text text; // CP936
        Text caption;
        bool error = false;
    };
    // What the receive view got in one insertion: a whole frame, or a piece
    // of a frame that runs on (the view shows those as they grow).
    struct Piece {
        std::string bytes; // as received
        int64_t firstByte; // arrival of its own first byte, loop clock, ms
        int64_t lastByte;
        bool continued;    // it goes on from the piece before, in one frame
        bool ends;         // the frame ends with it
    };
    using FrameSink = std::function<void(const Piece&)>;

    explicit HeadlessHost(EventLoop& loop);
    ~HeadlessHost() override;

    EventLoop& Loop() { return m_loop; }
    // OnInitDialog; from then on timers and deliveries reach the dialog.
    void Start(DialogProcedure& dialog);
    // Nothing reaches the dialog any more; its timers are dropped.
    void Stop();
    // A click: the dialog's handler of the control, as a user's click runs it.
    void Click(int id);
    // A radio procedure runs while any of its timers (2-43) is armed.
    bool ProcedureRunning() const;
    // The first armed timer among 2-43, 0 when none: the step a procedure is at.
    unsigned ProcedureStep() const;

    // Everything logged at the top of the receive view, oldest first.
    const std::vector<Text>& LogLines() const { return m_log; }
    std::vector<Box> Boxes() const;
    // Called on the loop thread for each piece appended to the receive view.
    void SetFrameSink(FrameSink sink) { m_frameSink = std::move(sink); }
    // Hands what has come of the running frame to the sink at once, as a
    // piece the frame goes on from (before a line sent, so lines stay in time order).
    void TakeRunningPiece();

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
    void SetTimer(unsigned id, unsigned ms) override;
    MonotonicTime MonotonicNow() const override;
    void SetTimerAt(unsigned id, MonotonicTime due) override;
    void KillTimer(unsigned id) override;
    void MessageBox(const Text& text) override;
    void ErrorBox(const Text& text, const Text& caption) override;
    intptr_t SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void SendMessages(const SentMessage* messages, size_t count, intptr_t lParam) override;
    void PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void WaitUntil(const std::function<bool()>& done) override;
    void WakeWaiter() override {}

    // As Win32 does, shorter periods are raised to 10 ms.
    static constexpr unsigned kMinimumTimerMs = 10;

  private:
    struct Control {
        bool list = false; // a drop-down list: its text is the selected item
        Text text;
        int lines = 1; // of text, kept as it changes: the dialog asks once a frame
        bool enabled = true;
        bool visible = true;
        int check = 0;
        std::vector<Text> items;
        int selection = -1;
    };

    Control* Find(int id);
    const Control* Find(int id) const;
    intptr_t Deliver(unsigned message, uintptr_t wParam, intptr_t lParam);
    intptr_t Deliver(const SentMessage& message, intptr_t lParam);
    static int64_t LoopMs(MonotonicTime t);
    void RecordBox(Box box);
    // Posted messages run on the loop thread, never inside a wait.
    void ServePosted();

    EventLoop& m_loop;
    DialogProcedure* m_dialog = nullptr;
    std::map<int, Control> m_controls;
    std::vector<Text> m_log;
    void EmitPiece(bool ends, bool holdLeadByte);
    FrameSink m_frameSink;
    std::string m_pieceBytes; // received since the last piece
    std::vector<int64_t> m_pieceTimes;
    bool m_frameGoesOn = false; // a piece of the running frame was handed over
    unsigned m_firing = 0;      // the timer whose case runs now

    mutable std::mutex m_boxLock; // boxes come from either thread
    std::vector<Box> m_boxes;

    struct Posted {
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    std::mutex m_postedLock;
    std::vector<Posted> m_posted;
    int m_waiting = 0; // loop thread: depth of WaitUntil
    // Hosts share one loop and end before it: a call this host posted may
    // still wait there after it is gone, and then does nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    void PostServe();
};
