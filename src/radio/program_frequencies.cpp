#include "app/config_dlg.h"

void CConfigDlg::OnSetFrequencies() {}
void CConfigDlg::OnProgramTimer(unsigned) {}
