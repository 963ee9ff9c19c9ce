// Receive view and counters: each received byte is rendered into the
// accumulation; a pause of 50 ms ends a frame, which is counted and, unless a
// radio exchange owns the accumulation, moved to the end of the view at once.
#include "app/config_dlg.h"
#include "terminal/hex_codec.h"

namespace
{

constexpr unsigned kFrameTimer = 1;
constexpr unsigned kFrameGapMs = 50;
// A view of this many lines or more is emptied before the next frame goes in.
constexpr int kAutoClearLines = 21;

} // namespace

intptr_t CConfigDlg::OnReceivedByte(uintptr_t wParam, intptr_t)
{
    m_nRxBytes = AddWrapping(m_nRxBytes, 1);
    Host().KillTimer(kFrameTimer);
    // A radio exchange matches its replies against the hex form, whatever the
    // user chose for the view.
    const auto byte = static_cast<uint8_t>(wParam);
    const bool textForm = m_chkTextDisplay.GetCheck() == 1 && m_bRadioBusy != 1;
    m_strByte = textForm ? TextForm(byte) : HexForm(byte);
    m_strRx += m_strByte;
    Host().SetTimer(kFrameTimer, kFrameGapMs);
    return 0;
}

void CConfigDlg::OnFrameEnd(unsigned)
{
    Host().KillTimer(kFrameTimer);
    m_nRxFrames = AddWrapping(m_nRxFrames, 1);
    if (m_chkAutoClear.GetCheck() == 1 && m_viewRx.GetLineCount() >= kAutoClearLines)
        m_viewRx.SetWindowText(Text());
    if (m_bRadioBusy == 0) {
        if (m_chkFrameBreak.GetCheck() == 1) m_strRx += "\r\n";
        // One insertion per frame, however many bytes it had.
        m_viewRx.AppendAtEnd(m_strRx);
        m_strRx.Empty();
    }
    ShowCounter(m_lblRxFrames, m_nRxFrames);
    ShowCounter(m_lblRxBytes, m_nRxBytes);
}

void CConfigDlg::OnClearReceive()
{
    m_viewRx.SetWindowText(Text());
    m_strRx.Empty();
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
