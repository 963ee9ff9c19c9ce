#include "app/config_dlg.h"

intptr_t CConfigDlg::OnReceivedByte(uintptr_t, intptr_t) { return 0; }
void CConfigDlg::OnFrameEnd(unsigned) {}
void CConfigDlg::OnClearReceive() {}
void CConfigDlg::OnClearCounters() {}

void CConfigDlg::ShowCounter(Control& label, int value)
{
    m_strNum.Format("%d", value);
    label.SetWindowText(m_strNum);
}
