#include "app/config_dlg.h"

void CConfigDlg::OnLinkTimer(unsigned) {}
