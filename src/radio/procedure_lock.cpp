// Radio procedures one at a time: they share the receive accumulation and the
// busy flag, so a second one started during the first would take the first's
// replies as its own. While one runs, the buttons that start another are
// disabled, and a click that still arrives does nothing.
#include "app/config_dlg.h"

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

bool CConfigDlg::RadioProcedureRunning() const
{
    return m_radioLock.Running();
}

void CConfigDlg::EnableRadioButton(Control& button, bool enable)
{
    m_radioLock.Enable(button, enable);
}
