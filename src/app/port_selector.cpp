// The port selector (1001) follows the machine: an adapter plugged in or a
// link made while the program runs shows up the next time the list opens.
#include "app/config_dlg.h"

#include <algorithm>

void CConfigDlg::OnDropDown(int controlId)
{
    // While a port is open the selector is disabled and the choice is in use.
    if (controlId == IDC_PORT && m_bPortOpen == 0) RefillPortSelector();
}

// The choice is kept by name: COM3 stays chosen wherever it now stands in the
// list. When it is gone, the first port is chosen, as at start-up.
void CConfigDlg::RefillPortSelector()
{
    const int selected = m_cboPort.GetCurSel();
    const Text chosen = selected >= 0 ? m_cboPort.GetLBText(selected) : Text();
    m_cboPort.ResetContent();
    FillPortSelector();
    const int index = selected >= 0 ? std::max(0, m_cboPort.FindItem(chosen)) : 0;
    m_cboPort.SetCurSel(m_cboPort.GetCount() > 0 ? index : -1);
}
