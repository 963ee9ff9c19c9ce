// The one engine of the chains of steps (radio/procedure_steps.h): each step
// kills its timer, judges its window, sends, and arms the next step; the last
// step ends the procedure.
#include "app/config_dlg.h"
#include "radio/procedure_steps.h"

void CConfigDlg::OnChainTimer(unsigned id)
{
    Host().KillTimer(id);
    const ChainStep* step = FindChainStep(id);
    if (step == nullptr) return;
    if (step->judge != nullptr) step->judge(*this, step->judged);
    const bool sends = step->request != nullptr || step->programs != 0;
    if (step->request != nullptr) SendRequest(*step->request);
    if (step->programs != 0) chain::ProgramChannel(*this, step->programs);
    if (step->after != nullptr) step->after(*this);
    if (step->next == 0) {
        m_bRadioBusy = 0;
        m_strRx.Empty();
        EndRadioProcedure(); // of a read, or of programming with its read-back
        return;
    }
    Host().SetTimer(step->next, step->window);
    // The next window holds only what arrives after the send.
    if (sends) m_strRx.Empty();
}
