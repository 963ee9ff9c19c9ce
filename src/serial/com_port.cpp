#include "serial/com_port.h"

int CComPort::OpenPort(WindowHost*, int, int, char, int, int, uint32_t, int) { return 0; }
int CComPort::StartMonitor() { return 0; }
void CComPort::RequestClose() {}
void CComPort::WriteBytes(const uint8_t*, int) {}
void CComPort::WriteText(const char*) {}
