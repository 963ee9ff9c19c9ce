// The dialog as the radio procedures' context (radio/procedure_context.h):
// the procedures one at a time and the controls they own.
//
// Radio procedures one at a time: they share the receive accumulation and the
// busy flag, so a second one started during the first would take the first's
// replies as its own. While one runs, the buttons that start another are
// disabled, and a click that still arrives does nothing.
#include "app/config_dlg.h"

#include <iterator>

void CConfigDlg::BeginRadioProcedure(Procedure procedure)
{
    if (!m_radioLock.Running()) m_outcomes.Begin(procedure);
    m_radioLock.Begin({&m_btnRead, &m_btnSet, &m_btnSwitchRadioBaud, &m_btnSwitchChannel, &m_btnSwitchAirBaud,
                       &m_btnStartTest, &m_btnStopTest});
}

void CConfigDlg::EndRadioProcedure(Ending ending)
{
    m_radioLock.End();
    // Last: the observer sees the buttons as the procedure leaves them.
    m_outcomes.End(ending);
}

void CConfigDlg::EndProcedure()
{
    m_bRadioBusy = 0;
    m_strRx.Empty();
    EndRadioProcedure();
}

void CConfigDlg::AbandonProcedure(Ending ending)
{
    EndRadioProcedure(ending);
}

bool CConfigDlg::RadioProcedureRunning() const
{
    return m_radioLock.Running();
}

void CConfigDlg::EnableButton(RadioControl which, bool enable)
{
    m_radioLock.Enable(ControlOf(which), enable);
}

Control& CConfigDlg::ControlOf(RadioControl which)
{
    // In the order of RadioControl.
    static constexpr Control CConfigDlg::*kControls[] = {
        &CConfigDlg::m_btnRead,          &CConfigDlg::m_btnSet,           &CConfigDlg::m_btnSwitchRadioBaud,
        &CConfigDlg::m_btnSwitchChannel, &CConfigDlg::m_btnSwitchAirBaud, &CConfigDlg::m_btnStartTest,
        &CConfigDlg::m_btnStopTest,      &CConfigDlg::m_chkTextDisplay,   &CConfigDlg::m_chkTextSend,
        &CConfigDlg::m_chkAutoSend,      &CConfigDlg::m_chkFrameBreak,
    };
    static_assert(std::size(kControls) == static_cast<size_t>(RadioControl::FrameBreak) + 1);
    return this->*kControls[static_cast<size_t>(which)];
}
