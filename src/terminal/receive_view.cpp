// Receive view and counters: each received byte is rendered into the
// accumulation; a pause of 50 ms ends a frame, which is counted and, unless a
// radio exchange owns the accumulation, moved to the end of the view.
//
// The pause is judged by when the bytes arrived (the stamp of the read that
// got them), not by when the GUI thread got to them: timer 1 is armed for the
// last byte's arrival + 50 ms, and a byte that arrived 50 ms or more after the
// one before ends that one's frame first, however late both were handed over.
// Only a byte that was already waiting when the reader came back from waiting
// for this thread goes on the frame whatever its stamp: nobody saw a pause.
//
// A stream without pauses would show nothing for as long as it lasts and then
// arrive in one huge insertion. So the running frame's text goes into the view
// as it grows: every 150 ms, and whenever 4096 characters are waiting. The
// frame count and the frame's line break stay with the frame; the auto-clear
// rule applies before each piece as before each frame, and the byte counter
// is shown with each piece, so a stream that never pauses neither fills the
// view past the rule nor leaves the counters standing still.
#include "app/config_dlg.h"
#include "platform/encoding.h"
#include "platform/hex_codec.h"

namespace
{

constexpr unsigned kFrameTimer = 1;
constexpr unsigned kFrameGapMs = 50;
constexpr unsigned kShowTimer = 11;
constexpr unsigned kShowEveryMs = 150;
constexpr int kShowChunk = 4096;
// A view of this many lines or more is emptied before the next frame goes in.
constexpr int kAutoClearLines = 21;

// How many bytes at the end of a running frame's text must wait for the rest:
// the first half of a CP936 character, or a CR whose LF may follow. Shown
// alone, either would appear otherwise than within its frame.
int HeldBack(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        if (IsCp936LeadByte(static_cast<unsigned char>(text[i]))) {
            if (i + 1 == text.size()) return 1;
            i += 2;
        } else {
            if (i + 1 == text.size() && text[i] == '\r') return 1;
            ++i;
        }
    }
    return 0;
}

} // namespace

intptr_t CConfigDlg::OnReceivedByte(uintptr_t wParam, intptr_t lParam)
{
    return OnReceivedByte(wParam, lParam, Host().MonotonicNow());
}

intptr_t CConfigDlg::OnReceivedByte(uintptr_t wParam, intptr_t, MonotonicTime arrival, bool keptWaiting)
{
    if (m_bFrameRunning && !keptWaiting && arrival >= m_tFrameEnds) OnFrameEnd(kFrameTimer);
    m_nRxBytes = AddWrapping(m_nRxBytes, 1);
    // A radio exchange matches its replies against the hex form, whatever the
    // user chose for the view.
    const auto byte = static_cast<uint8_t>(wParam);
    NoteReceivedByte(byte, arrival);
    const bool textForm = m_chkTextDisplay.GetCheck() == 1 && m_bRadioBusy != 1;
    m_strByte = textForm ? TextForm(byte) : HexForm(byte);
    m_strRx += m_strByte;
    if (m_bRadioBusy == 0) {
        if (!m_bShowArmed) {
            Host().SetTimer(kShowTimer, kShowEveryMs);
            m_bShowArmed = true;
        }
        if (m_strRx.GetLength() >= kShowChunk) ShowRunningFrame();
    }
    m_tFrameEnds = arrival + std::chrono::milliseconds(kFrameGapMs);
    Host().SetTimerAt(kFrameTimer, m_tFrameEnds);
    return 0;
}

void CConfigDlg::OnShowTimer(unsigned)
{
    Host().KillTimer(kShowTimer);
    m_bShowArmed = false; // the next byte of the frame arms it again
    if (m_bRadioBusy == 0) ShowRunningFrame();
}

void CConfigDlg::ShowRunningFrame()
{
    const int ready = m_strRx.GetLength() - HeldBack(m_strRx.bytes());
    if (ready <= 0) return;
    AutoClearBeforeInsertion();
    AppendToView(m_strRx.Left(ready));
    m_strRx = m_strRx.Mid(ready);
    m_bFrameShown = true;
    ShowCounter(m_lblRxBytes, m_nRxBytes);
    // The log of a running frame lags the view no more than this.
    if (m_sessionLog.Active() && !m_sessionLog.Flush()) ReportLogFailure();
}

// The auto-clear rule, before a frame or a piece of one goes in: so
// afterwards the view holds only that text.
void CConfigDlg::AutoClearBeforeInsertion()
{
    if (m_chkAutoClear.GetCheck() == 1 && m_viewRx.GetLineCount() >= kAutoClearLines) {
        m_viewRx.SetWindowText(Text());
        m_bViewMidLine = false;
    }
}

// The frame in progress is dropped (the port closes): the next one starts afresh.
void CConfigDlg::ForgetRunningFrame()
{
    m_bShowArmed = false;
    m_bFrameShown = false;
    NoteFrameEnd(); // for the session log, what it had is a frame of its own
}

void CConfigDlg::OnFrameEnd(unsigned)
{
    Host().KillTimer(kFrameTimer);
    Host().KillTimer(kShowTimer);
    m_bShowArmed = false;
    m_nRxFrames = AddWrapping(m_nRxFrames, 1);
    NoteFrameEnd();
    // The rest of a frame shown in pieces joins them, as one more piece
    // would not: the rule looked at the view before each of them.
    if (!m_bFrameShown) AutoClearBeforeInsertion();
    m_bFrameShown = false;
    if (m_bRadioBusy == 0) {
        if (m_chkFrameBreak.GetCheck() == 1) m_strRx += "\r\n";
        // One insertion per frame, however many bytes it had.
        AppendToView(m_strRx);
        m_strRx.Empty();
    }
    ShowCounter(m_lblRxFrames, m_nRxFrames);
    ShowCounter(m_lblRxBytes, m_nRxBytes);
}

void CConfigDlg::OnClearReceive()
{
    m_viewRx.SetWindowText(Text());
    m_bViewMidLine = false;
    m_strRx.Empty();
}

void CConfigDlg::AppendToView(const Text& text)
{
    m_viewRx.AppendAtEnd(text);
    const std::string& bytes = text.bytes();
    if (!bytes.empty()) m_bViewMidLine = bytes.back() != '\n' && bytes.back() != '\r';
}

void CConfigDlg::OnClearCounters()
{
    m_nRxBytes = 0;
    m_nRxFrames = 0;
    m_nTxBytes = 0;
    m_nTxFrames = 0;
    ShowCounter(m_lblRxFrames, m_nRxFrames);
    ShowCounter(m_lblRxBytes, m_nRxBytes);
    ShowCounter(m_lblTxFrames, m_nTxFrames);
    ShowCounter(m_lblTxBytes, m_nTxBytes);
}

void CConfigDlg::ShowCounter(Control& label, int value)
{
    m_strNum.Format("%d", value);
    label.SetWindowText(m_strNum);
}
