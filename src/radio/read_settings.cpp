#include "app/config_dlg.h"

void CConfigDlg::OnReadSettings() {}
void CConfigDlg::OnReadTimer(unsigned) {}
