// Reading the radio's settings: the chain kReadSteps (radio/chain_steps.cpp)
// reads the probe, the current channel, the eight channel frequencies and the
// air baud rate, each on its own so that one failure does not stop the later
// reads. Its last two steps are also the read-back after programming.
#include "app/config_dlg.h"
#include "radio/procedure_steps.h"

void CConfigDlg::OnReadSettings()
{
    if (RadioProcedureRunning()) return;
    if (!PortOpenOrTell()) return;
    BeginRadioProcedure(Procedure::Read);
    m_bRadioBusy = 1;
    Host().SetTimer(kReadStartTimer, kFirstStepDelay);
}

void CConfigDlg::OnChainTimer(unsigned id)
{
    RunChainStep(*this, id);
}
