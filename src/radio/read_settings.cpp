// Reading the radio's settings (the chain kReadSteps): the probe, the current
// channel, the eight channel frequencies and the air baud rate, each read on
// its own so that one failure does not stop the later reads. Its last two
// steps are also the read-back at the end of frequency programming.
#include "app/config_dlg.h"
#include "radio/procedure_steps.h"
#include "radio/reply_judging.h"

#include <string>

namespace
{

constexpr int kChannels = 8;

} // namespace

namespace chain
{

void JudgeProbe(CConfigDlg& dlg, int)
{
    dlg.TakeReplyText();
    const bool answered = dlg.ProbeAnswered();
    dlg.LogAtTop(Ui(answered ? "电台连通\r\n" : "电台连接失败\r\n"));
    dlg.NoteStep(Step::Probe, answered ? Verdict::Ok : Verdict::NoReply);
}

void JudgeChannel(CConfigDlg& dlg, int)
{
    dlg.TakeReplyText();
    const ChannelAnswer answer = JudgeChannelAnswer(g_strReply);
    if (answer.kind == ChannelAnswer::None) {
        dlg.LogAtTop(Ui("读取通道失败\r\n"));
        dlg.NoteStep(Step::ReadChannel, Verdict::NoReply);
        return;
    }
    if (answer.kind == ChannelAnswer::BadHead) {
        dlg.LogAtTop(Ui("读取通道错误\r\n"));
        dlg.NoteStep(Step::ReadChannel, Verdict::OutOfRange);
        return;
    }
    dlg.LogAtTop(Ui("当前通道：") + Text(std::string(1, answer.digit)) + Ui("通道\r\n"));
    // A digit that names no channel leaves the selector with none.
    const bool named = answer.channel != 0 && answer.channel <= dlg.m_cboChannel.GetCount();
    dlg.m_cboChannel.SetCurSel(named ? answer.channel - 1 : -1);
    dlg.NoteStep(Step::ReadChannel, named ? Verdict::Ok : Verdict::OutOfRange);
    if (named) dlg.OutcomeValues().channel = answer.channel;
}

void JudgeFrequencies(CConfigDlg& dlg, int)
{
    dlg.TakeReplyText();
    const FrequencyAnswer answer = JudgeFrequencyAnswer(g_strReply);
    if (answer.kind == FrequencyAnswer::None) {
        dlg.LogAtTop(Ui("读取频率失败\r\n"));
        dlg.NoteStep(Step::ReadFrequencies, Verdict::NoReply);
        return;
    }
    // The boxes keep what they hold.
    if (answer.kind == FrequencyAnswer::OutOfBand) {
        dlg.LogAtTop(Ui("读取频率错误\r\n"));
        dlg.NoteStep(Step::ReadFrequencies, Verdict::OutOfRange);
        return;
    }
    dlg.m_strNum.Empty();
    for (int i = 1; i <= kChannels; ++i) {
        dlg.m_strFreq[i - 1].Format("%.4f", answer.mhz[static_cast<size_t>(i - 1)]);
        dlg.m_strNum += FormatText("%d", i) + Ui("通道频率：") + dlg.m_strFreq[i - 1] + "\r\n";
    }
    dlg.LogAtTop(dlg.m_strNum);
    for (int i = 0; i < kChannels; ++i)
        dlg.m_editFreq[i].SetWindowText(dlg.m_strFreq[i]);
    dlg.NoteStep(Step::ReadFrequencies, Verdict::Ok);
    dlg.OutcomeValues().frequenciesMhz = answer.mhz;
}

void JudgeAirBaud(CConfigDlg& dlg, int)
{
    dlg.TakeReplyText();
    const int baud = JudgeAirBaudAnswer(g_strReply);
    if (baud == 9600) {
        dlg.m_cboAirBaud.SetCurSel(0);
        dlg.LogAtTop(Ui("空中波特率为9600\r\n"));
    } else if (baud == 19200) {
        dlg.m_cboAirBaud.SetCurSel(1);
        dlg.LogAtTop(Ui("空中波特率为19200\r\n"));
    } else {
        dlg.LogAtTop(Ui("超时错误\r\n"));
    }
    if (baud != 0) dlg.OutcomeValues().airBaud = baud;
    dlg.NoteStep(Step::ReadAirBaud, baud != 0 ? Verdict::Ok : Verdict::NoReply);
}

} // namespace chain

void CConfigDlg::OnReadSettings()
{
    if (RadioProcedureRunning()) return;
    if (!PortOpenOrTell()) return;
    BeginRadioProcedure(Procedure::Read);
    m_bRadioBusy = 1;
    Host().SetTimer(kReadStartTimer, kFirstStepDelay);
}
