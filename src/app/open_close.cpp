#include "app/config_dlg.h"

// Filled in by the open/close toggle.
void CConfigDlg::OnOpenClose() {}
void CConfigDlg::DisableLinkControls() {}
void CConfigDlg::ResetTestButtons() {}
void CConfigDlg::ShowClosedState() {}
