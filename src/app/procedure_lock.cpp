// The dialog as the radio procedures' context (radio/procedure_context.h):
// the procedures one at a time and the controls they own.
//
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
    switch (which) {
    case RadioControl::Read:
        return m_btnRead;
    case RadioControl::Set:
        return m_btnSet;
    case RadioControl::SwitchRadioBaud:
        return m_btnSwitchRadioBaud;
    case RadioControl::SwitchChannel:
        return m_btnSwitchChannel;
    case RadioControl::SwitchAirBaud:
        return m_btnSwitchAirBaud;
    case RadioControl::StartTest:
        return m_btnStartTest;
    case RadioControl::StopTest:
        return m_btnStopTest;
    case RadioControl::TextDisplay:
        return m_chkTextDisplay;
    case RadioControl::TextSend:
        return m_chkTextSend;
    case RadioControl::AutoSend:
        return m_chkAutoSend;
    case RadioControl::FrameBreak:
        return m_chkFrameBreak;
    }
    return m_chkFrameBreak; // no other value
}
