// Link establishment, timers 2-9: find the serial rate at which the radio
// answers the probe (up to three scans over the rate table, in its order),
// then check the link (up to three attempts); the retry budget is shared by
// both phases.
#include "app/config_dlg.h"
#include "radio/procedure_steps.h"
#include "radio/serial_rates.h"

namespace
{

constexpr int kWriteBufferSize = 2048;

constexpr size_t kLastRate = kSerialRates.size() - 1;

// Reopens the port at the rate of row `rate` and sends the probe; a port that
// cannot be opened again ends the procedure with a box.
void ReopenAndProbe(CConfigDlg& dlg, size_t rate)
{
    if (!dlg.ReopenPort(kSerialRates[rate].baud)) {
        const Text why = dlg.WhyReopenFailed();
        // The flag keeps its value: the user closes the port to start again.
        // The buttons are as they were before the open.
        dlg.NoteStep(Step::RateScan, Verdict::PortFailed);
        dlg.EndRadioProcedure(Ending::PortFailed);
        dlg.Host().MessageBox(Ui("检测波特率时，打开串口失败") + why);
        return;
    }
    dlg.m_bRadioBusy = 1;
    dlg.m_strRx.Empty();
    dlg.SendRequest(request::kProbe);
    dlg.Host().SetTimer(kSerialRates[rate].scanTimer, kReplyWindow);
}

void RateFound(CConfigDlg& dlg, size_t rate)
{
    dlg.LogAtTop(Ui(kSerialRates[rate].found));
    dlg.NoteStep(Step::RateScan, Verdict::Ok);
    dlg.OutcomeValues().serialBaud = kSerialRates[rate].baud;
    dlg.m_cboBaud.SetCurSel(static_cast<int>(rate));
    dlg.m_nRetries = kLinkRetryBudget;
}

void LinkUp(CConfigDlg& dlg)
{
    dlg.LogAtTop(Ui("电台连通\r\n"));
    dlg.NoteStep(Step::LinkCheck, Verdict::Ok);
    dlg.OutcomeValues().serialBaud = dlg.m_nBaud;
    dlg.m_bRadioBusy = 0;
    dlg.EndRadioProcedure();
    for (Control* c : {&dlg.m_btnSwitchRadioBaud, &dlg.m_btnSwitchChannel, &dlg.m_btnRead, &dlg.m_btnSet})
        c->EnableWindow(true);
    // The two test buttons share one place in the dialog.
    dlg.ShowTestButtons(false);
    for (Control* c : {&dlg.m_btnSwitchAirBaud, &dlg.m_chkTextDisplay, &dlg.m_chkTextSend, &dlg.m_chkAutoSend,
                       &dlg.m_chkFrameBreak})
        c->EnableWindow(true);
}

// The port stays usable as a plain terminal.
void LinkFailed(CConfigDlg& dlg)
{
    dlg.LogAtTop(Ui("电台连接失败\r\n"));
    dlg.NoteStep(Step::LinkCheck, Verdict::NoReply);
    dlg.m_bRadioBusy = 0;
    dlg.EndRadioProcedure();
    for (Control* c : {&dlg.m_chkTextDisplay, &dlg.m_chkTextSend, &dlg.m_chkAutoSend})
        c->EnableWindow(true);
    for (Control* c : {&dlg.m_btnSwitchRadioBaud, &dlg.m_btnSwitchChannel, &dlg.m_btnRead, &dlg.m_btnSet,
                       &dlg.m_btnSwitchAirBaud})
        c->EnableWindow(false);
    dlg.m_chkFrameBreak.EnableWindow(true);
}

// The scan timer of a rate (3, 4, 5): judge the probe at that rate, else move
// on to the next rate.
void JudgeRate(CConfigDlg& dlg, size_t rate)
{
    dlg.TakeReplyText();
    if (dlg.ProbeAnswered()) {
        RateFound(dlg, rate);
        if (rate == kLastRate) dlg.m_strRx.Empty();
        dlg.Host().SetTimer(kLinkCheckTimer, kLinkNextStepDelay);
        return;
    }
    if (rate < kLastRate) {
        ReopenAndProbe(dlg, rate + 1);
        return;
    }
    // The last rate: scan again, or check the link at it once the budget is spent.
    dlg.m_nRetries -= 1;
    if (dlg.m_nRetries != 0) {
        dlg.m_strRx.Empty();
        dlg.Host().SetTimer(kLinkStartTimer, kNextScanDelay);
        return;
    }
    // Newest first: the programs that share the port go on the line below.
    if (!dlg.m_strPortHolders.IsEmpty())
        dlg.LogAtTop(Ui("此串口还被其他程序打开：") + dlg.m_strPortHolders + Ui("，电台的应答可能被它取走\r\n"));
    dlg.LogAtTop(Ui("检测波特率失败\r\n"));
    dlg.NoteStep(Step::RateScan, Verdict::NoReply);
    dlg.m_nRetries = kLinkRetryBudget;
    dlg.m_strRx.Empty();
    dlg.Host().SetTimer(kLinkCheckTimer, kLinkNextStepDelay);
}

// Timer 9: only the acknowledgement of the link check decides.
void JudgeLink(CConfigDlg& dlg)
{
    dlg.TakeReplyText();
    if (dlg.ReplyMatches(reply::kAck)) {
        LinkUp(dlg);
        return;
    }
    dlg.m_nRetries -= 1;
    if (dlg.m_nRetries != 0) {
        dlg.Host().SetTimer(kLinkCheckTimer, kLinkNextStepDelay);
        return;
    }
    LinkFailed(dlg);
}

} // namespace

bool CConfigDlg::ReopenPort(int baud)
{
    m_comPort.RequestClose();
    m_nBaud = baud;
    if (m_comPort.OpenPort(&Host(), m_nPort, baud, m_cParity, m_nDataBits, m_nStopBits, m_dwCommEvents,
                           kWriteBufferSize) != 1)
        return false;
    m_comPort.StartMonitor();
    return true;
}

void CConfigDlg::OnLinkTimer(unsigned id)
{
    Host().KillTimer(id);
    for (size_t rate = 0; rate < kSerialRates.size(); ++rate) {
        if (kSerialRates[rate].scanTimer == id) {
            JudgeRate(*this, rate);
            return;
        }
    }
    switch (id) {
    case kLinkStartTimer:
        ReopenAndProbe(*this, 0);
        break;
    case 6:
        SendRequest(request::kFixedFrame);
        Host().SetTimer(7, kReplyWindow);
        break;
    case 7:
        // Whatever answered the fixed frame is dropped.
        SendRequest(request::kProbe);
        m_strRx.Empty();
        Host().SetTimer(8, kReplyWindow);
        break;
    case 8:
        // The probe's answer is taken and not evaluated.
        TakeReplyText();
        SendRequest(request::kLinkCheck);
        m_strRx.Empty();
        Host().SetTimer(9, kReplyWindow);
        break;
    case 9:
        JudgeLink(*this);
        break;
    default:
        break;
    }
}
