#include "app/config_dlg.h"

void CConfigDlg::OnSend() {}
void CConfigDlg::OnAutoSend() {}
void CConfigDlg::OnAutoSendTimer(unsigned) {}
