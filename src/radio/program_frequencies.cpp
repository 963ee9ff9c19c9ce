// Programming the eight channel frequencies (button 1029): validate every
// box, save the texts as typed, then the chain kProgramSteps
// (radio/chain_steps.cpp) sends one frame per channel a reply window apart,
// logs each acknowledgement and reads the frequencies back through the read's
// last two steps.
#include "app/config_dlg.h"
#include "radio/procedure_steps.h"

#include <string>

namespace
{

Text Channel(int k, const char* rest)
{
    return Ui(std::to_string(k) + rest);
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
