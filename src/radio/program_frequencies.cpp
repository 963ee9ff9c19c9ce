// Programming the eight channel frequencies (button 1029, the chain
// kProgramSteps): validate every box, save the texts as typed, send one frame
// per channel a reply window apart, log each acknowledgement, then read the
// frequencies back through the read's last two steps.
#include "app/config_dlg.h"
#include "radio/procedure_steps.h"

#include <string>

namespace
{

Text Channel(int k, const char* rest)
{
    return Ui(std::to_string(k) + rest);
}

// The last channel's lines stand apart from the read-back block above them.
Text ChannelResult(int k, bool acknowledged)
{
    const Text line = Channel(k, acknowledged ? "通道频率设置成功\r\n" : "通道频率设置失败\r\n");
    return k == 8 ? Text("\r\n\r\n\r\n") + line : line;
}

} // namespace

namespace chain
{

void JudgeProgrammed(CConfigDlg& dlg, int k)
{
    dlg.TakeReplyText();
    const bool acknowledged = dlg.ReplyMatches(reply::kAck) != 0;
    dlg.LogAtTop(ChannelResult(k, acknowledged));
    dlg.NoteStep(Step::ProgramChannel, acknowledged ? Verdict::Ok : Verdict::NoReply, k);
    if (acknowledged) dlg.OutcomeValues().programmedMhz[static_cast<size_t>(k - 1)] = dlg.m_dFreq[k - 1];
}

// The frame carries the frequency brought down to the 25 kHz grid, and that
// value becomes the channel's.
void ProgramChannel(CConfigDlg& dlg, int k)
{
    const FrequencyFrame frame = BuildFrequencyFrame(k, dlg.m_dFreq[k - 1]);
    dlg.m_dFreq[k - 1] = frame.snappedMhz;
    dlg.SendFrame(frame.bytes.data(), static_cast<int>(frame.bytes.size()));
}

void EnableSetButton(CConfigDlg& dlg)
{
    dlg.EnableRadioButton(dlg.m_btnSet, true);
}

} // namespace chain

void CConfigDlg::OnSetFrequencies()
{
    if (RadioProcedureRunning()) return;
    // No open-port check: the button is enabled only while the link is up.
    m_btnSet.EnableWindow(false);
    for (int k = 1; k <= 8; ++k)
        m_strFreq[k - 1] = m_editFreq[k - 1].GetWindowText();
    for (int k = 1; k <= 8; ++k)
        m_dFreq[k - 1] = AtoF(m_strFreq[k - 1]);
    for (int k = 1; k <= 8; ++k) {
        if (InBand(m_dFreq[k - 1])) continue;
        Host().MessageBox(Channel(k, "通道频率输入错误，频率范围：450MHz—470MHz"));
        m_editFreq[k - 1].SetWindowText(Text());
        m_btnSet.EnableWindow(true);
        return;
    }
    // A file that cannot be written does not stop the programming.
    SaveFrequencies();
    // The read-back's last step ends the procedure.
    BeginRadioProcedure(Procedure::Program);
    Host().SetTimer(kProgramStartTimer, kFirstStepDelay);
    m_bRadioBusy = 1;
    m_strRx.Empty();
}
