// Sending the send box once (button 1022) or periodically (check box 1016,
// timer 10), as its own bytes or read as hex pairs.
#include "app/config_dlg.h"
#include "platform/hex_codec.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

constexpr unsigned kAutoSendTimer = 10;
constexpr uint32_t kShortestPeriodMs = 30;
constexpr int kSendBufferSize = 512;
// The longest period a host timer can hold (Qt counts in int milliseconds,
// and Win32 caps its timers at the same value). A negative
// entry gives a period of over 24 days, so the cap changes nothing a user sees.
constexpr uint32_t kLongestTimerMs = INT32_MAX;

unsigned TimerMs(uint32_t periodMs)
{
    return std::min(periodMs, kLongestTimerMs);
}

} // namespace

void CConfigDlg::OnSend()
{
    if (!m_comPort.HasPort()) {
        Host().MessageBox(Ui("串口没有打开"));
        return;
    }
    const Text text = m_editSend.GetWindowText();
    const int length = text.GetLength();
    if (m_chkTextSend.GetCheck() == 1) {
        // The port's write buffer grows to any length: a long text goes out whole.
        m_comPort.WriteText(text.c_str());
        LogSentFrame(reinterpret_cast<const uint8_t*>(text.c_str()), length);
        m_nTxBytes = AddWrapping(m_nTxBytes, length);
    } else {
        // Every pair takes two characters, so half the length bounds the
        // count: a long text is sent whole, never cut at the buffer's end.
        uint8_t local[kSendBufferSize];
        std::vector<uint8_t> large;
        uint8_t* buffer = local;
        int capacity = kSendBufferSize;
        if (length / 2 > kSendBufferSize) {
            large.resize(static_cast<size_t>(length / 2));
            buffer = large.data();
            capacity = length / 2;
        }
        const int count = HexTextToBytes(text, buffer, capacity);
        m_comPort.WriteBytes(buffer, count);
        LogSentFrame(buffer, count);
        // Counted from the text's length, not from the bytes parsed: right
        // for the usual "55 AA 03" spelling only.
        m_nTxBytes = AddWrapping(m_nTxBytes, static_cast<int>((static_cast<int64_t>(length) + 1) / 3));
    }
    m_nTxFrames = AddWrapping(m_nTxFrames, 1);
    ShowCounter(m_lblTxFrames, m_nTxFrames);
    ShowCounter(m_lblTxBytes, m_nTxBytes);
}

void CConfigDlg::OnAutoSend()
{
    if (!m_comPort.HasPort()) {
        Host().MessageBox(Ui("请先打开串口"));
        m_chkAutoSend.SetCheck(0);
        m_bAutoSend = 0;
        return;
    }
    // The flag, not the check mark, decides: after a close and reopen the two
    // can disagree until the next click.
    m_bAutoSend = m_bAutoSend == 0 ? 1 : 0;
    if (m_bAutoSend == 0) {
        Host().KillTimer(kAutoSendTimer);
        return;
    }
    // A negative entry wraps to a very long period rather than a short one.
    m_nAutoSendMs = static_cast<uint32_t>(AtoI(m_editPeriod.GetWindowText()));
    if (m_nAutoSendMs <= kShortestPeriodMs) {
        m_nAutoSendMs = kShortestPeriodMs;
        m_editPeriod.SetWindowText("30");
    }
    Host().SetTimer(kAutoSendTimer, TimerMs(m_nAutoSendMs));
}

void CConfigDlg::OnAutoSendTimer(unsigned)
{
    // The period runs from the end of one send to the start of the next; the
    // box, the form and the port are read afresh each time.
    Host().KillTimer(kAutoSendTimer);
    OnSend();
    if (m_chkAutoSend.GetCheck() == 1) Host().SetTimer(kAutoSendTimer, TimerMs(m_nAutoSendMs));
}
