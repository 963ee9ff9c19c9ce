#include "app/config_dlg.h"

// Filled in by the persisted files.
void CConfigDlg::RestoreSendBox() {}
void CConfigDlg::RestoreFrequencies() {}
void CConfigDlg::SaveSendBox() {}
void CConfigDlg::SaveFrequencies() {}
