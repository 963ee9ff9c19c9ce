/*
 * Gives the dialog's exchange methods empty bodies: ReplyMatches returns 0 and PortOpenOrTell
 * false, whatever happens.
 */
#include "app/config_dlg.h"

void CConfigDlg::SendHexCommand(const char*) {}
void CConfigDlg::SendFrame(const uint8_t*, int) {}
void CConfigDlg::TakeReplyText() {}
int CConfigDlg::ReplyMatches(int, const char*) { return 0; }
void CConfigDlg::LogAtTop(const Text&) {}
bool CConfigDlg::PortOpenOrTell() { return false; }
