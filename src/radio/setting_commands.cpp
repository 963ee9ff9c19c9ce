#include "app/config_dlg.h"

void CConfigDlg::OnSwitchRadioBaud() {}
void CConfigDlg::OnSwitchChannel() {}
void CConfigDlg::OnSwitchAirBaud() {}
void CConfigDlg::OnStartTest() {}
void CConfigDlg::OnStopTest() {}
void CConfigDlg::OnDefaultFrequencies() {}
void CConfigDlg::OnSettingTimer(unsigned) {}
