// Programming the eight channel frequencies (button 1029, timers 28-34, 36,
// 37): validate every box, save the texts as typed, send one frame per channel
// 500 ms apart, log each acknowledgement, then read the frequencies back
// through the read procedure's timers 16 and 43.
#include "app/config_dlg.h"

#include <string>

namespace
{

constexpr unsigned kFirstStepMs = 50;
constexpr unsigned kReplyWindowMs = 500;
constexpr unsigned kReadBackTimer = 16;

// One step of the chain: the channel whose reply it judges (0: none), the
// channel it programs (0: none, the read-back query instead) and what it arms.
struct ProgramStep {
    unsigned timer;
    int judges;
    int programs;
    unsigned next;
};
constexpr ProgramStep kSteps[] = {
    {28, 0, 1, 29}, {29, 1, 2, 30}, {30, 2, 3, 31},
    {31, 3, 4, 32}, {32, 4, 5, 33}, {33, 5, 6, 34},
    {34, 6, 7, 36}, {36, 7, 8, 37}, {37, 8, 0, kReadBackTimer},
};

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

void JudgeChannel(CConfigDlg& dlg, int k)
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
    dlg.m_strRx.Empty();
}

} // namespace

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
        const double mhz = m_dFreq[k - 1];
        if (InBand(mhz)) continue;
        Host().MessageBox(Channel(k, "通道频率输入错误，频率范围：450MHz—470MHz"));
        m_editFreq[k - 1].SetWindowText(Text());
        m_btnSet.EnableWindow(true);
        return;
    }
    // A file that cannot be written does not stop the programming.
    SaveFrequencies();
    // The read-back's last step ends the procedure.
    BeginRadioProcedure(Procedure::Program);
    Host().SetTimer(kSteps[0].timer, kFirstStepMs);
    m_bRadioBusy = 1;
    m_strRx.Empty();
}

void CConfigDlg::OnProgramTimer(unsigned id)
{
    Host().KillTimer(id);
    for (const ProgramStep& step : kSteps) {
        if (step.timer != id) continue;
        if (step.judges != 0) JudgeChannel(*this, step.judges);
        if (step.programs != 0) {
            ProgramChannel(*this, step.programs);
        } else {
            // Whatever the acknowledgements were, the button works again once
            // the read-back has shown what the radio now holds.
            SendRequest(request::kReadFrequencies);
            EnableRadioButton(m_btnSet, true);
        }
        Host().SetTimer(step.next, kReplyWindowMs);
        return;
    }
}
